/*
 * Turns the receipts of a range of dates into a landscape settlement sheet with a total and
 * signatories. build reads all receipts into memory first and adds up their amounts; reading and
 * adding go through one MoneyFigures object, which is asked once, before the table is laid out,
 * whether the sheet is refused. A refused sheet yields no document, so runCycle previews nothing
 * and opens the filter again. The order of the entries of statements is part of this, as build
 * picks them by index.
 */
#include "reports/paideducationpaymentsreportprovider.h"

#include "data/moneyfigures.h"
#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "reports/reportspaideducationpaymentsfilter.h"
#include "reports/signaturetable.h"

#include <QTextTable>

namespace {

// The name joins the parts that are there, so a missing patronymic does not
// empty the cell.
const char *const receiptsStatement =
    "select per.num, concat_ws(' ', nullif(ph.surname, ''), nullif(ph.name, ''), nullif(ph.fname, '')) as ph_fio, "
    "s.name, s.start_t, s.end_t, lp.cost * pt.type, per.pay_date, u.fio as cassir, per.date_start, per.date_end, "
    "lp.name from paid_education_receipts per left join ph_person ph on ph.id = per.whom left join ph_person_learn "
    "phl on phl.id = per.whom left join learning_progs lp on lp.id = per.learning_program left join streams s on "
    "s.id = phl.stream left join users u on u.id = per.cassir left join pay_type pt on pt.id = per.pay_type where "
    "(:program < 0 or per.learning_program = :program) and :dat_start <= per.date_start and :dat_end   >= "
    "per.date_start order by per.date_end asc, lp.name, ph_fio";
// Its columns, in its order.
enum ReceiptColumn {
    // These are positions in the select list: a column added to the statement has to be added here
    // at the same place, or the later ones are read from the wrong column.
    ReceiptNumber,
    PersonName,
    // The stream is found through the person's learning row, not through the receipt; without such
    // a row the stream columns are NULL and the receipt is still listed.
    StreamName,
    StreamStart,
    StreamEnd,
    // The programme's cost times the pay type's factor, not a sum stored with the receipt: a cost
    // of 5000 and a type of -1 give -5000.
    Amount,
    PayDate,
    CashierName,
    // The range of the filter tests this date alone, both ends included: a service from 30 May to
    // 30 June is in the sheet of May and not in that of June.
    ServiceStart,
    ServiceEnd,
    ProgrammeName
};

QString date(const QDate &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy"));
}

const char *const unitStatement = "select name from org_info";
const char *const signersStatement = "select fio, position from users where rv_0 is not null order by rv_0 asc";

QString unitOfTheSheet()
{
    SafeSqlQuery query;
    if (query.safeExec(QString::fromUtf8(unitStatement)) && query.next())
        return query.value(0).toString();
    return QString();
}

// One receipt of the sheet, as read.
struct Receipt
{
    QString number; // empty for none
    QString person;
    QString stream;
    QDate streamStart;
    QDate streamEnd;
    QString program;
    QDate serviceStart;
    QDate serviceEnd;
    Money::Kopecks amount = 0;
    QDate paid;
    QString cashier;
};

QVector<Receipt> readReceipts(const QString &statement, const QVariantMap &bindings, MoneyFigures &figures)
{
    SafeSqlQuery query;
    MoneyFigures::asText(query);
    QVector<Receipt> receipts;
    if (!query.execute(statement, bindings))
        return receipts;
    while (query.next()) {
        // A NULL number and a 0 both read as 0 here. For these the amount column is not even read,
        // so its content cannot affect the figures' verdict; only a NULL prints as an empty cell.
        const QVariant number = query.value(ReceiptNumber);
        // A receipt without a number has taken no money.
        const Money::Kopecks amount = number.toInt() == 0 ? 0 : figures.read(query.value(Amount));
        // The values follow the fields of Receipt, not the columns of the statement; since several
        // neighbours are of one type, a swapped pair would compile and print under the wrong
        // heading.
        receipts.append({number.isNull() ? QString() : number.toString(), query.value(PersonName).toString(),
                         query.value(StreamName).toString(), query.value(StreamStart).toDate(),
                         query.value(StreamEnd).toDate(), query.value(ProgrammeName).toString(),
                         query.value(ServiceStart).toDate(), query.value(ServiceEnd).toDate(), amount,
                         query.value(PayDate).toDate(), query.value(CashierName).toString()});
    }
    return receipts;
}

// The receipts' table under its header, numbered in order.
void writeSheet(ExtendedTextCursor &cursor, const QVector<Receipt> &receipts, const QTextCharFormat &text)
{
    const QTextTableFormat format =
        ReportLayout::dataTableFormat({3.9, 5.2, 18.6, 13.4, 13.4, 10.8, 9.5, 10.4, 15.6}, 3, Qt::AlignRight);
    QTextTable *table = ReportLayout::insertTable(cursor, receipts.size() + 1, 9, format);
    const Qt::Alignment l = Qt::AlignLeft, c = Qt::AlignHCenter, r = Qt::AlignRight;
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Кв-ция"), QStringLiteral("Ф И О"),
                            QStringLiteral("Поток"), QStringLiteral("Образовательная услуга"),
                            QStringLiteral("Период оказания услуги"), QStringLiteral("Оплачено"),
                            QStringLiteral("Дата оплаты"), QStringLiteral("Кассир")},
                           text, {l, c, l, l, l, c, r, c, l});
    const QVector<Qt::Alignment> alignments{l, l, l, l, l, l, r, c | Qt::AlignVCenter, l};
    for (int i = 0; i < receipts.size(); ++i) {
        const Receipt &receipt = receipts.at(i);
        // Row 0 is the header, so the receipt at index 0 goes to row 1 with the number 1.
        ReportLayout::writeRow(table, i + 1,
                               {QString::number(i + 1), receipt.number, receipt.person,
                                receipt.stream + QStringLiteral(" | ") + date(receipt.streamStart)
                                    + QStringLiteral(" - ") + date(receipt.streamEnd),
                                receipt.program,
                                date(receipt.serviceStart) + QStringLiteral(" - ") + date(receipt.serviceEnd),
                                Money::format(receipt.amount), date(receipt.paid), receipt.cashier},
                               text, alignments);
    }
    // Out of the table, so that the totals are written behind it.
    cursor.movePosition(QTextCursor::End);
}

