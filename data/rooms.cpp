/*
 * Reads and writes rooms and their links to rates, with SQL statements and named values handed to
 * the repository's helpers. Where a read may load relations, reader() decides whether the joined
 * organization is read along with the room, and fromQuery() turns the room's part of a row into a
 * Room. Rate lists go through selectRates(), which leaves reading a row to Rates. Overloads taking
 * a Room or Rate object pass its id on, so that each statement stands in one place.
 */
#include "data/rooms.h"

#include "data/organizationinfos.h"
#include "data/rates.h"

namespace {
// The key may be that of a room, an organization or a rate, depending on the statement: each one
// using this names it :id.
QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}
} // namespace

// Places are counted from firstColumn, so a room can be read out of a wider row. The organization
// comes as its id alone.
Room Rooms::fromQuery(QSqlQuery &query, int firstColumn) const
{
    const TableRow row(query, firstColumn, Room::columns());
    return Room(row.value(Room::Number).toString(), row.value(Room::Floor).toInt(), row.value(Room::Size).toInt(),
                row.value(Room::Description).toString(), row.value(Room::EndDate).toDate(),
                row.value(Room::OrganizationName).toInt(), row.value(Room::Id).toInt());
}

Repository<Room>::RowReader Rooms::reader(bool loadRelations) const
{
    if (!loadRelations)
        return {};
    // The function returned holds this, so it must not outlive the Rooms object.
    return [this](QSqlQuery &query) {
        Room room = fromQuery(query, 0);
        // The joined selects put o.* right after r.*: with the seven columns listed in
        // Room::columns(), the room takes places 0 to 6 and the organization starts at 7. A column
        // selected between the two would shift the organization's values. The full organization
        // replaces the id-only one set by fromQuery().
        room.setOrgInfo(OrganizationInfos::instance()->fromQuery(query, Room::columns().width()));
        return room;
    };
}

// Holds the values that insert and update share. The organization is left out, as the update
// statement has no :org; create() adds it.
QVariantMap Rooms::bindings(const Room &room)
{
    return {{QStringLiteral(":num"), room.getNumber()},
            {QStringLiteral(":floor"), room.getFloor()},
            {QStringLiteral(":size"), room.getSize()},
            {QStringLiteral(":descr"), room.getDescription()},
            {QStringLiteral(":end_date"), room.getEndDate()}};
}

bool Rooms::create(Room &room) const
{
    QVariantMap values = bindings(room);
    values.insert(QStringLiteral(":org"), room.getOrgInfoId());
    // Values go in by position, so their order must follow the table's columns. DEFAULT leaves the
    // id to the server, and the returning clause hands it back.
    return insertEntity(QStringLiteral("insert into rooms values(DEFAULT, :num, :floor, :size, "
                                       ":descr, :end_date, :org) returning id"),
                        values, room);
}

// An organization changed on the object is therefore not stored. The statement's :id is not among
// bindings(room), so it has to come from updateEntity(), which is given the room.
bool Rooms::update(Room &room) const
{
    // A room stays with the legal unit it was created in.
    return updateEntity(QStringLiteral("update rooms set num = :num, floor = :floor, size = :size, descr = :descr, "
                                       "end_date = :end_date where id=:id"),
                        bindings(room), room);
}

bool Rooms::removeById(int id) const
{
    return execute(QStringLiteral("delete from rooms r where r.id = :id"), idBinding(id));
}

std::optional<Room> Rooms::byId(int id, bool loadRelations) const
{
    // PostgreSQL leaves the system column xmin out of r.*, so it is named. It stands last, which
    // keeps the places of r.* and o.* unchanged. The join is an inner one: a room without a
    // matching org_info row is found only when relations are not loaded.
    const QString statement =
        loadRelations ? QStringLiteral("select r.*, o.*, r.xmin from rooms r join org_info o on o.id = r.org_id "
                                       "where r.id = :id")
                      : QStringLiteral("select r.*, r.xmin from rooms r where r.id = :id");
    return selectOne(statement, idBinding(id), reader(loadRelations));
}

QList<Room> Rooms::all(bool loadRelations) const
{
    // The number is a text and sorts as one, so "10" comes before "2".
    const QString statement =
        loadRelations ? QStringLiteral("select r.*, o.*, r.xmin from rooms r join org_info o on o.id = r.org_id "
                                       "order by r.num")
                      : QStringLiteral("select r.*, r.xmin from rooms r order by r.num");
    return selectList(statement, {}, reader(loadRelations));
}

QString Rooms::getName() const
{
    return QStringLiteral("Номера");
}

QVariantMap Rooms::pair(int roomId, int rateId)
{
    return {{QStringLiteral(":rateId"), rateId}, {QStringLiteral(":roomId"), roomId}};
}

bool Rooms::bindRate(int roomId, int rateId) const
{
    // No columns are named, so the values go in by position: the rate first, then the room.
    return execute(QStringLiteral("insert into rate_room_mappings values(:rateId, :roomId)"),
                   pair(roomId, rateId));
}

