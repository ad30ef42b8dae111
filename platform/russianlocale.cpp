#include "platform/russianlocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>

namespace {

// The client libraries' own messages (a refused connection, say) come from
// their gettext catalogues, which follow LC_MESSAGES unless LANGUAGE names
// another language, and arrive in the codeset of LC_CTYPE: under a plain "C"
// locale Cyrillic would come out as question marks.
void speakRussianInLibraries()
{
#ifdef LC_MESSAGES
    if (!std::setlocale(LC_MESSAGES, "ru_RU.UTF-8"))
        return;
    qputenv("LANGUAGE", "ru");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
}

} // namespace

void RussianLocale::prepare()
{
    // The C library takes the environment's locales all or none.
    if (!std::setlocale(LC_TIME, "ru_RU.UTF-8"))
        return;
    // LC_ALL outranks the time's own setting: it is spelt out for every other
    // category instead, so the rest stays the machine's.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        for (const char *category : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER",
                                     "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            qputenv(category, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "ru_RU.UTF-8");
}

void RussianLocale::apply()
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    // Plain figures in tables and fields, as the documents print them.
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(russian);
    speakRussianInLibraries();

    QCoreApplication *application = QCoreApplication::instance();
    if (!application || application->findChild<QTranslator *>(QStringLiteral("qtbase_ru")))
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return;
    translator->setObjectName(QStringLiteral("qtbase_ru"));
    translator->setParent(application);
    QCoreApplication::installTranslator(translator.release());
}

QString RussianLocale::systemError(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("Недостаточно места на диске");
    case EDQUOT:
        return QStringLiteral("Превышена квота на диске");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав на запись в эту папку или файл");
    case EROFS:
        return QStringLiteral("Диск доступен только для чтения");
    case ENOENT:
        return QStringLiteral("Папка не найдена");
    case ENOTDIR:
        return QStringLiteral("Часть пути — не папка");
    case EISDIR:
        return QStringLiteral("На этом месте папка");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода на диске");
    case EFBIG:
        return QStringLiteral("Файл слишком велик для этого диска");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Открыто слишком много файлов");
    default:
        return QStringLiteral("Системная ошибка %1 (%2)").arg(code).arg(QString::fromLocal8Bit(std::strerror(code)));
    }
}
