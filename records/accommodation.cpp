/*
 * Reads and writes the stays in the accommodation table. A read pairs a statement with a mapper:
 * fromQuery takes the stay's own columns, withRelations adds room, rate and registrar, and
 * withFormula adds the rate's checkout formula, each building on the one before. Writes call the
 * database functions stay_add, stay_edit and stay_delete with a write key, and the sum is then
 * read back from the table. Recalculating the sums of many stays is left to StayPrices.
 */
#include "records/accommodation.h"

#include "data/checkoutformula.h"
#include "data/checkoutformulas.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "data/stayprices.h"
#include "data/users.h"

namespace {
// First columns of the blocks of a joined row.
const int RoomColumn = AccommodationEntry::columns().width();
// Each block starts where the one before it ends, so the order here must match the select lists:
// stay, room, rate, user, formula. Were the first three widths 8, 5 and 4, the rate would start at
// 13 and the user at 17.
const int RateColumn = RoomColumn + Room::columns().width();
const int UserColumn = RateColumn + Rate::columns().width();
const int FormulaColumn = UserColumn + User::columns().width();

// PostgreSQL leaves xmin out of a.*, so it is named, and it comes last so as not to shift the
// blocks. It stands where FormulaColumn points, so rows of this statement must not go to
// withFormula. The left join keeps stays without a registrar.
const QString JoinedStatement = QStringLiteral(
    "select a.*, rm.*, rt.*, u.*, a.xmin from accommodation a join rooms rm on rm.id = a.room "
    "join rates rt on rt.id = a.rate left join users u on u.id = a.adm ");
}

QVariantMap Accommodation::idBinding(int id)
{
    // The statements decide whose id this is: the stay's in most of them, the person's in those of
    // personStatement.
    return {{QStringLiteral(":id"), id}};
}

AccommodationEntry Accommodation::fromQuery(QSqlQuery &query, int firstColumn) const
{
    // Person, room, rate and registrar are built here from their ids alone; their other columns
    // are not read from this block.
    const TableRow row(query, firstColumn, AccommodationEntry::columns());
    std::optional<User> admin;
    // A null registrar must stay empty and not turn into a user with id 0.
    if (const auto adminId = Utils::qVariantToOptional<int>(row.value(AccommodationEntry::AdminName)))
        admin = User(*adminId);
    return AccommodationEntry(row.value(AccommodationEntry::Id).toInt(),
                              Person(row.value(AccommodationEntry::PersonName).toInt()),
                              row.value(AccommodationEntry::DateIn).toDateTime(),
                              row.value(AccommodationEntry::DateOut).toDateTime(),
                              Room(row.value(AccommodationEntry::RoomNumber).toInt()),
                              Rate(row.value(AccommodationEntry::RateName).toInt()), admin,
                              row.value(AccommodationEntry::Summ).toDouble());
}

AccommodationEntry Accommodation::withRelations(QSqlQuery &query) const
{
    AccommodationEntry entry = fromQuery(query, 0);
    entry.setRoom(Rooms::instance()->fromQuery(query, RoomColumn));
    entry.setRate(Rates::instance()->fromQuery(query, RateColumn));
    // The left join gives nulls when no user matches. The registrar is then cleared, even if
    // fromQuery had set one from an id in the stay's row.
    if (query.isNull(UserColumn))
        entry.setAdmin(std::nullopt);
    else
        entry.setAdmin(Users::instance()->fromQuery(query, UserColumn));
    return entry;
}

AccommodationEntry Accommodation::withFormula(QSqlQuery &query) const
{
    AccommodationEntry entry = withRelations(query);
    // The rate is changed as a copy, so it has to be put back into the entry to take effect.
    Rate rate = entry.getRate();
    rate.setFormula(CheckoutFormulas::instance()->fromQuery(query, FormulaColumn));
    entry.setRate(rate);
    return entry;
}

QVariantMap Accommodation::bindings(const AccommodationEntry &entry)
{
    // Here :id is the person, not the stay, since stay_add makes a stay for a person.
    return {{QStringLiteral(":id"), entry.getPerson().getId()},
            {QStringLiteral(":room"), entry.getRoom().getId()},
            {QStringLiteral(":sd"), entry.getDateIn()},
            {QStringLiteral(":ed"), entry.getDateOut()},
            {QStringLiteral(":rate"), entry.getRate().getId()}};
}

