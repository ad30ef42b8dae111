#include "platform/legacytextfile.h"

#include "platform/messages.h"
#include "platform/russianlocale.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QTextCodec *codec()
{
    return QTextCodec::codecForName("Windows-1251");
}

bool encodable(const QString &text)
{
    QTextCodec::ConverterState state;
    codec()->fromUnicode(text.constData(), text.size(), &state);
    return state.invalidChars == 0;
}

// Each character Windows-1251 lacks, once, as «Қ» (or U+200B when it does not print).
QString unencodable(const QString &text)
{
    QStringList shown;
    for (const uint point : text.toUcs4()) {
        const QString character = QString::fromUcs4(&point, 1);
        if (encodable(character))
            continue;
        const QString name = QChar::isPrint(point)
                                 ? QStringLiteral("«%1»").arg(character)
                                 : QStringLiteral("U+%1").arg(point, 4, 16, QLatin1Char('0')).toUpper();
        if (!shown.contains(name))
            shown.append(name);
    }
    return shown.join(QStringLiteral(", "));
}

QString linkRefusal()
{
    return QStringLiteral("это символическая ссылка, а файл, на который она указывает, экспорт не заменяет");
}

#ifdef Q_OS_WIN
QString unwritable(const QString &path)
{
    const QFileInfo target(path);
    if (target.isSymLink())
        return linkRefusal();
    if (target.exists() && !target.isFile())
        return QStringLiteral("это не обычный файл, а экспорт пишет только в обычный файл");
    return QString();
}

bool replace(const QString &path, const QByteArray &bytes, QString &reason)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    reason = file.errorString();
    file.cancelWriting();
    return false;
}
#else
// What a thing other than a regular file is called: as such ("это …"), and as
// what a link points at ("ссылка на …").
struct Kind
{
    QString itself;
    QString pointedAt;
};

Kind kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return {QStringLiteral("папка"), QStringLiteral("папку")};
    if (S_ISFIFO(mode))
        return {QStringLiteral("именованный канал"), QStringLiteral("именованный канал")};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {QStringLiteral("устройство"), QStringLiteral("устройство")};
    if (S_ISSOCK(mode))
        return {QStringLiteral("сокет"), QStringLiteral("сокет")};
    return {QStringLiteral("не обычный файл"), QStringLiteral("не обычный файл")};
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("это %1, а экспорт пишет только в обычный файл").arg(kindOf(mode).itself);
}

// Why the export must not write at the path: it writes a regular file only, a
// new one or one it replaces. A device at the path would be replaced by the
// file (the program may run as root), a pipe would keep the export waiting.
QString unwritable(const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat status = {};
    if (::lstat(target.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return QString();
    if (!S_ISLNK(status.st_mode))
        return notRegular(status.st_mode);
    if (::stat(target.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return QStringLiteral("это символическая ссылка на %1, а экспорт пишет только в обычный файл и по ссылкам "
                              "не пишет")
            .arg(kindOf(status.st_mode).pointedAt);
    return linkRefusal();
}

// Every byte, or the system's reason why not (a full disk, mostly).
bool writeAll(int descriptor, const QByteArray &bytes, QString &reason)
{
    for (qint64 written = 0; written < bytes.size();) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            reason = RussianLocale::systemError(step < 0 ? errno : ENOSPC);
            return false;
        }
        written += step;
    }
    return true;
}

// A new file beside the target, then renamed over it: rename() replaces the
// entry at the path, a symbolic link planted there meanwhile included, and
// never follows one. The exports carry personal data: a new file is readable by
// its owner only, whatever the umask; one that replaces a file keeps that
// file's mode, as its owner set it.
bool replace(const QString &path, const QByteArray &bytes, QString &reason)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat existing = {};
    const bool found = ::lstat(target.constData(), &existing) == 0;
    // What took the path's place since it was looked at: a link is replaced
    // itself, anything else but a regular file is left alone.
    if (found && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        reason = notRegular(existing.st_mode);
        return false;
    }
    const bool replacing = found && S_ISREG(existing.st_mode);
    QByteArray temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 16; ++attempt) {
        temporary = target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        reason = RussianLocale::systemError(errno);
        return false;
    }
    bool done = writeAll(descriptor, bytes, reason);
    if (done && (::fsync(descriptor) != 0 || (replacing && ::fchmod(descriptor, existing.st_mode & 07777) != 0))) {
        reason = RussianLocale::systemError(errno);
        done = false;
    }
    ::close(descriptor);
    if (done && ::rename(temporary.constData(), target.constData()) != 0) {
        reason = RussianLocale::systemError(errno);
        done = false;
    }
    if (!done)
        ::unlink(temporary.constData());
    return done;
}
#endif

} // namespace

namespace LegacyTextFile {

bool write(const QString &path, const QString &text)
{
    const QString problem = problemOf(text);
    if (!problem.isEmpty()) {
        showFailure(path, QStringLiteral("в тексте есть ") + problem);
        return false;
    }
    const QString refused = unwritable(path);
    if (!refused.isEmpty()) {
        showFailure(path, refused);
        return false;
    }
    QString reason;
    if (!replace(path, codec()->fromUnicode(text), reason)) {
        showFailure(path, reason);
        return false;
    }
    return true;
}

void showFailure(const QString &path, const QString &reason)
{
    Messages::critical(nullptr, QStringLiteral("Ошибка"),
                       QStringLiteral("Не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(path), reason));
}

QString problemOf(const QString &value, bool separatorsRefused)
{
    if (separatorsRefused && value.contains(QLatin1Char(';')))
        return QStringLiteral("знак «;»");
    if (separatorsRefused && (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))))
        return QStringLiteral("перевод строки");
    if (!encodable(value))
        return QStringLiteral("знаки, которых нет в кодировке Windows-1251: ") + unencodable(value);
    return QString();
}

void showRefusal(const QString &path, const Refusal &refusal)
{
    showFailure(path, QStringLiteral("в поле «%1» %2 есть %3").arg(refusal.field, refusal.owner, refusal.problem));
}

} // namespace LegacyTextFile
