#include "reports/payerpaymentsreportprovider.h"

#include "data/money.h"
#include "data/safesqlquery.h"
#include "documents/extendedtextcursor.h"
#include "reports/reportlayout.h"
#include "reports/reportspayerpaymentsfilter.h"

#include <QHash>
#include <QTextTable>

namespace {

const char *const contractPayments =
    "select whom, p.summ, p.pay_date, pt.name, p.payer, o.name from payments p join pay_type pt on pt.id = "
    "p.pay_type join pay_type pr on pr.id = p.payer join orgs o on o.id = pr.payer%1 order by p.payer asc, pt.name "
    "desc, p.id";

// The stays of every listed person in one statement. The name joins the parts
// that are there, so a missing patronymic does not drop the person.
const char *const staysOfPersons =
    "select a.whom, ph.bill_num, concat_ws(' ', nullif(ph.surname, ''), nullif(ph.name, ''), nullif(ph.fname, "
    "'')) as fio, rm.num, a.dat_in, a.dat_out, r.cost, r.cost_hour, a.summ from accommodation a join ph_person ph "
    "on ph.id = whom join rates r on r.id = a.rate join rooms rm on rm.id = a.room where ph.id = any(cast(:ids as "
    "integer[])) and a.dat_out >= :start and a.dat_out <= :end order by a.whom, a.dat_in, a.id";

struct Payment
{
    Money::Kopecks summ = 0;
    QDate payDate;
    QString payType;
    int contract = 0;
    QString payer;
};

struct Person
{
    QVector<Payment> payments;
    QStringList rooms, periods, tariffs;
    Money::Kopecks accrued = 0;
    QString bill;
    QString name;
    bool hasStays = false;
};

QString moment(const QDateTime &value)
{
    return value.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

QString idArray(const QVector<int> &ids)
{
    QStringList texts;
    for (const int id : ids)
        texts.append(QString::number(id));
    return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// A row of the sheet: a person, a group's name, a subtotal or the total.
struct Row
{
    enum Kind { PersonRow, Group, Subtotal, Total } kind;
    QStringList cells;
};

Row sumRow(Row::Kind kind, Money::Kopecks accrued, Money::Kopecks paid)
{
    return {kind, {kind == Row::Total ? QStringLiteral("ИТОГО:") : QString(), Money::format(accrued),
                   Money::format(paid), Money::format(accrued - paid)}};
}

} // namespace

void PayerPaymentsReportProvider::handle()
{
    runCycle<ReportsPayerPaymentsFilter>(
        [](const ReportsPayerPaymentsFilter &filter) {
            const QPair<QDate, QDate> period = filter.getPeriod();
            return Inputs{period.first, period.second, filter.getPayer()};
        },
        &build, ReportLayout::page(QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
}

std::unique_ptr<QTextDocument> PayerPaymentsReportProvider::build(const Inputs &inputs)
{
    auto document = ReportLayout::newDocument();
    ExtendedTextCursor cursor(document.get());
    const QTextCharFormat text = ReportLayout::textFormat();
    ReportLayout::insertPageHead(cursor, text, ReportLayout::unitName(),
                                 {{QStringLiteral("РАСЧЕТНАЯ ВЕДОМОСТЬ"), QFont::Bold},
                                  {QStringLiteral("\n(контракт)"), QFont::Normal}});
    cursor.insertText(QStringLiteral("\n\n"));

    SafeSqlQuery query;
    QVector<int> ids;
    QHash<int, Person> persons;
    const bool oneContract = inputs.contract >= 0;
    query.prepare(QString::fromUtf8(contractPayments)
                      .arg(oneContract ? QStringLiteral(" where p.payer = :payer") : QString()));
    if (oneContract)
        query.bindValue(QStringLiteral(":payer"), inputs.contract);
    if (query.safeExec()) {
        while (query.next()) {
            const int contract = query.value(4).toInt();
            if (contract == 0)
                continue;
            const int id = query.value(0).toInt();
            if (!persons.contains(id))
                ids.append(id);
            persons[id].payments.append({Money::fromValue(query.value(1)), query.value(2).toDate(),
                                         query.value(3).toString(), contract, query.value(5).toString()});
        }
    }

    if (!ids.isEmpty()) {
        query.prepare(QString::fromUtf8(staysOfPersons));
        query.bindValue(QStringLiteral(":ids"), idArray(ids));
        query.bindValue(QStringLiteral(":start"), QDateTime(inputs.start, QTime(0, 0)));
        query.bindValue(QStringLiteral(":end"), QDateTime(inputs.end, QTime(23, 59)));
        if (query.safeExec()) {
            while (query.next()) {
                Person &person = persons[query.value(0).toInt()];
                person.hasStays = true;
                person.accrued += Money::fromValue(query.value(8));
                person.name = query.value(2).toString();
                person.bill = query.value(1).toString();
                person.rooms.append(query.value(3).toString());
                person.periods.append(moment(query.value(4).toDateTime()) + QStringLiteral(" - ")
                                      + moment(query.value(5).toDateTime()));
                person.tariffs.append(Money::format(Money::fromValue(query.value(6))) + QLatin1Char('/')
                                      + Money::format(Money::fromValue(query.value(7))));
            }
        }
    }

    QVector<Row> rows;
    int number = 1;
    int contract = -1;
    Money::Kopecks groupAccrued = 0, groupPaid = 0, totalAccrued = 0, totalPaid = 0;
    const QString br(QLatin1Char('\n'));
    for (const int id : qAsConst(ids)) {
        const Person &person = persons[id];
        if (!person.hasStays)
            continue;
        const Payment &first = person.payments.constFirst();
        if (first.contract != contract) {
            if (!rows.isEmpty()) {
                rows.append(sumRow(Row::Subtotal, groupAccrued, groupPaid));
                groupAccrued = groupPaid = 0;
            }
            rows.append({Row::Group, {first.payer}});
            contract = first.contract;
        }
        QStringList amounts, dates, types;
        Money::Kopecks paid = 0;
        for (const Payment &payment : person.payments) {
            amounts.append(Money::format(payment.summ));
            dates.append(payment.payDate.toString(QStringLiteral("dd.MM.yyyy")));
            types.append(payment.payType);
            paid += payment.summ;
        }
        rows.append({Row::PersonRow,
                     {QString::number(number), person.bill, person.name, person.rooms.join(br),
                      person.periods.join(br), person.tariffs.join(br), Money::format(person.accrued),
                      amounts.join(br), Money::format(person.accrued - paid), dates.join(br), types.join(br)}});
        groupAccrued += person.accrued;
        totalAccrued += person.accrued;
        groupPaid += paid;
        totalPaid += paid;
        ++number;
    }
    rows.append(sumRow(Row::Subtotal, groupAccrued, groupPaid));
    rows.append(sumRow(Row::Total, totalAccrued, totalPaid));

    const QTextTableFormat format = ReportLayout::dataTableFormat(
        {2.6, 3.6, 19.7, 3.6, 19.9, 8.9, 6.5, 6.5, 6.5, 6.3, 15.1}, 3, Qt::AlignRight);
    QVector<ReportLayout::Span> spans;
    for (int i = 0; i < rows.size(); ++i) {
        const int at = i + 1;
        if (rows.at(i).kind == Row::Group) {
            spans.append({at, 0, 1, 11});
        } else if (rows.at(i).kind != Row::PersonRow) {
            spans.append({at, 0, 1, 6});
            spans.append({at, 9, 1, 2});
        }
    }
    QTextTable *table = ReportLayout::insertTable(cursor, rows.size() + 1, 11, format, spans);
    const Qt::Alignment l = Qt::AlignLeft, c = Qt::AlignHCenter, r = Qt::AlignRight;
    ReportLayout::writeRow(table, 0,
                           {QStringLiteral("№ п/п"), QStringLiteral("Счет"), QStringLiteral("Ф И О"),
                            QStringLiteral("Номер"), QStringLiteral("Период проживания"), QStringLiteral("Тариф"),
                            QStringLiteral("Начислено"), QStringLiteral("Оплачено"), QStringLiteral("Остаток"),
                            QStringLiteral("Дата оплаты"), QStringLiteral("Способ оплаты")},
                           text, {c, c, l, c, c, r, r, r, r, c, l});
    const QVector<Qt::Alignment> personAlignments{c, c, l, c, c, c, r, r, r, c, l};
    // One edit block: the cursors of the cells then skip laying out their lines.
    cursor.beginEditBlock();
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        const int at = i + 1;
        switch (row.kind) {
        case Row::PersonRow:
            ReportLayout::writeRow(table, at, row.cells, text, personAlignments);
            break;
        case Row::Group:
            ReportLayout::writeRow(table, at, row.cells, text, {l});
            break;
        case Row::Subtotal:
        case Row::Total:
            ReportLayout::writeRow(table, at, row.cells, text, {l, r, r, r});
            break;
        }
    }
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n\n"), text);
    return document;
}

QVector<QPair<QString, QVariantMap>> PayerPaymentsReportProvider::statements(const Inputs &inputs)
{
    return {{QString::fromUtf8(contractPayments).arg(QString()), {}},
            {QString::fromUtf8(staysOfPersons),
             {{QStringLiteral(":start"), QDateTime(inputs.start, QTime(0, 0))},
              {QStringLiteral(":end"), QDateTime(inputs.end, QTime(23, 59))}}}};
}
