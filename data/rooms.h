#pragma once

#include "data/rate.h"
#include "data/repository.h"
#include "data/room.h"

#include <QDateTime>

// Rooms of the own legal units, and the rates bound to them.
class Rooms : public Repository<Room>, public Singleton<Rooms>
{
public:
    Room fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(Room &room) const override;
    bool update(Room &room) const override;
    bool removeById(int id) const override;
    std::optional<Room> byId(int id, bool loadRelations) const override;
    QList<Room> all(bool loadRelations) const override;
    QString getName() const override;

    bool bindRate(int roomId, int rateId) const;
    bool bindRate(const Room &room, int rateId) const;
    bool bindRate(int roomId, const Rate &rate) const;
    bool bindRate(const Room &room, const Rate &rate) const;
    bool unbindRate(int roomId, int rateId) const;
    bool unbindRate(const Room &room, int rateId) const;
    bool unbindRate(int roomId, const Rate &rate) const;
    bool unbindRate(const Room &room, const Rate &rate) const;

    // Rooms read here carry only the id of their legal unit.
    QList<Room> forOrganization(int orgId) const;
    QList<Room> forOrganization(const OrganizationInfo &orgInfo) const;
    QList<Room> byRate(int rateId, bool loadRelations) const;
    QList<Room> byRate(const Rate &rate, bool loadRelations) const;

    // Rates come with their checkout formulas; a rate without one is never listed.
    QList<Rate> getAssignedRates(int roomId) const;
    QList<Rate> getAssignedRates(const Room &room) const;
    // Bound rates valid at the moment: their dates are compared with the moment
    // itself, so a rate is no longer valid on its end date after midnight.
    QList<Rate> getAssignedRatesForDate(int roomId, const QDateTime &moment) const;
    QList<Rate> getAssignedRatesForDate(const Room &room, const QDateTime &moment) const;
    QList<Rate> getAvailableRates(int roomId) const;
    QList<Rate> getAvailableRates(const Room &room) const;

private:
    static QVariantMap bindings(const Room &room);
    static QVariantMap pair(int roomId, int rateId);
    static QList<Rate> selectRates(const QString &statement, const QVariantMap &bindings);
    RowReader reader(bool loadRelations) const;
};
