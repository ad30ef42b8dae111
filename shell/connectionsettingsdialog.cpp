#include "shell/connectionsettingsdialog.h"

#include "platform/messages.h"
#include "platform/settings.h"
#include "data/connectionfailure.h"
#include "data/session.h"
#include "data/sqldriver.h"
#include "login/loginstatemanager.h"
#include "shell/mainwindow.h"
#include "shell/updatesource.h"
#include "ui_connectionsettingsdialog.h"

#include <QApplication>
#include <QSignalBlocker>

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
    connect(ui->addr, &QLineEdit::textChanged, this, &ConnectionSettingsDialog::forgetPasswordForOtherTarget);
    connect(ui->db, &QLineEdit::textChanged, this, &ConnectionSettingsDialog::forgetPasswordForOtherTarget);
    connect(ui->passw, &QLineEdit::textChanged, this, [this] { passwordTyped = true; });
}

ConnectionSettingsDialog::~ConnectionSettingsDialog() = default;

int ConnectionSettingsDialog::exec()
{
    load();
    return DialogWithValidation::exec();
}

bool ConnectionSettingsDialog::renewRefusedPassword(QWidget *parent)
{
    ConnectionSettingsDialog dialog(parent ? parent : QApplication::activeModalWidget());
    dialog.load();
    dialog.keepConnection();
    return dialog.DialogWithValidation::exec() == QDialog::Accepted;
}

void ConnectionSettingsDialog::load()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    for (const Field &field : fields) {
        QLineEdit *edit = ui.get()->*field.edit;
        const QSignalBlocker loading(edit);
        edit->setText(settings->value(QLatin1String(field.key)).toString());
    }
    storedTarget = typedTarget();
    passwordTyped = false;
}

// A step waits for the connection (a write's dialog, with its input and key):
// it goes on on the same server and database as the same user, which no field
// changes, with the password alone typed anew.
void ConnectionSettingsDialog::keepConnection()
{
    const QSqlDatabase &connection = SQLDriver::currentDB();
    const Target connected{connection.hostName(), connection.port(), connection.databaseName()};
    const QSignalBlocker keeping(ui->passw);
    if (typedTarget() != connected) {
        ui->addr->setText(QStringLiteral("%1:%2").arg(connected.host).arg(connected.port));
        ui->db->setText(connected.database);
    }
    ui->user->setText(connection.userName());
    for (QLineEdit *kept : {ui->addr, ui->db, ui->user})
        kept->setReadOnly(true);
    ui->passw->clear();
    ui->passw->setFocus();
}

bool ConnectionSettingsDialog::Target::operator==(const Target &other) const
{
    return host == other.host && port == other.port && database == other.database;
}

ConnectionSettingsDialog::Target ConnectionSettingsDialog::typedTarget() const
{
    const SQLDriver::Address address = SQLDriver::parseAddress(ui->addr->text());
    return {address.host, address.port, ui->db->text()};
}

// A password typed for the new target stays; the stored one is never sent there.
void ConnectionSettingsDialog::forgetPasswordForOtherTarget()
{
    if (passwordTyped || typedTarget() == storedTarget)
        return;
    const QSignalBlocker clearing(ui->passw);
    ui->passw->clear();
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
    const Target connected{db.hostName(), db.port(), db.databaseName()};
    if (typedTarget() != connected)
        leaveDatabase();
    db.close();
    SQLDriver::applyAddress(ui->addr->text());
    db.setDatabaseName(ui->db->text());
    db.setUserName(ui->user->text());
    db.setPassword(ui->passw->text());

    const auto settings = Settings::open(Settings::Store::Velm);
    for (const Field &field : fields)
        settings->setValue(QLatin1String(field.key), (ui.get()->*field.edit)->text());
    Settings::restrictToOwner(*settings);
    const QString failure = Settings::writeFailure(*settings);
    UpdateSource::setUnstoredAddress(failure.isEmpty() ? std::nullopt
                                                       : std::optional<QString>(ui->updateUrl->text()));
    if (!failure.isEmpty())
        Messages::warning(parentWidget(), QStringLiteral("Ошибка"),
                          QStringLiteral("Настройки подключения не сохранены: %1. До закрытия программы подключение "
                                         "идёт с введёнными.")
                              .arg(failure));

    // On the same server and database the windows stay, and the session goes
    // on on the new connection with its token, unless the server ended it
    // meanwhile (a recovery ends every one): that is told now, not by the next
    // write. After a move nobody is logged in here any more.
    SQLDriver::reconnect();
    if (!SQLDriver::currentDB().isOpen())
        ConnectionFailure::report(parentWidget());
    else if (!Session::heldOnServer())
        Session::renewAfterEnd(Session::Met::Reconnect);
}

// What was read from the database left behind and the logged user belong to
// it: the windows close and the session ends there while its connection still
// stands, before the new one opens.
void ConnectionSettingsDialog::leaveDatabase()
{
    if (MainWindow *window = MainWindow::instance())
        window->leaveDatabase();
    LoginStateManager *login = LoginStateManager::instance();
    if (login->isLoggedIn())
        login->logout();
}
