#include "shell/connectionsettingsdialog.h"

#include "platform/settings.h"
#include "data/sqldriver.h"
#include "ui_connectionsettingsdialog.h"

namespace {

// The fields of the form and their keys in the store, in the order they are read and written.
struct Field
{
    QLineEdit *Ui_ConnectionSettingsDiag::*edit;
    const char *key;
};

constexpr Field fields[] = {
    {&Ui_ConnectionSettingsDiag::addr, "address"},
    {&Ui_ConnectionSettingsDiag::db, "database"},
    {&Ui_ConnectionSettingsDiag::user, "user"},
    {&Ui_ConnectionSettingsDiag::passw, "password"},
    {&Ui_ConnectionSettingsDiag::updateUrl, "updateUrl"},
};

} // namespace

ConnectionSettingsDialog::ConnectionSettingsDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui_ConnectionSettingsDiag>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ConnectionSettingsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ConnectionSettingsDialog::reject);
    connect(this, &QDialog::accepted, this, &ConnectionSettingsDialog::writeChanges);
}

ConnectionSettingsDialog::~ConnectionSettingsDialog() = default;

int ConnectionSettingsDialog::exec()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    for (const Field &field : fields)
        (ui.get()->*field.edit)->setText(settings->value(QLatin1String(field.key)).toString());
    return DialogWithValidation::exec();
}

bool ConnectionSettingsDialog::validate() const
{
    return !ui->addr->text().split(QLatin1Char(':')).first().isEmpty();
}

QString ConnectionSettingsDialog::validationError() const
{
    return QStringLiteral("Необходимо заполнить поле \"адрес\"!");
}

void ConnectionSettingsDialog::writeChanges()
{
    QSqlDatabase &db = SQLDriver::getDB();
    db.close();
    SQLDriver::applyAddress(ui->addr->text());
    db.setDatabaseName(ui->db->text());
    db.setUserName(ui->user->text());
    db.setPassword(ui->passw->text());

    const auto settings = Settings::open(Settings::Store::Velm);
    for (const Field &field : fields)
        settings->setValue(QLatin1String(field.key), (ui.get()->*field.edit)->text());
    Settings::restrictToOwner(*settings);

    SQLDriver::reconnect();
}
