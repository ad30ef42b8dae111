/*
 * Builds the sheet in three stages: one statement picks the persons, four more read the stays,
 * payers, payments and names of the whole list at once, and each person then becomes a row of
 * texts while the sums grow. The persons' ids, in the order of the first statement, carry that
 * order through to the rows, as the hash of persons has none. The sums are complete only after the
 * last row, so the total row and the summary are written after the loop. One MoneyFigures goes
 * through all reading and adding and is asked once, before the main table is laid out, whether the
 * sheet must be refused.
 */
#include "reports/paymentsreportprovider.h"

#include "data/moneyfigures.h"
#include "data/resultrows.h"
#include "data/safesqlquery.h"
#include "documents/documenttext.h"
#include "documents/extendedtextcursor.h"
#include "documents/reportlayout.h"
#include "finance/paymentsign.h"
#include "login/accessmanager.h"
#include "reports/personname.h"
#include "reports/reportspaymentfilter.h"
#include "reports/signaturetable.h"

#include <QHash>
#include <QMap>
#include <QTextTable>

namespace {

// "distinct on (whom)" keeps the first row of each person in the inner order, the one with the
// latest dat_out, and only that row is tested against the period. With stays ending on 10 March
// and 5 April, a sheet for March leaves the person out. The "%1" takes the optional stream
// condition.
const char *const latestStays =
    "WITH latest_entries AS (\n    SELECT DISTINCT ON (whom) id from accommodation order by whom, dat_out desc\n)\n"
    "select accommodation.id, ph_person_learn.stream, accommodation.whom from accommodation\n"
    "  left join ph_person_learn on ph_person_learn.id=accommodation.whom\n"
    "  left join ph_person on ph_person.id=accommodation.whom\n"
    "  where accommodation.id in (select id from latest_entries) and (dat_out >= :dat_s and dat_out <= :dat_e)%1 "
    "and ph_person.name is not null\n"
    "  order by ph_person.surname, ph_person.name, ph_person.fname, accommodation.whom\n";
// The columns of each statement, in its order.
enum SelectedColumn { SelectedStay, SelectedStream, SelectedPerson };

// The per-person statements, each run once for the whole list (":ids").
const char *const staysOfPersons =
    "select a.whom, rm.num, a.dat_in, a.dat_out, rt.cost, rt.cost_hour, a.summ from accommodation a "
    "join rooms rm on rm.id = a.room join rates rt on rt.id = a.rate join checkout_formulas f on f.id = rt.formula "
    "where a.whom = any(cast(:ids as integer[])) order by a.whom, a.dat_in, a.id";
enum StayColumn { StayPerson, StayRoom, StayIn, StayOut, StayCost, StayHourCost, StaySum };
// The payer comes from the person's workplace: the integer division drops the last two digits of
// its code and lpad restores four, so 1234 gives "1200" and 0345 gives "0300", the code of the
// parent organisation. The date conditions compare with today, not with the sheet's period, and
// drop persons whose parent has no pay type in force.
const char *const payersOfPersons =
    "with parent_codes as( select orgs.id, lpad(((orgs.code::integer / 100) * 100)::text, 4, '0') as code from orgs "
    ") select ph_person_work.id, orgs.name from ph_person_work left join parent_codes on parent_codes.id = "
    "ph_person_work.work join orgs              on orgs.code = parent_codes.code left join pay_type     on "
    "pay_type.payer = orgs.id where ph_person_work.id = any(cast(:ids as integer[])) and current_date >= "
    "pay_type.date_start and current_date <= pay_type.date_end";
enum PayerColumn { PayerPerson, PayerName };
// pay_type is joined twice: pt1 is the payment's own type, pt2 the one in payments.payer, which
// leads to the paying organisation. Left joins keep a payment that has no payer; its org then
// stays empty, and personRow tells contract payments from others by that.
const char *const paymentsOfPersons =
    "select payments.summ, payments.pay_date, pt1.name, pt1.id, pt1.type, orgs.name as org, payments.whom from "
    "payments left join pay_type pt1 on pt1.id=payments.pay_type left join pay_type pt2 on pt2.id=payments.payer "
    "left join orgs on orgs.id=pt2.payer left join users on users.id=payments.cassir where payments.whom = "
    "any(cast(:ids as integer[]))\norder by payments.whom, payments.id asc";
enum PaymentColumn {
    PaymentSum,
    PaymentDate,
    PaymentTypeName,
    PaymentTypeId,
    PaymentTypeKind,
    PaymentOrg,
    PaymentPerson
};
// Needs no order: the rows are put into the hash by id, and the sheet's order comes from the list
// of ids.
const char *const namesOfPersons =
    "select id, bill_num, surname, name, fname from ph_person where id = any(cast(:ids as integer[]))";
enum NameColumn { NamePerson, NameBill, NameSurname, NameName, NameSecondName };
const char *const streamOfSheet = "select name, start_t, end_t from streams where id=:id";
enum StreamColumn { StreamName, StreamStart, StreamEnd };

// One payment of the sheet: counted is its stored sum with its pay type's sign, as it is
// printed and summed (a refund is money out).
struct Payment
{
    QDate payDate;
    QString payType;
    // Empty for a payment without a paying organisation, which counts among the other payments.
    QString org;
    Money::Kopecks counted = 0;
};

struct Person
{
    // Grow together, one entry per stay, so that the lines of the three cells stand level when
    // joined by line breaks.
    QStringList rooms, periods, tariffs;
    // The sum over all the person's stays, not just the latest one that put the person on the
    // sheet.
    Money::Kopecks charge = 0;
    // The payer found through the workplace; printed only when the person has no payments, as each
    // payment brings its own.
    QString payer;
    QVector<Payment> payments;
    // The sum of the counted amounts, so a refund lowers it.
    Money::Kopecks paid = 0;
    QString bill;
    QString name;
};

// An invalid moment gives an empty text, so its side of the period stays blank.
QString moment(const QDateTime &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// For the summary only; the main table prints its amounts without the unit.
QString roubles(Money::Kopecks amount)
{
    return Money::format(amount) + QStringLiteral(" руб.");
}

// Writes the chosen stream's name and dates above the table and moves the caller's cursor past
// them.
void writeStreamLine(QTextCursor &cursor, SafeSqlQuery &query, int stream)
{
    if (stream < 1)
        return;
    // The line is an extra: when the stream can't be read it is left out and the sheet goes on.
    if (!query.execute(QString::fromUtf8(streamOfSheet), {{QStringLiteral(":id"), stream}}) || !query.next())
        return;
    const QString date = QStringLiteral("dd.MM.yyyy");
    QTextCharFormat format = ReportLayout::textFormat();
    format.setFontWeight(QFont::Bold);
    // insertAligned belongs to ExtendedTextCursor and the caller's cursor is passed as a plain
    // QTextCursor, so a second cursor on the same document writes from the same place and hands
    // its position back at the end.
    ExtendedTextCursor writer(cursor.document());
    writer.setPosition(cursor.position());
    writer.insertAligned(query.value(StreamName).toString() + QStringLiteral(" (")
                             + query.value(StreamStart).toDate().toString(date) + QStringLiteral(" - ")
                             + query.value(StreamEnd).toDate().toString(date) + QStringLiteral(")\n"),
                         format, Qt::AlignLeft);
    cursor.setPosition(writer.position());
}

// The persons' latest stays that check out in the period, of the stream when one is chosen.
QPair<QString, QVariantMap> selection(const PaymentsReportProvider::Inputs &inputs)
{
    const bool byStream = inputs.stream >= 1;
    // Both bounds are moments. The end is set to 23:59 because a bare date would mean midnight and
    // lose a stay that checked out at noon on the last day.
    QVariantMap values{{QStringLiteral(":dat_s"), QDateTime(inputs.start, QTime(0, 0))},
                       {QStringLiteral(":dat_e"), QDateTime(inputs.end, QTime(23, 59))}};
    // The value is bound only when its condition is in the text, so placeholders and values match
    // in both cases.
    if (byStream)
        values.insert(QStringLiteral(":str"), inputs.stream);
    const QString condition = byStream ? QStringLiteral(" and ph_person_learn.stream=:str") : QString();
    return {QString::fromUtf8(latestStays).arg(condition), values};
}

// Returns each person once, in the order of the statement. A failed statement gives an empty list,
// as does a period without checkouts.
QVector<int> selectPersons(SafeSqlQuery &query, const PaymentsReportProvider::Inputs &inputs)
{
    QVector<int> persons;
    const QPair<QString, QVariantMap> statement = selection(inputs);
    if (!query.execute(statement.first, statement.second))
        return persons;
    // The join with the learners can give a person several rows; the first that passes the
    // category test sets the place in the list.
    QSet<int> taken;
    while (query.next()) {
        // A person without a learner's row has a null stream, which reads as 0 and makes a guest.
        // Category 3 meets neither condition below and lets both kinds through.
        const bool learner = query.value(SelectedStream).toInt() != 0;
        if ((inputs.category == 1 && !learner) || (inputs.category == 2 && learner))
            continue;
        const int id = query.value(SelectedPerson).toInt();
        if (!taken.contains(id)) {
            taken.insert(id);
            persons.append(id);
        }
    }
    return persons;
}

// Writes the ids as a PostgreSQL array literal, such as "{3,7}", so that one bound text carries a
// list of any length into "any(cast(:ids as integer[]))".
QString idArray(const QVector<int> &ids)
{
    QStringList texts;
    texts.reserve(ids.size());
    for (const int id : ids)
        texts.append(QString::number(id));
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Reads every kind of a person's rows once for the whole list, keeping each
// person's rows in their order; the pay types of all payments read are entered
// in the list whether their person is printed or not. The reads take whole
// results: a year's sheet reads tens of thousands of rows.
QHash<int, Person> readPersons(const QVector<int> &ids, QMap<int, QString> &payTypes, MoneyFigures &figures)
{
    QHash<int, Person> persons;
    // Every person gets an entry first, so one without stays, payers or payments is still there
    // with zero sums and empty lists.
    for (const int id : ids)
        persons.insert(id, Person());
    // Without persons the four statements need not run.
    if (ids.isEmpty())
        return persons;
    const QVariantMap values{{QStringLiteral(":ids"), idArray(ids)}};

    ResultRows stays;
    stays.exec(QString::fromUtf8(staysOfPersons), values);
    for (int row = 0; row < stays.size(); ++row) {
        Person &person = persons[stays.toInt(row, StayPerson)];
        person.rooms.append(stays.toString(row, StayRoom));
        person.periods.append(moment(stays.toDateTime(row, StayIn)) + QStringLiteral(" - ")
                              + moment(stays.toDateTime(row, StayOut)));
        // Prints the two rates of the stay as cost/cost_hour.
        person.tariffs.append(Money::format(figures.read(stays.toString(row, StayCost))) + QLatin1Char('/')
                              + Money::format(figures.read(stays.toString(row, StayHourCost))));
        figures.add(person.charge, figures.read(stays.toString(row, StaySum)));
    }
    ResultRows payers;
    payers.exec(QString::fromUtf8(payersOfPersons), values);
    // A person can have several payer rows, one per matching pay type; the first one read is kept.
    QSet<int> named;
    for (int row = 0; row < payers.size(); ++row) {
        const int id = payers.toInt(row, PayerPerson);
        if (!named.contains(id)) {
            named.insert(id);
            persons[id].payer = payers.toString(row, PayerName);
        }
    }
    ResultRows payments;
    payments.exec(QString::fromUtf8(paymentsOfPersons), values);
    for (int row = 0; row < payments.size(); ++row) {
        Person &person = persons[payments.toInt(row, PaymentPerson)];
        const Money::Kopecks summ = figures.read(payments.toString(row, PaymentSum));
        const int kind = payments.toInt(row, PaymentTypeKind);
        // The sign is applied here once; the row, the person's paid sum and the sheet's sums all
        // use counted and must not apply it again.
        const Payment payment{payments.toDate(row, PaymentDate), payments.toString(row, PaymentTypeName),
                              payments.toString(row, PaymentOrg), PaymentSign::counted(summ, kind)};
        person.payments.append(payment);
        figures.add(person.paid, payment.counted);
        // The map is keyed by id, which gives the summary its order. A payment of kind 0 adds no
        // line there but is still counted in the person's paid sum.
        const int payType = payments.toInt(row, PaymentTypeId);
        if (kind != 0 && !payTypes.contains(payType))
            payTypes.insert(payType, payment.payType);
    }
    ResultRows names;
    names.exec(QString::fromUtf8(namesOfPersons), values);
    for (int row = 0; row < names.size(); ++row) {
        Person &person = persons[names.toInt(row, NamePerson)];
        person.bill = DocumentText::padded(names.toString(row, NameBill).toLongLong(), 4);
        person.name = personName(names.toString(row, NameSurname), names.toString(row, NameName),
                                 names.toString(row, NameSecondName));
    }
    return persons;
}

// Totals over the printed persons only, filled by personRow. The share outside the contracts is
// not stored: the summary gets it by subtracting the contract sums from the whole.
struct Sums
{
    Money::Kopecks charge = 0;
    Money::Kopecks paid = 0;
    Money::Kopecks contractCharge = 0;
    Money::Kopecks contractPaid = 0;
    // Keyed by the printed name of the pay type, the same text the summary looks the sum up by.
    QMap<QString, Money::Kopecks> paidByPayType;

    Money::Kopecks remainder() const { return charge - paid; }
};

// Gives the twelve texts of a row in the order of the table's columns and adds the person to the
// sums, so it must run exactly once for each printed person.
QStringList personRow(int number, const Person &person, Sums &sums, MoneyFigures &figures)
{
    QStringList payers, amounts, dates, types;
    bool underContract = false;
    for (const Payment &payment : person.payments) {
        payers.append(payment.org);
        amounts.append(Money::format(payment.counted));
        dates.append(payment.payDate.toString(QStringLiteral("dd.MM.yyyy")));
        types.append(payment.payType);
        figures.add(sums.paidByPayType[payment.payType], payment.counted);
        // A single payment with an organisation puts the person under contract, while only such
        // payments enter contractPaid.
        if (!payment.org.isEmpty()) {
            figures.add(sums.contractPaid, payment.counted);
            underContract = true;
        }
    }
    // Without payments the row still shows a payer, the one found through the workplace, and a
    // zero amount; that payer alone then decides whether the charge counts as contract.
    if (person.payments.isEmpty()) {
        payers.append(person.payer);
        amounts.append(Money::format(0));
        underContract = !person.payer.isEmpty();
    }
    // The whole charge goes to the contract side, never a part of it. For a charge of 5000 with
    // 3000 paid by an organisation and 2000 by the person, the contract column shows 5000, 3000
    // and 2000, the other column 0, 2000 and -2000; together they give the whole remainder of 0.
    if (underContract)
        figures.add(sums.contractCharge, person.charge);
    figures.add(sums.charge, person.charge);
    figures.add(sums.paid, person.paid);

    const QString br(QLatin1Char('\n'));
    // Payers, amounts, dates and types each hold one line per payment, in the same order, so a
    // payment reads across the row.
    return {QString::number(number),    person.bill,           person.name,
            payers.join(br),            person.rooms.join(br), person.periods.join(br),
            person.tariffs.join(br),    Money::format(person.charge), amounts.join(br),
            Money::format(person.charge - person.paid), dates.join(br), types.join(br)};
}

// Row 1 of the summary holds the nested tables under the headings of row 0. Natural width keeps
// the inner table as wide as its content.
QTextTable *insertNested(QTextTable *outer, int column, int rows, int columns)
{
    QTextCursor cursor = outer->cellAt(1, column).firstCursorPosition();
    return ReportLayout::insertTable(cursor, rows, columns,
                                     ReportLayout::plainTableFormat({}, ReportLayout::Width::Natural));
}

// Writes downwards from row 0, so the table must have at least as many rows as there are amounts.
void writeAmounts(QTextTable *table, int column, const QVector<Money::Kopecks> &amounts,
                  const QTextCharFormat &format)
{
    for (int row = 0; row < amounts.size(); ++row)
        ReportLayout::writeCell(table, row, column, roubles(amounts.at(row)), format, Qt::AlignRight);
}

void writeSummary(QTextCursor &cursor, const Sums &sums, const QMap<int, QString> &payTypes)
{
    // Column 3 has no heading and no content: it is a gap between the sums and the pay types.
    QTextTable *summary =
        ReportLayout::insertTable(cursor, 2, 6, ReportLayout::plainTableFormat({20, 9, 9, 5, 17, 40}));

    QTextCharFormat text = ReportLayout::textFormat();
    text.setFontWeight(QFont::Bold);
    const Qt::Alignment left = Qt::AlignLeft;
    ReportLayout::writeRow(summary, 0,
                           {QStringLiteral("Всего по ведомости, в т.ч."), QStringLiteral("по контракту"),
                            QStringLiteral("иные платежи"), QString(), QStringLiteral("Способ оплаты"), QString()},
                           text, {left, left, left, left, left, left});
    text.setFontWeight(QFont::Normal);

    QTextTable *whole = insertNested(summary, 0, 3, 2);
    const QStringList labels{QStringLiteral("Начислено:   "), QStringLiteral("Оплачено:   "),
                             QStringLiteral("Остаток:   ")};
    for (int row = 0; row < labels.size(); ++row)
        ReportLayout::writeCell(whole, row, 0, labels.at(row), text, Qt::AlignLeft);
    // The amounts follow the order of the labels: charged, paid, remainder. The two tables beside
    // it have no labels of their own and rely on the same order.
    writeAmounts(whole, 1, {sums.charge, sums.paid, sums.remainder()}, text);
    writeAmounts(insertNested(summary, 1, 3, 1), 0,
                 {sums.contractCharge, sums.contractPaid, sums.contractCharge - sums.contractPaid}, text);
    // The other payments are the whole less the contract part; the third amount is the whole
    // remainder less the contract's remainder, with the brackets opened.
    writeAmounts(insertNested(summary, 2, 3, 1), 0,
                 {sums.charge - sums.contractCharge, sums.paid - sums.contractPaid,
                  sums.remainder() - sums.contractCharge + sums.contractPaid},
                 text);

    // A table can't have zero rows, so without pay types the cell stays empty.
    if (!payTypes.isEmpty()) {
        QTextTable *types = insertNested(summary, 4, payTypes.size(), 2);
        int row = 0;
        for (auto it = payTypes.cbegin(); it != payTypes.cend(); ++it, ++row) {
            ReportLayout::writeCell(types, row, 0, it.value() + QStringLiteral(":\t"), text, Qt::AlignLeft);
            // The list also holds pay types met only on persons left out of the sheet; value()
            // gives 0 for those, so their line prints a zero amount.
            ReportLayout::writeCell(types, row, 1, roubles(sums.paidByPayType.value(it.value())), text,
                                    Qt::AlignRight);
        }
    }

    QTextCursor signatures = summary->cellAt(1, 5).firstCursorPosition();
    SignatureTable::insert(signatures,
                           QStringLiteral("select fio, position from users where rv is not null order by rv asc"),
                           text, Qt::Alignment());
}

} // namespace

void PaymentsReportProvider::handle()
{
    // Tested before the filter opens, so a user without the right sees no window at all.
    if (!AccessManager::instance()->canWrite(QStringLiteral("payments_report")))
        return;
    runCycle<ReportsPaymentFilter>(
        QStringLiteral("Расчетная ведомость"),
        [](const ReportsPaymentFilter &filter) {
            // The first filter result is the stream's id; when there is none, -1 stands for all
            // streams.
            const QPair<QDate, QDate> period = filter.getPeriod();
            return Inputs{period.first, period.second, filter.filterResults().value(0, -1), filter.isOnlyDolg(),
                          filter.getSelType()};
        },
        &build, ReportLayout::page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
}

std::unique_ptr<QTextDocument> PaymentsReportProvider::build(const Inputs &inputs)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat text = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, text, ReportLayout::unitName(),
                                 {{QStringLiteral("РАСЧЕТНАЯ ВЕДОМОСТЬ"), QFont::Bold}});
    cursor.insertText(QStringLiteral("\n\n"), text);
    // The rest in one edit block: outside one, Qt rescans the frames of the
    // whole document, its long table included, after every cell of the summary.
    cursor.beginEditBlock();

    // Every statement of the sheet runs on the one query.
    SafeSqlQuery query;
    // Goes first because the text is written where the cursor stands, above the table.
    writeStreamLine(cursor, query, inputs.stream);
    const QVector<int> ids = selectPersons(query, inputs);
    QMap<int, QString> payTypes;
    MoneyFigures figures;
    const QHash<int, Person> persons = readPersons(ids, payTypes, figures);

    Sums sums;
    QVector<QStringList> rows;
    for (const int id : ids) {
        const Person &person = persons[id];
        // A remainder of zero or less, an overpayment included, is no debt. The person is skipped
        // before personRow, so the totals cover only the printed rows and the numbers run without
        // gaps.
        if (inputs.debtorsOnly && person.charge - person.paid <= 0)
            continue;
        rows.append(personRow(rows.size() + 1, person, sums, figures));
    }
    // Asked only now because adding up the sums goes through figures as well as reading does. The
    // null result means no document.
    if (figures.refused(QStringLiteral("Расчетная ведомость")))
        return nullptr;

    const QTextTableFormat format = ReportLayout::dataTableFormat(
        {2.5, 3.5, 13.1, 17.0, 3.7, 18.5, 7.7, 6.2, 6.2, 6.2, 6.5, 9.0}, 3, Qt::AlignRight);
    // Two rows more than persons: the heading and the total. With 3 persons the table has 5 rows:
    // heading 0, persons 1 to 3, total 4.
    QTextTable *table = ReportLayout::insertTable(cursor, rows.size() + 2, 12, format);
    const Qt::Alignment l = Qt::AlignLeft, c = Qt::AlignHCenter, r = Qt::AlignRight;
    const QVector<Qt::Alignment> alignments{c, c, l, l, c, l, l, r, r, r, c, l};
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Счет"), QStringLiteral("Ф И О"),
                            QStringLiteral("Плательщик"), QStringLiteral("Номер"),
                            QStringLiteral("Период проживания"), QStringLiteral("Тариф"),
                            QStringLiteral("Начислено"), QStringLiteral("Оплачено"), QStringLiteral("Остаток"),
                            QStringLiteral("Дата оплаты"), QStringLiteral("Способ оплаты / Контракт")},
                           text, alignments);
    QVector<ReportLayout::TextRow> lines;
    lines.reserve(rows.size());
    for (const QStringList &row : qAsConst(rows))
        lines.append({row, alignments, {}});
    ReportLayout::writeRows(table, 1, lines, text);
    const int last = rows.size() + 1;
    // The seven cells before the charge become one for the label, and the two after the remainder
    // become one blank cell. The four texts written next fit only the merged row.
    table->mergeCells(last, 0, 1, 7);
    table->mergeCells(last, 10, 1, 2);
    ReportLayout::writeRow(table, last,
                           {QStringLiteral("ИТОГО:"), Money::format(sums.charge), Money::format(sums.paid),
                            Money::format(sums.remainder())},
                           text, {l, r, r, r});

    // Leaves the table, so that the summary is placed below it and not in one of its cells.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"), text);
    writeSummary(cursor, sums, payTypes);
    cursor.endEditBlock();
    return document;
}

QVector<QPair<QString, QVariantMap>> PaymentsReportProvider::statements(const Inputs &inputs)
{
    // Uses the same selection() and texts as build(), so what is measured is what the sheet runs.
    return {selection(inputs),
            {QString::fromUtf8(staysOfPersons), {}},
            {QString::fromUtf8(payersOfPersons), {}},
            {QString::fromUtf8(paymentsOfPersons), {}},
            {QString::fromUtf8(namesOfPersons), {}}};
}
