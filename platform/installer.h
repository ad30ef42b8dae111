#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts the update script that lies beside the program, and ends the process.
// Tests replace both steps to observe them instead of dying.
class Installer
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
        QString folder; // the working folder
    };

    using Starter = std::function<void(const Call &)>;
    using Exiter = std::function<void(int code)>;

    Installer() = delete;

    // "cmd.exe /C <folder>\update.bat" on Windows, "/bin/sh <folder>/update.sh" elsewhere.
    static Call callFor(const QString &folder);
    // Starts the script detached in the folder, its output sent nowhere.
    static void start(const QString &folder);
    // Ends the process at once, without returning to the event loop.
    static void exit(int code);

    static void setStarter(Starter starter);
    static void setExiter(Exiter exiter);
};
