#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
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
// A symbolic link in the file's place is left as it is, and the file it names too; so is
// anything but a file (a pipe, which would wait for a reader, or a device).
void makePrivateFile(const QString &fileName)
{
    if (!makePrivateFolder(QFileInfo(fileName).absolutePath()))
        return;
    const int file = ::open(QFile::encodeName(fileName).constData(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0)
        return;
    struct stat status = {};
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode))
        ::fchmod(file, S_IRUSR | S_IWUSR);
    ::close(file);
}

// Where the store's INI file is, found without a QSettings of that file: Qt keeps
// what one QSettings read of a file for the next, its unwritten changes too, so a
// mere look could stand in for the store's own reading, or write those changes.
QString iniFile(Settings::Store store)
{
    const QSettings elsewhere(QSettings::IniFormat, QSettings::UserScope,
                              QStringLiteral("folder of ") + storeName(store));
    return QFileInfo(elsewhere.fileName()).absolutePath() + QLatin1Char('/') + storeName(store)
           + QStringLiteral(".ini");
}

// An INI file read as QSettings reads its own, through a private copy.
bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    QTemporaryFile copy;
    const QByteArray bytes = device.readAll();
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return false;
    const QSettings ini(copy.fileName(), QSettings::IniFormat);
    for (const QString &key : ini.allKeys())
        map.insert(key, ini.value(key));
    return ini.status() == QSettings::NoError;
}

bool refuseWrite(QIODevice &, const QSettings::SettingsMap &)
{
    return false;
}

// The store read through a symbolic link: QSettings would write the file the link
// names, so a change fails with QSettings::AccessError and nothing is written.
QSettings::Format linkedIni()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), readIni, refuseWrite);
    return format;
}

// The property that names the store's file when something else than a file (a
// named pipe, a device, a folder) stands in its place.
const char *const notAFileProperty = "divivoredNotAFile";

// Such a store: QSettings would open a pipe and wait for a writer, or read a
// device without end. It reads as damaged, from nothing, and writes nothing.
std::unique_ptr<QSettings> notAFileStore(const QString &fileName)
{
    auto settings = std::make_unique<QSettings>(QStringLiteral("/dev/null"), linkedIni());
    settings->setProperty(notAFileProperty, fileName);
    return settings;
}
#endif
}

std::unique_ptr<QSettings> Settings::open(Store store)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + storeName(store),
                                       QSettings::NativeFormat);
#else
    const QString fileName = iniFile(store);
    const QFileInfo stored(fileName);
    if (stored.exists() && !stored.isFile())
        return notAFileStore(fileName);
    if (stored.isSymLink())
        return std::make_unique<QSettings>(fileName, linkedIni());
    makePrivateFile(fileName);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, storeName(store));
#endif
}

QString Settings::writeFailure(const QSettings &settings)
{
    if (settings.status() == QSettings::NoError)
        return QString();
    const QString standing = notAFile(settings);
    if (!standing.isEmpty())
        return standing + QStringLiteral(", и программа настройки туда не записывает");
    const QString file = QDir::toNativeSeparators(settings.fileName());
    if (settings.format() != QSettings::NativeFormat && QFileInfo(settings.fileName()).isSymLink())
        return QStringLiteral("файл «%1» — символическая ссылка, а через ссылку программа настройки не "
                              "записывает")
            .arg(file);
    return QStringLiteral("файл «%1» записать не удалось").arg(file);
}

QString Settings::notAFile(const QSettings &settings)
{
#ifndef Q_OS_WIN
    const QString standing = settings.property(notAFileProperty).toString();
    if (!standing.isEmpty())
        return QStringLiteral("на месте файла «%1» не обычный файл (канал, устройство или папка)")
            .arg(QDir::toNativeSeparators(standing));
#else
    Q_UNUSED(settings)
#endif
    return QString();
}

void Settings::restrictToOwner(QSettings &settings)
{
    settings.sync();
#ifndef Q_OS_WIN
    if (settings.format() == QSettings::IniFormat && !settings.property(notAFileProperty).isValid())
        makePrivateFile(settings.fileName());
#endif
}

Settings::Content Settings::content(const QSettings &settings)
{
    if (settings.status() != QSettings::NoError)
        return Content::Damaged;
#ifndef Q_OS_WIN
    if (settings.property(notAFileProperty).isValid())
        return Content::Damaged;
#endif
    if (settings.format() == QSettings::NativeFormat)
        return settings.allKeys().isEmpty() ? Content::Nothing : Content::Whole;
    // A link to no file holds nothing, as no file does.
    if (!QFileInfo::exists(settings.fileName()))
        return Content::Nothing;
    QFile file(settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return Content::Damaged;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Content::Damaged;
    if (bytes.isEmpty())
        return Content::Nothing;
    return isWholeText(bytes) ? Content::Whole : Content::Damaged;
}

QString Settings::fileName(const QSettings &settings)
{
#ifndef Q_OS_WIN
    const QString standing = settings.property(notAFileProperty).toString();
    if (!standing.isEmpty())
        return standing;
#endif
    return settings.fileName();
}
