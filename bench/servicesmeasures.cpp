// The card's person services: a receipt of each kind printed from its panel,
// its lines gathered and laid out up to the preview seam, and the three service
// panels filled for a person.

#include "measure.h"
#include "sample.h"

#include "finance/receipts.h"
#include "platform/printpreview.h"
#include "services/personextraserviceswidget.h"
#include "services/personpaideducationwidget.h"
#include "services/transportserviceswidget.h"

#include <QSqlQuery>
#include <QStandardItemModel>

#include <functional>
#include <memory>

namespace {

using Bench::Sample;

// Receipt rows of each kind, as a panel's table hands them to "Кв-ция": the id in column 0.
struct Rows
{
    QStandardItemModel extra;
    QStandardItemModel education;
    QStandardItemModel transport;

    static Rows &get()
    {
        static Rows rows;
        return rows;
    }

    static void read(QStandardItemModel &model, const QString &statement)
    {
        QSqlQuery query;
        query.exec(statement);
        while (query.next())
            model.appendRow(new QStandardItem(query.value(0).toString()));
    }

    bool load()
    {
        if (extra.rowCount() > 0)
            return true;
        // Numbers shared by two rows, of which the printout keeps the person's own.
        read(extra, QStringLiteral("select min(id) from receipts where num > 0 group by num having count(*) > 1 "
                                   "order by 1 limit 15 offset 1000"));
        read(education, QStringLiteral("select id from paid_education_receipts where num > 0 order by id "
                                       "limit 15 offset 1000"));
        read(transport, QStringLiteral("select id from transport_services_receipts where number > 0 order by id "
                                       "limit 15 offset 1000"));
        // The preview seam takes the finished document and shows nothing.
        PrintPreview::setRunner([](const PrintPreview::Preview &) {});
        return extra.rowCount() > 0 && education.rowCount() > 0 && transport.rowCount() > 0;
    }
};

QModelIndex rowOf(const QStandardItemModel &model, int run)
{
    return model.index(run % model.rowCount(), 0);
}

QString idOf(const QStandardItemModel &model, int run)
{
    return rowOf(model, run).data().toString();
}

// The panels live as long as the measures that use them, as on a card.
struct Panels
{
    std::unique_ptr<PersonExtraServicesWidget> extra;
    std::unique_ptr<PersonPaidEducationWidget> education;
    std::unique_ptr<TransportServicesWidget> transport;

    bool build()
    {
        if (!Bench::loadSample() || !Rows::get().load())
            return false;
        extra = std::make_unique<PersonExtraServicesWidget>();
        education = std::make_unique<PersonPaidEducationWidget>();
        transport = std::make_unique<TransportServicesWidget>();
        return true;
    }

    void release()
    {
        extra.reset();
        education.reset();
        transport.reset();
    }
};

Panels panels;

// The papers of the lines on the paper of the row ":id" of a kind (`p`).
const QString onePaper = QStringLiteral(
    "receipt_papers h join receipt_papers p on p.kind = h.kind and p.num = h.num and p.person = h.person "
    "and p.year = h.year and h.kind = '%1' and h.line = :id");

// A receipt printed from a panel's row; the server's side gathers the same lines.
Bench::Measure receiptPrinted(const QString &name, const std::function<void(const QModelIndex &row)> &print,
                              QStandardItemModel Rows::*rows, const QString &lines)
{
    return {name, [] { return panels.build(); }, [print, rows](int run) { print(rowOf(Rows::get().*rows, run)); },
            [rows, lines](int run) {
                return Bench::withValues(lines, {{QStringLiteral(":id"), idOf(Rows::get().*rows, run)}});
            },
            true, {100, 0, 0}, [] { panels.release(); }};
}

const Bench::Registrar extraReceipt(receiptPrinted(
    QStringLiteral("an extra-service receipt printed (card)"),
    [](const QModelIndex &row) { panels.extra->printReceipt(row); }, &Rows::extra,
    QStringLiteral("select e.name, e.ed_izm, r.amount, e.rate, pt.type from ")
        + onePaper.arg(QStringLiteral("receipts"))
        + QStringLiteral(" join receipts r on r.id = p.line left join extra_usl e on e.id = r.usl "
                         "left join pay_type pt on pt.id = r.pay_type")));

const Bench::Registrar educationReceipt(receiptPrinted(
    QStringLiteral("a paid-education receipt printed (card)"),
    [](const QModelIndex &row) { panels.education->printReceipt(row); }, &Rows::education,
    QStringLiteral("select lp.name, lp.cost, pt.type from ") + onePaper.arg(QStringLiteral("paid_education_receipts"))
        + QStringLiteral(" join paid_education_receipts r on r.id = p.line left join learning_progs lp on "
                         "lp.id = r.learning_program left join pay_type pt on pt.id = r.pay_type")));

const Bench::Registrar transportReceipt(receiptPrinted(
    QStringLiteral("a transport receipt printed (card)"),
    [](const QModelIndex &row) { panels.transport->printReceipt(row); }, &Rows::transport,
    QStringLiteral("select e.name, e.ed_izm, r.amount, e.rate, pt.type from ")
        + onePaper.arg(QStringLiteral("transport_services_receipts"))
        + QStringLiteral(" join transport_services_receipts r on r.id = p.line join extra_usl e on e.id = r.route "
                         "left join pay_type pt on pt.id = r.pay_type")));

// What the card does for its three service panels when it shows a person: four
// reads of a person's rows (each with a goal of 20 ms of its own) and the sizing
// of three tables. The server's side is the largest of the reads.
const Bench::Registrar panelsOfPerson({QStringLiteral("the three service panels (card)"),
    [] { return panels.build(); },
    [](int run) {
        const Person person(Sample::get().person(run));
        panels.extra->setPerson(person);
        panels.education->setPerson(person);
        panels.transport->setPerson(person);
    },
    [](int run) {
        return Bench::withValues(Receipts::personStatement(Receipts::PersonRead::View),
                                 {{QStringLiteral(":id"), Sample::get().person(run)}});
    },
    true, {100, 0, 0}, [] { panels.release(); }});

} // namespace
