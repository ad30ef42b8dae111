// The resident records: the persons list of the largest legal unit, a
// person's stays, and the re-pricing of stays.

#include "measure.h"

#include "data/stayprices.h"
#include "framework/entitytablemodel.h"
#include "records/accommodation.h"
#include "records/persons.h"

#include <QDate>
#include <QSqlQuery>

namespace {

// What the measures work on, read from the generated data once.
struct Sample
{
    int unit = 0;
    QDate today;
    QList<int> persons; // persons with stays
    int formula = 0;    // the formula most stays use
    int rate = 0;       // the busiest rate

    static Sample &get()
    {
        static Sample sample;
        return sample;
    }

    bool load()
    {
        if (unit > 0)
            return true;
        QSqlQuery query;
        if (!query.exec(QStringLiteral("select org_id from ph_person where org_id is not null group by org_id "
                                       "order by count(*) desc limit 1")) || !query.next())
            return false;
        unit = query.value(0).toInt();
        query.exec(QStringLiteral("select current_date"));
        today = query.next() ? query.value(0).toDate() : QDate::currentDate();
        query.exec(QStringLiteral("select whom from accommodation group by whom order by whom limit 15 offset 1000"));
        while (query.next())
            persons << query.value(0).toInt();
        query.exec(QStringLiteral("select r.formula, count(*) from accommodation a join rates r on r.id = a.rate "
                                  "group by 1 order by 2 desc limit 1"));
        formula = query.next() ? query.value(0).toInt() : 0;
        query.exec(QStringLiteral("select rate, count(*) from accommodation group by 1 order by 2 desc limit 1"));
        rate = query.next() ? query.value(0).toInt() : 0;
        return !persons.isEmpty() && formula > 0 && rate > 0;
    }

    int person(int run) const { return persons.at(run % persons.size()); }
};

bool load()
{
    return Sample::get().load();
}

QVariantMap unitValues(const QVariantMap &more = {})
{
    QVariantMap values = more;
    values.insert(QStringLiteral(":id"), Sample::get().unit);
    return values;
}

void fill(const QList<PersonViewEntry> &rows)
{
    EntityTableModel<PersonViewEntry> model;
    model.setEntries(rows);
}

const Bench::Goal listGoal{300, 200, 1.5};

const Bench::Registrar listByUnit({QStringLiteral("persons list: legal unit"), load,
    [](int) { fill(Persons::instance()->fetchView(OrganizationInfo(Sample::get().unit))); },
    [](int) { return Bench::withValues(Persons::listStatement(Persons::ListScope::Unit), unitValues()); }, true,
    listGoal});

const Bench::Registrar listByYear({QStringLiteral("persons list: current year"), load,
    [](int) { fill(Persons::instance()->fetchView(Sample::get().today.year(), OrganizationInfo(Sample::get().unit))); },
    [](int) {
        return Bench::withValues(Persons::listStatement(Persons::ListScope::Year),
                                 unitValues({{QStringLiteral(":year"), Sample::get().today.year()}}));
    },
    true, listGoal});

const Bench::Registrar listByDate({QStringLiteral("persons list: today"), load,
    [](int) { fill(Persons::instance()->fetchView(Sample::get().today, OrganizationInfo(Sample::get().unit))); },
    [](int) {
        return Bench::withValues(Persons::listStatement(Persons::ListScope::Date),
                                 unitValues({{QStringLiteral(":dat"), Sample::get().today}}));
    },
    true, listGoal});

QString personStatement(Accommodation::PersonRead read, int run)
{
    return Bench::withValues(Accommodation::personStatement(read),
                             {{QStringLiteral(":id"), Sample::get().person(run)}});
}

const Bench::Registrar staysOfPerson({QStringLiteral("a person's stays (card)"), load,
    [](int run) {
        EntityTableModel<AccommodationViewEntry> model;
        model.setEntries(Accommodation::instance()->viewByPersonId(Sample::get().person(run)));
    },
    [](int run) { return personStatement(Accommodation::PersonRead::View, run); }, true, {20, 0, 0}});

const Bench::Registrar joinedStaysOfPerson({QStringLiteral("a person's stays joined (bills)"), load,
    [](int run) { Accommodation::instance()->byPersonId(Sample::get().person(run)); },
    [](int run) { return personStatement(Accommodation::PersonRead::Joined, run); }, true, {20, 0, 0}});

const Bench::Registrar repriceFormula({QStringLiteral("re-pricing: the most used formula"), load,
    [](int) { Accommodation::instance()->updateSummsForFormula(Sample::get().formula); },
    [](int) {
        return Bench::withValues(StayPrices::statement(StayPrices::Scope::Formula),
                                 {{QStringLiteral(":id"), Sample::get().formula}});
    },
    false, {1500, 0, 0}});

const Bench::Registrar repriceRate({QStringLiteral("re-pricing: the busiest rate"), load,
    [](int) { Accommodation::instance()->updateSummsForRate(Sample::get().rate); },
    [](int) {
        return Bench::withValues(StayPrices::statement(StayPrices::Scope::Rate),
                                 {{QStringLiteral(":id"), Sample::get().rate}});
    },
    false, {500, 0, 0}});

} // namespace
