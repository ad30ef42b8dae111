/*
 * Lays out a receipt in two copies and previews it. The source set by the owner loads the record
 * for the target id, so both have to be set before handle() runs. handle() first works out the VAT
 * remark and lets the figures refuse the receipt, and only then writes: each copy gets the unit's
 * heading, the customer's details, the table of lines and the signatures. Both copies share one
 * record, one unit and one remark, so they cannot differ.
 */
#include "documents/receiptprovider.h"

#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"

#include <QTextDocument>
#include <QTextTable>

namespace {

// An invalid date gives an empty string, so its row prints the label without a value.
QString date(const QDate &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy"));
}

// A table of label and value rows in the format.
void insertInformation(ExtendedTextCursor &cursor, const QList<QPair<QString, QString>> &rows,
                       const QTextCharFormat &format)
{
    QTextTable *table = cursor.insertTable(
        rows.size(), 2, ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural, ReportLayout::Cells::Packed));
    // Empty alignments and an empty row format make writeRows fall back to left alignment and the
    // caller's format.
    QVector<ReportLayout::TextRow> cells;
    for (const auto &row : rows)
        cells.append({{row.first, row.second}, {}, {}});
    ReportLayout::writeRows(table, 0, cells, format);
}

// The receipt's lines, the total row last.
QVector<ReportLayout::TextRow> entryRows(const receipt_data &receipt)
{
    const QVector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignHCenter,
                                            Qt::AlignRight};
    QVector<ReportLayout::TextRow> rows;
    for (const receipt_entry_t &entry : receipt.entries)
        rows.append({{entry.name, entry.ed_izm, DocumentText::amountFigures(entry.price),
                      QString::number(entry.amount), DocumentText::amountFigures(entry.sum)},
                     alignments,
                     {}});
    // Two texts are enough for five columns: createHeader merges the first four cells of this row,
    // so the second text lands under the sums.
    rows.append({{QStringLiteral(" ИТОГО"), DocumentText::amountFigures(receipt.total)},
                 {Qt::AlignLeft, Qt::AlignRight},
                 {}});
    return rows;
}

} // namespace

ReceiptProvider::ReceiptProvider(QObject *parent)
    : Report(parent)
{
}

void ReceiptProvider::setTarget(int receiptId)
{
    target = receiptId;
}

void ReceiptProvider::setSource(Source loader)
{
    source = std::move(loader);
}

void ReceiptProvider::handle()
{
    // Declared outside the inner block because it has to outlive the preview, while the record is
    // released before the preview opens.
    QTextDocument document;
    {
        // The record lives for the layout only; nothing of it reaches the preview.
        const std::unique_ptr<receipt_data> receipt = source ? source(target) : nullptr;
        // A source that was never set ends here too, with the same message as an unknown id.
        if (!receipt) {
            Messages::critical(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Квитанция не найдена."));
            return;
        }
        // vatRemark reads its amounts through these same figures, so it has to run before
        // refused() is asked; otherwise the VAT would not count in the answer. A refusal returns
        // before anything is written.
        MoneyFigures figures = receipt->figures;
        const QString vat = vatRemark(*receipt, figures);
        if (figures.refused(QStringLiteral("Квитанция")))
            return;
        const OrganizationInfo unit = LoginStateManager::instance()->getOrganizationInfo();
        ExtendedTextCursor cursor(&document);
        QTextCharFormat format;
        format.setFont(DocumentText::font(8));
        cursor.setCharFormat(format);
        for (int copy = 0; copy < 2; ++copy)
            writeCopy(cursor, *receipt, unit, vat);
    }
    preview(document);
}

// The last row is the total row, its cells but the last merged into one.
QTextTable *ReceiptProvider::createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows)
{
    // With three entries the caller asks for five rows: the header, three lines and the total. Row
    // 4 then has its first four cells merged.
    QTextTable *table = ReportLayout::insertTable(*cursor, rows, 5, format, {{rows - 1, 0, 1, 4}});
    QTextCharFormat header;
    header.setFont(DocumentText::font(10));
    const QStringList titles = {QStringLiteral("Наименование услуги"), QStringLiteral("Ед. изм."),
                                QStringLiteral("Цена"), QStringLiteral("Кол-во"), QStringLiteral("Сумма, руб.")};
    ReportLayout::writeRows(table, 0, {{titles, QVector<Qt::Alignment>(titles.size(), Qt::AlignHCenter), header}},
                            header);
    return table;
}

