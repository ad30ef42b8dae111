/*
 * Launches the platform's update script as a process of its own and, as a separate step, ends this
 * one. Each step first looks for a process-wide replacement function and, if one is set, calls
 * that instead.
 */
#include "platform/installer.h"

#include <QDir>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {
Installer::Starter &starter()
{
    static Installer::Starter instance;
    return instance;
}

Installer::Exiter &exiter()
{
    static Installer::Exiter instance;
    return instance;
}
}

Installer::Call Installer::callFor(const QString &folder)
{
#ifdef Q_OS_WIN
    // cmd.exe can take a forward slash for the start of a switch, so the path gets backslashes.
    return {QStringLiteral("cmd.exe"),
            {QStringLiteral("/C"), QDir::toNativeSeparators(folder + QStringLiteral("/update.bat"))},
            folder};
#else
    return {QStringLiteral("/bin/sh"), {folder + QStringLiteral("/update.sh")}, folder};
#endif
}

void Installer::start(const QString &folder)
{
    const Call call = callFor(folder);
    if (starter()) {
        starter()(call);
        return;
    }
    QProcess process;
    process.setProgram(call.program);
    process.setArguments(call.arguments);
    process.setWorkingDirectory(call.folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Detached, the script goes on after this process has ended.
    process.startDetached();
}

void Installer::exit(int code)
{
    if (exiter()) {
        exiter()(code);
        return;
    }
    // _Exit runs no destructors or atexit handlers and need not flush C streams, so they are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

void Installer::setStarter(Starter newStarter)
{
    starter() = std::move(newStarter);
}

void Installer::setExiter(Exiter newExiter)
{
    exiter() = std::move(newExiter);
}
