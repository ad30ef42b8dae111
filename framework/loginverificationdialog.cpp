/*
 * Has LoginStateManager check the typed password and passes the verdict, with the text for a wrong
 * one, to the base dialog's acceptChecked().
 */
#include "framework/loginverificationdialog.h"

#include "login/loginstatemanager.h"
#include "ui_loginverificationdialog.h"

LoginVerificationDialog::LoginVerificationDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui::LoginVerificationDialog>())
{
    ui->setupUi(this);
    connect(ui->loginPushButton, &QPushButton::clicked, this, &LoginVerificationDialog::accept);
}

LoginVerificationDialog::~LoginVerificationDialog() = default;

bool LoginVerificationDialog::validate() const
{
    // The text is not trimmed, so spaces alone count as filled.
    return !ui->passwordLineEdit->text().isEmpty();
}

QString LoginVerificationDialog::validationError() const
{
    return QStringLiteral("Пароль должен быть заполнен!");
}

void LoginVerificationDialog::accept()
{
    // Leaving here on an empty field means tryVerify() is only asked about a password that was
    // typed.
    if (!validate()) {
        DialogWithValidation::accept(); // says what is missing
        return;
    }
    acceptChecked(LoginStateManager::instance()->tryVerify(ui->passwordLineEdit->text()),
                  QStringLiteral("Неверный пароль!"));
}