bool Rooms::bindRate(const Room &room, int rateId) const
{
    return bindRate(room.getId(), rateId);
}

bool Rooms::bindRate(int roomId, const Rate &rate) const
{
    return bindRate(roomId, rate.getId());
}

bool Rooms::bindRate(const Room &room, const Rate &rate) const
{
    return bindRate(room.getId(), rate.getId());
}

bool Rooms::unbindRate(int roomId, int rateId) const
{
    return execute(QStringLiteral("delete from rate_room_mappings where rate_id = :rateId and room_id = :roomId"),
                   pair(roomId, rateId));
}

bool Rooms::unbindRate(const Room &room, int rateId) const
{
    return unbindRate(room.getId(), rateId);
}

bool Rooms::unbindRate(int roomId, const Rate &rate) const
{
    return unbindRate(roomId, rate.getId());
}

bool Rooms::unbindRate(const Room &room, const Rate &rate) const
{
    return unbindRate(room.getId(), rate.getId());
}

QList<Room> Rooms::forOrganization(int orgId) const
{
    return selectList(QStringLiteral("select r.*, r.xmin from rooms r where r.org_id = :id order by r.num"),
                      idBinding(orgId));
}

QList<Room> Rooms::forOrganization(const OrganizationInfo &orgInfo) const
{
    return forOrganization(orgInfo.getId());
}

// Here :id is the rate's. Unlike all() and forOrganization(), the statement asks for no order, so
// callers must not rely on one.
QList<Room> Rooms::byRate(int rateId, bool loadRelations) const
{
    const QString statement =
        loadRelations ? QStringLiteral("select r.*, o.* from rate_room_mappings rrm join rooms r on "
                                       "r.id = rrm.room_id join org_info o on o.id = r.org_id "
                                       "where rrm.rate_id = :id")
                      : QStringLiteral("select r.* from rate_room_mappings rrm join rooms r on r.id = rrm.room_id "
                                       "where rrm.rate_id = :id");
    return selectList(statement, idBinding(rateId), reader(loadRelations));
}

QList<Room> Rooms::byRate(const Rate &rate, bool loadRelations) const
{
    return byRate(rate.getId(), loadRelations);
}

// Each statement passed here selects rt.* and then f.*, so that one reader can take the rate and
// its formula from the same row; a new statement must keep that layout.
QList<Rate> Rooms::selectRates(const QString &statement, const QVariantMap &bindings)
{
    return selectRows<Rate>(statement, bindings,
                            [](QSqlQuery &query) { return Rates::instance()->withFormulaFromQuery(query); });
}

QList<Rate> Rooms::getAssignedRates(int roomId) const
{
    return selectRates(QStringLiteral("select rt.*, f.* from rate_room_mappings rrm join rates rt on "
                                      "rt.id = rrm.rate_id join checkout_formulas f on f.id = rt.formula "
                                      "where rrm.room_id = :id"),
                       idBinding(roomId));
}

QList<Rate> Rooms::getAssignedRates(const Room &room) const
{
    return getAssignedRates(room.getId());
}

// A date compared with a timestamp counts as its midnight, so a rate starting on the 10th is valid
// from 00:00 that day. Both bounds are inclusive and use the one :date value.
QList<Rate> Rooms::getAssignedRatesForDate(int roomId, const QDateTime &moment) const
{
    QVariantMap values = idBinding(roomId);
    values.insert(QStringLiteral(":date"), moment);
    // The server would type an uncast parameter after the date column and drop
    // the moment's time; the dates are compared with the moment itself.
    return selectRates(QStringLiteral("select rt.*, f.* from rate_room_mappings rrm join rates rt on "
                                      "rt.id = rrm.rate_id join checkout_formulas f on f.id = rt.formula "
                                      "where rrm.room_id = :id and rt.start_date <= cast(:date as timestamp) "
                                      "and rt.end_date >= cast(:date as timestamp)"),
                       values);
}

QList<Rate> Rooms::getAssignedRatesForDate(const Room &room, const QDateTime &moment) const
{
    return getAssignedRatesForDate(room.getId(), moment);
}

// Lists the rates not bound to the room, whatever their dates, so expired ones appear too. With no
// rate bound the subquery is empty and every rate with a formula is listed. This relies on rate_id
// never being NULL: in SQL, a single NULL in the subquery's result keeps "not in" from being true
// for any rate.
QList<Rate> Rooms::getAvailableRates(int roomId) const
{
    return selectRates(QStringLiteral("select rt.*, f.* from rates rt join checkout_formulas f on "
                                      "rt.formula = f.id where rt.id not in (select rrm.rate_id from "
                                      "rate_room_mappings rrm where rrm.room_id = :id)"),
                       idBinding(roomId));
}

QList<Rate> Rooms::getAvailableRates(const Room &room) const
{
    return getAvailableRates(room.getId());
}
