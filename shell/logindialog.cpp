/*
 * Logs a user in by password alone: the login button runs accept(), which stops at an empty field
 * and otherwise hands the result of tryLogin, with the text for a failure, to acceptChecked.
 */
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
    // Spaces are not trimmed, so a password of blanks counts as filled.
    return !ui->passwordLineEdit->text().isEmpty();
}

QString LoginDialog::validationError() const
{
    return QStringLiteral("Пароль должен быть заполнен!");
}

void LoginDialog::accept()
{
    if (!validate()) {
        DialogWithValidation::accept(); // says what is missing
        return;
    }
    acceptChecked(LoginStateManager::instance()->tryLogin(ui->passwordLineEdit->text()), QStringLiteral("Не удалось войти!"));
}

void LoginDialog::setChangingUser(bool on)
{
    ui->connectionSettingsButton->setVisible(!on);
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint;
    if (on)
        flags |= Qt::CustomizeWindowHint;
    // Qt hides a visible window when its flags change, so the mode is set before exec().
    setWindowFlags(flags);
}

void LoginDialog::openConnectionSettings()
{
    connectionSettings->exec();
}
