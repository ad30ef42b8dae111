/*
 * Holds the two lists that registrars fill and the benchmark runs through, with helpers the
 * measures share. Statements get their values in withValues, are joined by each and taken apart by
 * split, which rely on one separator. Memory figures come from the process's status under /proc.
 */
#include "measure.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QRegularExpression>

#include <malloc.h>

namespace Bench {

// Built on the first call, so static registrars in other files can append whatever order those
// files initialise in.
QList<Measure> &registry()
{
    static QList<Measure> measures;
    return measures;
}

QList<Reading> &readings()
{
    static QList<Reading> list;
    return list;
}

namespace {
// Stands between the statements of one run; no statement holds it.
const QString separator = QStringLiteral("\n;\n");

QString literal(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return value.toString();
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    default:
        break;
    }
    // Quotes inside the text are doubled: O'Neil becomes 'O''Neil'.
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A figure of the process's status in MB.
double statusMb(const QString &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch match =
        QRegularExpression(field + QStringLiteral(":\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024 : 0;
}
}

QString withValues(QString statement, const QVariantMap &values)
{
    // The word boundary keeps :id from matching the start of :ids.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        statement.replace(QRegularExpression(QRegularExpression::escape(it.key()) + QStringLiteral("\\b")),
                          literal(it.value()));
    return statement;
}

QString each(const QStringList &statements)
{
    return statements.join(separator);
}

QStringList split(const QString &statements)
{
    // Text without the separator comes back as one entry, even a script with semicolons of its
    // own.
    return statements.split(separator);
}

double residentMb()
{
    malloc_trim(0);
    return statusMb(QStringLiteral("VmRSS"));
}

double peakResidentMb()
{
    return statusMb(QStringLiteral("VmHWM"));
}

void resetPeak()
{
    // Trimmed first, so that freed memory still held does not raise the new peak's start.
    malloc_trim(0);
    QFile references(QStringLiteral("/proc/self/clear_refs"));
    if (references.open(QIODevice::WriteOnly))
        references.write("5");
}

void typeKey(QLineEdit *field, const QString &text)
{
    // sendEvent delivers before it returns, so events on the stack are enough; processEvents then
    // handles what they posted.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
    QApplication::processEvents();
}

} // namespace Bench
