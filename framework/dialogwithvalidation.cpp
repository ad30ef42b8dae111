#include "framework/dialogwithvalidation.h"

#include "platform/messages.h"

DialogWithValidation::DialogWithValidation(QWidget *parent)
    : QDialog(parent)
{
}

void DialogWithValidation::accept()
{
    if (!validate()) {
        showError(validationError());
        return;
    }
    QDialog::accept();
}

void DialogWithValidation::showError(const QString &text)
{
    Messages::critical(this, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
}