// The sheet's total beside the signatories.
void writeTotals(ExtendedTextCursor &cursor, Money::Kopecks total, const QString &signers, const QTextCharFormat &text)
{
    const Qt::Alignment l = Qt::AlignLeft;
    cursor.insertText(QStringLiteral("\n\n"), text);
    QTextTable *totals = ReportLayout::insertTable(cursor, 2, 3, ReportLayout::plainTableFormat({45, 10, 45}));
    ReportLayout::writeCell(totals, 0, 0, QStringLiteral("Всего по ведомости:"), text, l);
    // A table is nested in a cell by inserting it through a cursor that stands in that cell; the
    // signatures get column 2 the same way, with the narrow column 1 as the gap.
    QTextCursor paidCell = totals->cellAt(1, 0).firstCursorPosition();
    QTextTable *paid =
        ReportLayout::insertTable(paidCell, 3, 2, ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural));
    ReportLayout::writeCell(paid, 0, 0, QStringLiteral("Оплачено:   "), text, l);
    ReportLayout::writeCell(paid, 0, 1, Money::format(total) + QStringLiteral(" руб."), text, Qt::AlignRight);

    QTextCursor signatures = totals->cellAt(1, 2).firstCursorPosition();
    // signers is the text of the signers' statement, not a list of names.
    SignatureTable::insert(signatures, signers, text, l);
}

} // namespace

void PaidEducationPaymentsReportProvider::handle()
{
    runCycle<ReportsPaidEducationPaymentsFilter>(
        QStringLiteral("Расчетная ведомость (образовательные услуги)"),
        [](const ReportsPaidEducationPaymentsFilter &filter) {
            const QPair<QDate, QDate> range = filter.getLearningStart();
            return Inputs{range.first, range.second, filter.getProgram()};
        },
        &build, ReportLayout::page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
}

std::unique_ptr<QTextDocument> PaidEducationPaymentsReportProvider::build(const Inputs &inputs)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat text = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, text, unitOfTheSheet(),
                                 {{QStringLiteral("\nРАСЧЕТНАЯ ВЕДОМОСТЬ"), QFont::Bold},
                                  {QStringLiteral("\n(образовательные услуги)"), QFont::Normal}});
    cursor.insertText(QStringLiteral("\n\n\n\n"), text);

    const QVector<QPair<QString, QVariantMap>> all = statements(inputs);
    MoneyFigures figures;
    // Index 1 is the receipts' statement and index 2 below the signatories'; the unit's, at index
    // 0, is run by unitOfTheSheet.
    const QVector<Receipt> receipts = readReceipts(all.at(1).first, all.at(1).second, figures);
    Money::Kopecks total = 0;
    for (const Receipt &receipt : receipts)
        figures.add(total, receipt.amount);
    if (figures.refused(QStringLiteral("Расчетная ведомость (образовательные услуги)")))
        return nullptr;
    writeSheet(cursor, receipts, text);
    writeTotals(cursor, total, all.at(2).first, text);
    return document;
}

QVector<QPair<QString, QVariantMap>> PaidEducationPaymentsReportProvider::statements(const Inputs &inputs)
{
    // A program of -1 is bound as it is: the statement's own test of a negative value lets every
    // programme through.
    return {{QString::fromUtf8(unitStatement), {}},
            {QString::fromUtf8(receiptsStatement),
             {{QStringLiteral(":program"), inputs.program},
              {QStringLiteral(":dat_start"), inputs.start},
              {QStringLiteral(":dat_end"), inputs.end}}},
            {QString::fromUtf8(signersStatement), {}}};
}
