#include "platform/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Text as people and QSettings write it: UTF-8 without control characters but
// tabs and line ends, its last line ended.
bool isWholeText(const QByteArray &bytes)
{
    if (!bytes.endsWith('\n'))
        return false;
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && std::none_of(text.cbegin(), text.cend(), [](QChar c) {
               return c.category() == QChar::Other_Control && c != QLatin1Char('\t') && c != QLatin1Char('\n')
                   && c != QLatin1Char('\r');
           });
}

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

Settings::Content Settings::content(const QSettings &settings)
{
    if (settings.status() != QSettings::NoError)
        return Content::Damaged;
    if (settings.format() != QSettings::IniFormat)
        return settings.allKeys().isEmpty() ? Content::Nothing : Content::Whole;
    QFile file(settings.fileName());
    if (!file.exists())
        return Content::Nothing;
    if (!file.open(QIODevice::ReadOnly))
        return Content::Damaged;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Content::Damaged;
    if (bytes.isEmpty())
        return Content::Nothing;
    return isWholeText(bytes) ? Content::Whole : Content::Damaged;
}
