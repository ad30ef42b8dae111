#include "platform/legacytextfile.h"

#include "platform/messages.h"

#include <QDir>
#include <QSaveFile>
#include <QTextCodec>

namespace LegacyTextFile {

bool write(const QString &path, const QString &text)
{
    const QByteArray bytes = QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showFailure(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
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

} // namespace LegacyTextFile
