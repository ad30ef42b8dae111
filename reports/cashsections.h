#pragma once

#include "data/moneyfigures.h"

#include <QPair>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextTableFormat>
#include <QVector>

class QSqlQuery;
class QTextCursor;
class QTextTable;

// What the daily cash report and the cash summary lay out alike: the service
// tables and their lines, and the summary under a section. Where the two
// reports differ (decimal separators, the ИТОГО cells, the order of a
// breakdown) the caller decides.
class CashSections
{
public:
    // The lines of a service statement: name, unit, count, amount.
    struct Lines
    {
        QVector<QStringList> rows;
        Money::Kopecks total = 0;
    };

    // One breakdown row: the label as printed and its amount.
    using Breakdown = QVector<QPair<QString, Money::Kopecks>>;

    CashSections() = delete;

    // Bold, left-aligned, then back to normal weight.
    static void insertTitle(QTextCursor &cursor, QTextCharFormat format, const QString &title);

    // The columns of a service statement, in its order.
    enum ServiceColumn { ServiceName, ServiceUnit, ServiceAmount, ServiceCount };
    // The columns of a pay-type statement, in its order; the kind is read only
    // by a breakdown that multiplies by it.
    enum PayTypeColumn { PayTypeName, PayTypeAmount, PayTypeKind };

    // Reads a service statement already run (its money as text: see
    // MoneyFigures::asText); the count prints as the database's text, empty when NULL.
    static Lines readServiceLines(QSqlQuery &query, MoneyFigures &figures);

    // Reads a pay-type statement already run: the money, times the kind when
    // timesKind is set.
    static Breakdown readBreakdown(QSqlQuery &query, MoneyFigures &figures, bool timesKind = false);

    // The service table with its header, the lines and one total row, which
    // the caller merges and fills.
    static QTextTable *insertServiceTable(QTextCursor &cursor, const QTextTableFormat &format, const Lines &lines);

    // The 2 x 2 summary: "Всего по услуге:" and "Способ оплаты:" in bold, the
    // paid text below the first and, when there is any, the breakdown table
    // below the second; its amounts get " руб." and the given alignment.
    static void insertSummary(QTextCursor &cursor, QTextCharFormat format, const QString &paidText,
                              const Breakdown &breakdown, QChar decimalSeparator,
                              Qt::Alignment labelAlignment, Qt::Alignment amountAlignment);
};
