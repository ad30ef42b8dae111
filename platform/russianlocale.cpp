#include "platform/russianlocale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

void RussianLocale::apply()
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    // Plain figures in tables and fields, as the documents print them.
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(russian);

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