void ReceiptProvider::writeCopy(ExtendedTextCursor &cursor, const receipt_data &receipt,
                                const OrganizationInfo &unit, const QString &vat)
{
    QTextCharFormat format;
    format.setFont(DocumentText::font(8));
    QTextBlockFormat paragraph = cursor.blockFormat();
    paragraph.setTopMargin(0);
    paragraph.setAlignment(Qt::AlignLeft);
    // The second copy starts here from the block the first one ended in, so margin and alignment
    // are set anew.
    cursor.insertBlock(paragraph);

    format.setFontWeight(QFont::Bold);
    cursor.insertText(unit.getName() + QLatin1Char('\n'), format);
    format.setFontWeight(QFont::Normal);
    cursor.insertText(QStringLiteral("ИНН %1  КПП %2\n").arg(unit.getInn(), unit.getKpp()), format);
    cursor.insertText(unit.getAddr1() + QLatin1Char('\n') + unit.getAddr2() + QLatin1Char('\n'), format);

    format.setFont(DocumentText::font(12));
    cursor.insertText(QStringLiteral("\n\t\tКВИТАНЦИЯ № ") + DocumentText::padded(receipt.num, 6), format);
    cursor.insertText(QStringLiteral("\n\t\t(на оплату услуг)\n"), format);

    format.setFont(DocumentText::font(10));
    paragraph = cursor.blockFormat();
    paragraph.setAlignment(Qt::AlignLeft);
    cursor.insertBlock(paragraph);
    insertInformation(cursor,
                      {{QStringLiteral("ФИО заказчика: "),
                        receipt.surname + QLatin1Char(' ') + receipt.name + QLatin1Char(' ') + receipt.fname},
                       {QStringLiteral("Период оказания услуги: "),
                        date(receipt.dat_start) + QStringLiteral(" - ") + date(receipt.dat_end)},
                       {QStringLiteral("Основание: "), receipt.osn}},
                      format);
    // insertTable leaves the cursor inside the table; without this move the following text would
    // go into a cell.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"));

    const QVector<ReportLayout::TextRow> rows = entryRows(receipt);
    // The extra row is the header, which is why the entries are written from row 1. The widths are
    // percentages and add up to 100.
    QTextTable *lines =
        createHeader(&cursor, ReportLayout::dataTableFormat({50.9, 14.4, 12.8, 9.1, 12.8}, 2), rows.size() + 1);
    ReportLayout::writeRows(lines, 1, rows, format);

    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"));
    const QString signatureLine = QStringLiteral("__________________");
    insertInformation(
        cursor,
        {{QStringLiteral("Сумма прописью: "),
          DocumentText::amountInWords(receipt.total) + QStringLiteral(" \t\t ") + vat},
         {QStringLiteral("Оплатил заказчик:"),
          signatureLine + DocumentText::shortName(receipt.surname, receipt.name, receipt.fname)},
         {QStringLiteral("Принял кассир:"), signatureLine + receipt.cassir},
         {QStringLiteral("Дата оплаты: "), date(receipt.pay_date)}},
        format);

    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QLatin1Char('\n') + DocumentText::cutLine() + QLatin1Char('\n'), format);
}

// The VAT the receipt holds: each line's own, from its sum at its rate and
// rounded to kopecks, so that a return takes away exactly what its sale held.
// The rate is named when every line that bears VAT bears the same.
QString ReceiptProvider::vatRemark(const receipt_data &receipt, MoneyFigures &figures)
{
    // Stays empty until a line with a rate is met. A rate of 0 is still a rate: such a receipt
    // names 0%, not the remark for no VAT.
    std::optional<double> rate;
    bool oneRate = true;
    Money::Kopecks vat = 0;
    for (const receipt_entry_t &entry : receipt.entries) {
        if (!entry.nds)
            continue;
        // Compared before the rate is replaced, and once false it stays false: 20, 10, 10 still
        // counts as mixed although the last two agree.
        oneRate = oneRate && (!rate || *rate == *entry.nds);
        rate = entry.nds;
        // The sum already includes the VAT, hence the division by 100 plus the rate: 120 roubles
        // at 20 give 120 * 20 / 120 = 20. Adding up line by line keeps each line's own rounding.
        figures.add(vat, figures.read(Money::toRoubles(entry.sum) * *entry.nds / (*entry.nds + 100)));
    }
    if (!rate)
        return QStringLiteral("НДС не облагается");
    // With mixed rates only the total is printed, since no single percentage would describe it.
    if (!oneRate)
        return QStringLiteral("в т.ч. НДС - %1 руб.").arg(Money::format(vat));
    return QStringLiteral("в т.ч. НДС (%1%) - %2 руб.").arg(QString::number(*rate, 'g', 6), Money::format(vat));
}
