#include "platform/settings.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
QString storeName(Settings::Store store)
{
    return store == Settings::Store::Velm ? QStringLiteral("Velm") : QStringLiteral("DiviVored");
}

#ifndef Q_OS_WIN
// Creates the missing folders of the path, each for its owner only from the start.
bool makePrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (folder.exists())
        return folder.isDir();
    return makePrivateFolder(folder.absolutePath())
           && ::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0;
}

// The store's file exists and only its owner may read it before QSettings writes a byte:
// QSettings then writes through a private temporary file that takes over these permissions.
void makePrivateFile(const QString &fileName)
{
    if (!makePrivateFolder(QFileInfo(fileName).absolutePath()))
        return;
    const int file = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    if (file < 0)
        return;
    ::fchmod(file, S_IRUSR | S_IWUSR);
    ::close(file);
}
#endif
}

std::unique_ptr<QSettings> Settings::open(Store store)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + storeName(store),
                                       QSettings::NativeFormat);
#else
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, storeName(store));
    makePrivateFile(settings->fileName());
    return settings;
#endif
}

void Settings::restrictToOwner(QSettings &settings)
{
    settings.sync();
#ifndef Q_OS_WIN
    if (settings.format() == QSettings::IniFormat)
        makePrivateFile(settings.fileName());
#endif
}
