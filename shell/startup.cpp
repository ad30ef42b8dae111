#include "shell/startup.h"

#include "platform/settings.h"
#include "data/connectionfailure.h"
#include "data/session.h"
#include "data/sqldriver.h"
#include "shell/connectionsettingsdialog.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"

#include <QApplication>

int Startup::run()
{
    connectWithStoredSettings();

    ConnectionSettingsDialog settingsDialog;
    if (!waitForConnection(settingsDialog))
        return 0;

    LoginDialog loginDialog;
    if (loginDialog.exec() != QDialog::Accepted)
        return 0;

    MainWindow window;
    window.showMaximized();
    const int code = QApplication::exec();
    // The session ends with the program: its token restores nobody afterwards.
    Session::logOut();
    return code;
}

void Startup::connectWithStoredSettings()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    const QString password = settings->value(QStringLiteral("password"), QStringLiteral("83920")).toString();
    const QString user = settings->value(QStringLiteral("user"), QStringLiteral("postgres")).toString();
    const QString database = settings->value(QStringLiteral("database"), QStringLiteral("postgres")).toString();
    const QString address = settings->value(QStringLiteral("address"), QStringLiteral("127.0.0.1")).toString();
    SQLDriver::connect(address, database, user, password);
}

// Settings that fail again say so themselves when they are applied.
bool Startup::waitForConnection(ConnectionSettingsDialog &dialog)
{
    if (SQLDriver::currentDB().isOpen())
        return true;
    ConnectionFailure::report();
    do {
        if (dialog.exec() == QDialog::Rejected)
            return false;
    } while (!SQLDriver::currentDB().isOpen());
    return true;
}