// A stay that is gone meanwhile has its sum read as 0.
void Accommodation::takeSumm(AccommodationEntry &entry)
{
    SafeSqlQuery query;
    const bool read = query.execute(QStringLiteral("select summ from accommodation where id = :id"),
                                    idBinding(entry.getId()));
    // A failed read gives 0 too, so a 0 here doesn't prove that the stay costs nothing.
    entry.setSumm(read && query.next() ? query.value(0).toDouble() : 0);
}

bool Accommodation::create(AccommodationEntry &entry, const WriteKey &key) const
{
    if (!createByAction(QStringLiteral("select stay_add(:key, :id, :room, :sd, :ed, :rate)"), bindings(entry), key,
                        entry))
        return false;
    // The sum is not among the values sent, so the entry takes it from the stored row. The stay is
    // already written by now, and a failure to read the sum doesn't turn the result into false.
    takeSumm(entry);
    return true;
}

// The stay's person and registrar stay as stored.
bool Accommodation::update(AccommodationEntry &entry, const WriteKey &key) const
{
    QVariantMap values = bindings(entry);
    // The person's id must not reach stay_edit under the name :id. That value, like :key and
    // :row_version, is left for editByAction to supply.
    values.remove(QStringLiteral(":id"));
    if (!editByAction(QStringLiteral("select stay_edit(:key, :id, :row_version, :room, :sd, :ed, :rate)"), values,
                      key, entry))
        return false;
    takeSumm(entry);
    return true;
}

WriteContent Accommodation::content(const AccommodationEntry &entry)
{
    WriteContent content = WriteContent::ofRow(entry.getId(), QStringLiteral("stay_add"), QStringLiteral("stay_edit"));
    // The person counts only for a new stay, as an edit never sends it: an entry with id 0 carries
    // its person's id, one with id 42 carries a null. Room and rate are given by id along with the
    // number or name people know them by.
    content.hidden(QStringLiteral("person"), entry.getId() > 0 ? QVariant() : QVariant(entry.getPerson().getId()))
        .field(QStringLiteral("Номер"), entry.getRoom().getId(), entry.getRoom().getNumber())
        .field(QStringLiteral("Дата заезда"), entry.getDateIn())
        .field(QStringLiteral("Дата выезда"), entry.getDateOut())
        .field(QStringLiteral("Тариф"), entry.getRate().getId(), entry.getRate().getName());
    return content;
}

bool Accommodation::removeById(int id, const WriteKey &key) const
{
    // Unlike stay_edit, the deletion is given no row version, only the key and the id.
    return actOnId(QStringLiteral("select stay_delete(:key, :id)"), id, key);
}

std::optional<AccommodationEntry> Accommodation::byId(int id, bool loadRelations) const
{
    if (!loadRelations)
        return selectOne(QStringLiteral("select a.*, a.xmin from accommodation a where a.id = :id"), idBinding(id));
    // JoinedStatement ends in a space, so the condition can be appended directly.
    return selectOne(JoinedStatement + QStringLiteral("where a.id = :id"), idBinding(id),
                     [this](QSqlQuery &query) { return withRelations(query); });
}

QList<AccommodationEntry> Accommodation::all(bool loadRelations) const
{
    // Unlike byId, this plain list reads no xmin. Neither form of the list asks for an order, so
    // callers can't rely on one.
    if (!loadRelations)
        return selectList(QStringLiteral("select * from accommodation"));
    return selectList(JoinedStatement, {}, [this](QSqlQuery &query) { return withRelations(query); });
}

AccommodationViewEntry Accommodation::viewEntryFromQuery(QSqlQuery &query, int firstColumn) const
{
    // A view row is flat: the room's number, the rate's type and the registrar come as plain
    // values, and only the person becomes an object, holding just its id.
    const TableRow row(query, firstColumn, AccommodationViewEntry::columns());
    AccommodationViewEntry entry;
    entry.setId(row.value(AccommodationViewEntry::Id).toInt());
    entry.setPerson(Person(row.value(AccommodationViewEntry::PersonId).toInt()));
    entry.setSize(row.value(AccommodationViewEntry::Size).toInt());
    entry.setNumber(row.value(AccommodationViewEntry::Number).toString());
    entry.setDateIn(row.value(AccommodationViewEntry::DateIn).toDateTime());
    entry.setDateOut(row.value(AccommodationViewEntry::DateOut).toDateTime());
    entry.setRateType(row.value(AccommodationViewEntry::RateType).toString());
    entry.setCost(row.value(AccommodationViewEntry::Cost).toDouble());
    entry.setCostHour(row.value(AccommodationViewEntry::CostHour).toDouble());
    entry.setDays(row.value(AccommodationViewEntry::Days).toDouble());
    entry.setHours(row.value(AccommodationViewEntry::Hours).toDouble());
    entry.setSumm(row.value(AccommodationViewEntry::Summ).toDouble());
    entry.setAdmin(row.value(AccommodationViewEntry::Admin).toString());
    return entry;
}

