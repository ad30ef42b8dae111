/*
 * Builds the shared parts of a cash report in two stages. The readers turn an executed query into
 * printable rows or pairs of label and amount, passing the money through the caller's
 * MoneyFigures; the insert methods then lay such results out at the caller's cursor. No state is
 * kept here between calls, so the caller sets the order of the sections.
 */
#include "reports/cashsections.h"

#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"

#include <QSqlQuery>
#include <QTextTable>

void CashSections::insertTitle(QTextCursor &cursor, QTextCharFormat format, const QString &title)
{
    ExtendedTextCursor writer(cursor.document());
    writer.setPosition(cursor.position());
    format.setFontWeight(QFont::Bold);
    writer.insertAligned(title, format, Qt::AlignLeft);
    // Leaves the caller's cursor where the writer stopped, so that its next insert follows the
    // title.
    cursor.setPosition(writer.position());
}

CashSections::Lines CashSections::readServiceLines(QSqlQuery &query, MoneyFigures &figures)
{
    Lines lines;
    while (query.next()) {
        const Money::Kopecks amount = figures.read(query.value(ServiceAmount));
        // A NULL count reads as "0" through toString(): the cell stays empty instead.
        const QString count = query.isNull(ServiceCount) ? QString() : query.value(ServiceCount).toString();
        // The statement gives the amount before the count, while the printed row has the count
        // before the amount.
        lines.rows.append({query.value(ServiceName).toString(), query.value(ServiceUnit).toString(), count,
                           Money::format(amount)});
        figures.add(lines.total, amount);
    }
    return lines;
}

CashSections::Breakdown CashSections::readBreakdown(QSqlQuery &query, MoneyFigures &figures, bool timesKind)
{
    Breakdown breakdown;
    while (query.next()) {
        Money::Kopecks amount = figures.read(query.value(PayTypeAmount));
        // A kind of -1 turns 50000 kopecks into -50000; a NULL kind reads as 0 and so makes the
        // amount 0.
        if (timesKind)
            amount *= query.value(PayTypeKind).toInt();
        breakdown.append({query.value(PayTypeName).toString(), amount});
    }
    return breakdown;
}

QTextTable *CashSections::insertServiceTable(QTextCursor &cursor, const QTextTableFormat &format,
                                             const Lines &lines)
{
    // The two extra rows are the header and the total: 3 lines make 5 rows, with the lines in rows
    // 1 to 3 and row 4 left empty for the caller.
    QTextTable *table = ReportLayout::insertTable(cursor, lines.rows.size() + 2, 4, format);
    const QVector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    const QTextCharFormat text = ReportLayout::textFormat();
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("Наименование услуги"), QStringLiteral("Ед. изм."),
                            QStringLiteral("Кол-во"), QStringLiteral("Оплачено")},
                           text, alignments);
    for (int i = 0; i < lines.rows.size(); ++i)
        ReportLayout::writeRow(table, i + 1, lines.rows.at(i), text, alignments);
    return table;
}

void CashSections::insertSummary(QTextCursor &cursor, QTextCharFormat format, const QString &paidText,
                                 const Breakdown &breakdown, QChar decimalSeparator,
                                 Qt::Alignment labelAlignment, Qt::Alignment amountAlignment)
{
    QTextTable *summary = ReportLayout::insertTable(cursor, 2, 2, ReportLayout::plainTableFormat());
    format.setFontWeight(QFont::Bold);
    ReportLayout::writeRow(summary, 0, {QStringLiteral("Всего по услуге:"), QStringLiteral("Способ оплаты:")},
                           format, {labelAlignment, labelAlignment});
    // The paid text and the breakdown cells share this format, so the weight goes back once the
    // headings are written.
    format.setFontWeight(QFont::Normal);
    ReportLayout::writeCell(summary, 1, 0, paidText, format, labelAlignment);
    // An empty breakdown leaves the cell blank, and no nested table with zero rows is requested.
    if (!breakdown.isEmpty()) {
        QTextCursor inner = summary->cellAt(1, 1).firstCursorPosition();
        QTextTable *types = ReportLayout::insertTable(inner, breakdown.size(), 2, ReportLayout::plainTableFormat());
        for (int i = 0; i < breakdown.size(); ++i) {
            ReportLayout::writeCell(types, i, 0, breakdown.at(i).first, format, labelAlignment);
            ReportLayout::writeCell(types, i, 1,
                                    Money::format(breakdown.at(i).second, decimalSeparator)
                                        + QStringLiteral(" руб."),
                                    format, amountAlignment);
        }
    }
    // This is the end of the whole document, not just past the summary: text already standing
    // below the insertion point comes before whatever the caller inserts next.
    cursor.movePosition(QTextCursor::End);
}
