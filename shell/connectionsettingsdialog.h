#pragma once

#include "framework/dialogwithvalidation.h"

#include <memory>

class Ui_ConnectionSettingsDiag;

// Edits the five connection settings of the Velm store; accepting stores them
// and reopens the database connection at once. The stored password goes only
// to the server, port and database it was stored for: changing any of them
// empties the password field. Moving to another server or database closes
// every window and ends the logged user's session there; on the same ones the
// windows stay and the session goes on.
class ConnectionSettingsDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit ConnectionSettingsDialog(QWidget *parent = nullptr);
    ~ConnectionSettingsDialog() override;

    // Shows the stored values (absent keys as empty fields), then runs modally.
    int exec() override;
    // Runs over the window given (none: the one the user works in) for the
    // program login's password, which the server refused on the program's
    // connection: the connection's server, database and user are shown and
    // stay, the password field is empty for the new one. Accepting stores the
    // settings and opens the connection, as exec() does: a write that waits
    // for it goes on. Whether the user accepted it.
    static bool renewRefusedPassword(QWidget *parent);

    bool validate() const override;
    QString validationError() const override;

public slots:
    void writeChanges();

private:
    // The server, port and database a connection or the fields name.
    struct Target
    {
        QString host;
        int port = 0;
        QString database;

        bool operator==(const Target &other) const;
        bool operator!=(const Target &other) const { return !(*this == other); }
    };

    void load();
    void keepConnection();
    Target typedTarget() const;
    void forgetPasswordForOtherTarget();
    void leaveDatabase();

    std::unique_ptr<Ui_ConnectionSettingsDiag> ui;
    Target storedTarget;
    bool passwordTyped = false;
};