// By check-in, then by id: the same stays come in the same order whatever was
// updated since, and the card, the bills and the sheets list them alike.
QString Accommodation::personStatement(PersonRead read)
{
    if (read == PersonRead::View)
        return QStringLiteral("select * from accommodation_view where whom = :id order by dat_in, id");
    // The formula's columns follow the user's directly, where FormulaColumn expects them, and no
    // xmin is selected. The inner joins leave out a stay whose room, rate or formula is not found.
    return QStringLiteral("select a.*, rm.*, rt.*, u.*, f.* from accommodation a join rooms rm on rm.id = a.room "
                          "join rates rt on rt.id = a.rate join checkout_formulas f on f.id = rt.formula "
                          "left join users u on u.id = a.adm where whom = :id order by a.dat_in, a.id");
}

QList<AccommodationViewEntry> Accommodation::viewByPersonId(int personId) const
{
    // A missing result becomes an empty list here and looks like a person without stays;
    // viewByPerson keeps the two apart.
    return viewByPerson(Person(personId)).value_or(QList<AccommodationViewEntry>());
}

std::optional<QList<AccommodationViewEntry>> Accommodation::viewByPerson(const Person &person) const
{
    return readRows<AccommodationViewEntry>(
        personStatement(PersonRead::View), idBinding(person.getId()),
        [this](QSqlQuery &query) { return viewEntryFromQuery(query, 0); });
}

QList<AccommodationEntry> Accommodation::byPersonId(int personId) const
{
    return selectList(personStatement(PersonRead::Joined), idBinding(personId),
                      [this](QSqlQuery &query) { return withFormula(query); });
}

QList<AccommodationEntry> Accommodation::byPerson(const Person &person) const
{
    return byPersonId(person.getId());
}

QPair<QDateTime, QDateTime> Accommodation::getPeriodForPerson(int personId) const
{
    SafeSqlQuery query;
    // The two maxima are independent: stays of 1–10 May and 5–7 May give 5 May and 10 May. Thanks
    // to the grouping, a person without stays yields no row at all, and the result is then a pair
    // of invalid dates, as after a failed query.
    if (!execute(query,
                 QStringLiteral("select max(dat_in), max(dat_out) from accommodation a where whom = :w "
                                "group by whom"),
                 {{QStringLiteral(":w"), personId}})
        || !query.next())
        return {};
    return {query.value(0).toDateTime(), query.value(1).toDateTime()};
}

QPair<QDateTime, QDateTime> Accommodation::getPeriodForPerson(const Person &person) const
{
    return getPeriodForPerson(person.getId());
}

QPair<int, int> Accommodation::getLifetime(int accommodationId) const
{
    SafeSqlQuery query;
    // The function returns a composite value, which the outer .* spreads into columns; the first
    // two make the pair. A failed query and an unknown stay both give zeros.
    if (!execute(query,
                 QStringLiteral("select (calc_accommodation_lifetime(a.*, r.formula)).* from accommodation a "
                                "join rates r on r.id = a.rate where a.id = :id"),
                 idBinding(accommodationId))
        || !query.next())
        return {0, 0};
    return {query.value(0).toInt(), query.value(1).toInt()};
}

QPair<int, int> Accommodation::getLifetime(const AccommodationEntry &entry) const
{
    return getLifetime(entry.getId());
}

bool Accommodation::updateSummsForRate(int rateId) const
{
    // Only the id is passed on, so entries already loaded keep their old sums until they are read
    // again.
    return StayPrices::update(StayPrices::Scope::Rate, rateId);
}

bool Accommodation::updateSummsForRate(const Rate &rate) const
{
    return updateSummsForRate(rate.getId());
}

bool Accommodation::updateSummsForFormula(int formulaId) const
{
    // The scope tells what the id means: 3 is formula 3 here, but rate 3 in updateSummsForRate.
    return StayPrices::update(StayPrices::Scope::Formula, formulaId);
}

bool Accommodation::updateSummsForFormula(const CheckoutFormula &formula) const
{
    return updateSummsForFormula(formula.getId());
}
