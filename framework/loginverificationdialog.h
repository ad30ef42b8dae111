#pragma once

#include "framework/dialogwithvalidation.h"

#include <memory>

namespace Ui {
class LoginVerificationDialog;
}

// Asks the logged user for the password again before sensitive data are shown.
class LoginVerificationDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit LoginVerificationDialog(QWidget *parent = nullptr);
    ~LoginVerificationDialog() override;

    bool validate() const override;
    QString validationError() const override;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::LoginVerificationDialog> ui;
};
