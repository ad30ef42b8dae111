#include "shell/startup.h"

#include "platform/messages.h"
#include "platform/settings.h"
#include "data/connectionfailure.h"
#include "data/session.h"
#include "data/sqldriver.h"
#include "shell/connectionsettingsdialog.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QDir>

#include <algorithm>

int Startup::run()
{
    reportUnreadableProgramSettings();
    const bool attempted = connectWithStoredSettings();

    ConnectionSettingsDialog settingsDialog;
    if (!waitForConnection(settingsDialog, attempted))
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

// The program writes the four keys together: a file without one of them was
// cut at a line's end, and the first start's defaults log in as the server's
// superuser. Something else than a file in the store's place is named as such.
bool Startup::connectWithStoredSettings()
{
    const auto settings = Settings::open(Settings::Store::Velm);
    const Settings::Content content = Settings::content(*settings);
    if (content == Settings::Content::Nothing) {
        SQLDriver::connect(QStringLiteral("127.0.0.1"), QStringLiteral("postgres"), QStringLiteral("postgres"),
                           QStringLiteral("83920"));
        return true;
    }
    const QStringList keys{QStringLiteral("address"), QStringLiteral("database"), QStringLiteral("user"),
                           QStringLiteral("password")};
    QStringList values;
    for (const QString &key : keys)
        values << settings->value(key).toString();
    const bool complete = std::all_of(keys.cbegin(), keys.cend(),
                                      [&settings](const QString &key) { return settings->contains(key); });
    if (content == Settings::Content::Whole && complete) {
        SQLDriver::connect(values.at(0), values.at(1), values.at(2), values.at(3));
        return true;
    }
    SQLDriver::configure(values.at(0), values.at(1), values.at(2), values.at(3));
    const QString standing = Settings::notAFile(*settings);
    const QString text = standing.isEmpty()
        ? QStringLiteral("Файл настроек соединения «%1» повреждён: он обрезан, испорчен или в нём нет адреса, базы "
                         "данных, пользователя или пароля. Подключение по нему не выполнялось. Проверьте настройки "
                         "соединения: в них то, что удалось прочитать.")
              .arg(QDir::toNativeSeparators(Settings::fileName(*settings)))
        : QStringLiteral("Настройки соединения не прочитаны: %1. Подключение не выполнялось. Проверьте настройки "
                         "соединения.")
              .arg(standing);
    Messages::critical(nullptr, QStringLiteral("Ошибка"), text);
    return false;
}

// The program's own store (the update address, the logbook, the export
// folders) is read as each is needed; something else than a file in its place
// is said once, at start.
void Startup::reportUnreadableProgramSettings()
{
    const QString standing = Settings::notAFile(*Settings::open(Settings::Store::DiviVored));
    if (!standing.isEmpty())
        Messages::critical(nullptr, QStringLiteral("Ошибка"),
                           QStringLiteral("Настройки программы (адрес обновлений, папки выгрузок и другие) не "
                                          "прочитаны: %1. Программа работает без них и не сохраняет их.")
                               .arg(standing));
}

// Settings that fail again say so themselves when they are applied.
bool Startup::waitForConnection(ConnectionSettingsDialog &dialog, bool attempted)
{
    if (SQLDriver::currentDB().isOpen())
        return true;
    if (attempted)
        ConnectionFailure::report();
    do {
        if (dialog.exec() == QDialog::Rejected)
            return false;
    } while (!SQLDriver::currentDB().isOpen());
    return true;
}
