#pragma once

#include "framework/dialogwithvalidation.h"

#include <memory>

class Ui_ConnectionSettingsDiag;

// Edits the five connection settings of the Velm store; accepting stores them
// and reopens the database connection at once.
class ConnectionSettingsDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit ConnectionSettingsDialog(QWidget *parent = nullptr);
    ~ConnectionSettingsDialog() override;

    // Shows the stored values (absent keys as empty fields), then runs modally.
    int exec() override;

    bool validate() const override;
    QString validationError() const override;

public slots:
    void writeChanges();

private:
    std::unique_ptr<Ui_ConnectionSettingsDiag> ui;
};
