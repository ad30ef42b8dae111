#include "platform/settings.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString storeName(Settings::Store store)
{
    return store == Settings::Store::Velm ? QStringLiteral("Velm") : QStringLiteral("DiviVored");
}
}

std::unique_ptr<QSettings> Settings::open(Store store)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\") + storeName(store),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, storeName(store));
#endif
}

void Settings::restrictToOwner(QSettings &settings)
{
    settings.sync();
    if (settings.format() == QSettings::IniFormat && QFileInfo::exists(settings.fileName()))
        QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
