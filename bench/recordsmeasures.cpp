// The resident records: the persons list of the largest legal unit, a
// person's stays, and the re-pricing of stays.

#include "benchuser.h"
#include "measure.h"
#include "sample.h"

#include "data/stayprices.h"
#include "framework/entitytablemodel.h"
#include "records/accommodation.h"
#include "records/persons.h"

#include <memory>

namespace {

using Bench::Sample;

// The unit goes in last, so it replaces any :id that `more` might carry; the caller adds just what
// its scope needs beside it. With {:year: 2024} and unit 7 the result is {:id: 7, :year: 2024}.
QVariantMap unitValues(const QVariantMap &more = {})
{
    QVariantMap values = more;
    values.insert(QStringLiteral(":id"), Sample::get().unit);
    return values;
}

// The model lives for this call alone, so a run's time covers handing it the rows and freeing it
// again as well as the fetch.
void fill(const QList<PersonViewEntry> &rows)
{
    EntityTableModel<PersonViewEntry> model;
    model.setEntries(rows);
}

const Bench::Goal listGoal{300, 200, 1.5};

// The run and its statement must describe the same read: the scope chosen for the statement has to
// match the fetchView overload the run calls, or the two times compare different lists.
const Bench::Registrar listByUnit({QStringLiteral("persons list: legal unit"), Bench::loadSample,
    [](int) { fill(Persons::instance()->fetchView(OrganizationInfo(Sample::get().unit))); },
    [](int) { return Bench::withValues(Persons::listStatement(Persons::ListScope::Unit), unitValues()); }, true,
    listGoal});

// The type of the first argument picks the overload: an int year reads the year's list, while a
// QDate, as in the measure below, reads one day's.
const Bench::Registrar listByYear({QStringLiteral("persons list: current year"), Bench::loadSample,
    [](int) { fill(Persons::instance()->fetchView(Sample::get().today.year(), OrganizationInfo(Sample::get().unit))); },
    [](int) {
        return Bench::withValues(Persons::listStatement(Persons::ListScope::Year),
                                 unitValues({{QStringLiteral(":year"), Sample::get().today.year()}}));
    },
    true, listGoal});

const Bench::Registrar listByDate({QStringLiteral("persons list: today"), Bench::loadSample,
    [](int) { fill(Persons::instance()->fetchView(Sample::get().today, OrganizationInfo(Sample::get().unit))); },
    [](int) {
        return Bench::withValues(Persons::listStatement(Persons::ListScope::Date),
                                 unitValues({{QStringLiteral(":dat"), Sample::get().today}}));
    },
    true, listGoal});

// Takes the run's number so that the statement names the same person as the run does; both get the
// id from person(run).
QString personStatement(Accommodation::PersonRead read, int run)
{
    return Bench::withValues(Accommodation::personStatement(read),
                             {{QStringLiteral(":id"), Sample::get().person(run)}});
}

const Bench::Registrar staysOfPerson({QStringLiteral("a person's stays (card)"), Bench::loadSample,
    [](int run) {
        EntityTableModel<AccommodationViewEntry> model;
        model.setEntries(Accommodation::instance()->viewByPersonId(Sample::get().person(run)));
    },
    [](int run) { return personStatement(Accommodation::PersonRead::View, run); }, true, {20, 0, 0}});

// The result is dropped and no model is filled, unlike the card's stays above, so the run times
// the repository's read by itself.
const Bench::Registrar joinedStaysOfPerson({QStringLiteral("a person's stays joined (bills)"), Bench::loadSample,
    [](int run) { Accommodation::instance()->byPersonId(Sample::get().person(run)); },
    [](int run) { return personStatement(Accommodation::PersonRead::Joined, run); }, true, {20, 0, 0}});

// The re-pricings run for a logged user who may change rates and formulas, so
// that the server checks the right, as it does for the program.
std::unique_ptr<BenchUser> repricer;

// False when the sample cannot be loaded or the login fails. The user has to outlive the runs, so
// it is held in `repricer` until the measure's closing step resets it; both re-pricings share that
// pointer, each logging in anew.
bool logRepricerIn()
{
    if (!Bench::loadSample())
        return false;
    repricer = std::make_unique<BenchUser>(QStringList{QStringLiteral("rates"), QStringLiteral("count_hour")});
    return repricer->isLoggedIn();
}

const Bench::Registrar repriceFormula({QStringLiteral("re-pricing: the most used formula"), logRepricerIn,
    [](int) { Accommodation::instance()->updateSummsForFormula(Sample::get().formula); },
    [](int) {
        // The key is put in as text before the values are filled in, because it is an SQL call and
        // not a value: the server draws a new uuid itself each time the statement runs. The
        // replacement is purely textual, so a placeholder whose name merely began with :key would
        // be changed too.
        return Bench::withValues(StayPrices::statement(StayPrices::Scope::Formula)
                                     .replace(QLatin1String(":key"), QLatin1String("gen_random_uuid()")),
                                 {{QStringLiteral(":id"), Sample::get().formula}});
    },
    false, {1500, 0, 0}, [] { repricer.reset(); }});

// Differs from the formula's re-pricing in its scope and in the id, which here is a rate's: the
// scope and the id must change together, since both statements take it under the same :id.
const Bench::Registrar repriceRate({QStringLiteral("re-pricing: the busiest rate"), logRepricerIn,
    [](int) { Accommodation::instance()->updateSummsForRate(Sample::get().rate); },
    [](int) {
        return Bench::withValues(StayPrices::statement(StayPrices::Scope::Rate)
                                     .replace(QLatin1String(":key"), QLatin1String("gen_random_uuid()")),
                                 {{QStringLiteral(":id"), Sample::get().rate}});
    },
    false, {500, 0, 0}, [] { repricer.reset(); }});

} // namespace
