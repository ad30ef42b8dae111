/*
 * Gathers the action and values of one write in the order they are added, then reduces them to a
 * digest or, against another such collection, to lines of what differs. The adding methods return
 * the object itself, so calls chain. The digest and the comparison both rest on the canonical text
 * of a value, while the shown text is only for people to read. Names and order enter the digest,
 * so every try of one write has to add the same values in the same order.
 */
#include "data/writecontent.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

WriteContent::WriteContent(const QString &action)
    : action(action)
{
}

WriteContent WriteContent::ofRow(int id, const QString &added, const QString &edited)
{
    // Only an id above 0 counts as a stored row; 0 or a negative one makes a new row, whose id
    // goes in as a null.
    WriteContent content(id > 0 ? edited : added);
    content.hidden(QStringLiteral("id"), id > 0 ? QVariant(id) : QVariant());
    return content;
}

WriteContent &WriteContent::field(const QString &label, const QVariant &value, const QString &shown)
{
    values.append({label, value, shown, true});
    return *this;
}

WriteContent &WriteContent::hidden(const QString &name, const QVariant &value)
{
    values.append({name, value, QString(), false});
    return *this;
}

// One text for one value whatever the machine's locale: a moment to the
// millisecond, a number to its last digit, NULL apart from any text.
QString WriteContent::canonical(const QVariant &value)
{
    // Tested before the type, since a typed null would otherwise be converted like a real value of
    // its type.
    if (value.isNull())
        return QStringLiteral("\\N");
    switch (value.userType()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::Double:
        // 17 significant digits tell any two doubles apart: 0.1 is written as 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("t") : QStringLiteral("f");
    default:
        return value.toString();
    }
}

// Each value after its length, so that no typed text can stand for another's.
QString WriteContent::digest() const
{
    QString text = action + QLatin1Char('\n');
    for (const Value &value : values) {
        const QString written = canonical(value.value);
        // A value "xy" named "a" adds "a=2:xy". All three places are filled in one call, so a "%1"
        // inside a typed value stays as typed.
        text += QStringLiteral("%1=%2:%3\n").arg(value.name, QString::number(written.size()), written);
    }
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

WriteContent &WriteContent::secret(const QString &name, const QString &value)
{
    // Filled once, on the first call, and kept until the process ends. Equal secrets therefore
    // give equal digests within a run, but not across two runs.
    static const QByteArray runKey = [] {
        QByteArray key(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(key.begin(), key.end());
        return key;
    }();
    return hidden(name, QString::fromLatin1(
                            QMessageAuthenticationCode::hash(value.toUtf8(), runKey, QCryptographicHash::Sha256)
                                .toHex()));
}

QString WriteContent::shownText(const Value &value)
{
    if (!value.shown.isEmpty())
        return value.shown;
    // Only null and empty text become a dash; a zero or a false is still shown as a value.
    if (value.value.isNull() || (value.value.userType() == QMetaType::QString && value.value.toString().isEmpty()))
        return QStringLiteral("—");
    const QLocale locale;
    switch (value.value.userType()) {
    case QMetaType::QDateTime:
        return locale.toString(value.value.toDateTime(), QStringLiteral("dd.MM.yyyy HH:mm"));
    case QMetaType::QDate:
        return locale.toString(value.value.toDate(), QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
        return locale.toString(value.value.toDouble(), 'f', 2);
    case QMetaType::Bool:
        return value.value.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    default:
        return value.value.toString();
    }
}

const WriteContent::Value *WriteContent::find(const QString &name) const
{
    for (const Value &value : values) {
        if (value.name == name)
            return &value;
    }
    return nullptr;
}

QStringList WriteContent::differences(const WriteContent &other) const
{
    QStringList lines;
    for (const Value &value : values) {
        if (!value.labelled)
            continue;
        const Value *theirs = other.find(value.name);
        // The canonical texts decide, not the shown ones. A label the other lacks counts as a
        // difference and shows a dash on its side.
        if (!theirs || canonical(value.value) != canonical(theirs->value))
            lines << QStringLiteral("%1: «%2» — «%3»")
                         .arg(value.name, shownText(value), theirs ? shownText(*theirs) : QStringLiteral("—"));
    }
    return lines;
}
