#pragma once

#include "framework/dialogwithvalidation.h"

#include <memory>

class ConnectionSettingsDialog;

namespace Ui {
class LoginDialog;
}

// Asks for the password that identifies the user, at start-up and, in its
// change-user mode, when the user is switched.
class LoginDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

    bool validate() const override;
    QString validationError() const override;

    // In change-user mode the dialog offers no connection settings and no
    // close button; Esc still cancels it.
    void setChangingUser(bool on);

public slots:
    void accept() override;
    void openConnectionSettings();

private:
    std::unique_ptr<Ui::LoginDialog> ui;
    ConnectionSettingsDialog *connectionSettings;
};
