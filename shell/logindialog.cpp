#include "shell/logindialog.h"

#include "shell/connectionsettingsdialog.h"
#include "login/loginstatemanager.h"
#include "ui_logindialog.h"

LoginDialog::LoginDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui::LoginDialog>())
    , connectionSettings(new ConnectionSettingsDialog(this))
{
    ui->setupUi(this);
    connect(ui->connectionSettingsButton, &QPushButton::clicked, this, &LoginDialog::openConnectionSettings);
    connect(ui->loginPushButton, &QPushButton::clicked, this, &LoginDialog::accept);
}

LoginDialog::~LoginDialog() = default;

bool LoginDialog::validate() const
{
    return !ui->passwordLineEdit->text().isEmpty();
}

QString LoginDialog::validationError() const
{
    return QStringLiteral("Пароль должен быть заполнен!");
}

void LoginDialog::accept()
{
    if (validate() && !LoginStateManager::instance()->login(ui->passwordLineEdit->text())) {
        showError(QStringLiteral("Не удалось войти!"));
        return;
    }
    DialogWithValidation::accept();
}

void LoginDialog::setChangingUser(bool on)
{
    ui->connectionSettingsButton->setVisible(!on);
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint;
    if (on)
        flags |= Qt::CustomizeWindowHint;
    setWindowFlags(flags);
}

void LoginDialog::openConnectionSettings()
{
    connectionSettings->exec();
}
