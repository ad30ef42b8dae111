#pragma once

#include "data/repository.h"
#include "records/accommodationentry.h"
#include "records/accommodationviewentry.h"

#include <QPair>

class CheckoutFormula;

// The stays. Every write is one of the server's actions, made under the write's
// key. A stay's sum is computed by the server (calc_accommodation_summ) and
// stored with the stay; a written entry then holds the stored sum.
class Accommodation : public Repository<AccommodationEntry>, public Singleton<Accommodation>
{
public:
    AccommodationEntry fromQuery(QSqlQuery &query, int firstColumn) const override;
    // Without a key given, the write has one of its own. The registrar is the
    // server's: whoever adds the stay.
    bool create(AccommodationEntry &entry) const override { return create(entry, WriteKey()); }
    bool create(AccommodationEntry &entry, const WriteKey &key) const;
    bool update(AccommodationEntry &entry) const override { return update(entry, WriteKey()); }
    bool update(AccommodationEntry &entry, const WriteKey &key) const;
    bool removeById(int id) const override { return removeById(id, WriteKey()); }
    bool removeById(int id, const WriteKey &key) const;
    // What a write of the stay stores: a new one's or, with its id, an edit's.
    static WriteContent content(const AccommodationEntry &entry);
    std::optional<AccommodationEntry> byId(int id, bool loadRelations) const override;
    QList<AccommodationEntry> all(bool loadRelations) const override;

    // A person's stays as the stays tab shows them, by check-in, then by id.
    QList<AccommodationViewEntry> viewByPersonId(int personId) const;
    // Nothing when the read failed (its box shown).
    std::optional<QList<AccommodationViewEntry>> viewByPerson(const Person &person) const;
    // A person's stays with room, rate (and its formula) and registering user,
    // by check-in, then by id.
    QList<AccommodationEntry> byPersonId(int personId) const;
    QList<AccommodationEntry> byPerson(const Person &person) const;
    // The latest check-in and the latest check-out, each of any stay of the person.
    QPair<QDateTime, QDateTime> getPeriodForPerson(int personId) const;
    QPair<QDateTime, QDateTime> getPeriodForPerson(const Person &person) const;
    // Counted days, then hours, of a stay; (0, 0) for none.
    QPair<int, int> getLifetime(int accommodationId) const;
    QPair<int, int> getLifetime(const AccommodationEntry &entry) const;

    // Re-price every stay at the rate, or whose rate uses the formula (the
    // server's re-pricing action, StayPrices). A change of a rate or of a
    // formula's periods needs none: the server re-prices in its statement.
    bool updateSummsForRate(int rateId) const;
    bool updateSummsForRate(const Rate &rate) const;
    bool updateSummsForFormula(int formulaId) const;
    bool updateSummsForFormula(const CheckoutFormula &formula) const;

    // The statements of a person's stays (":id" the person), for comparing
    // them with the server's own time.
    enum class PersonRead { View, Joined };
    static QString personStatement(PersonRead read);

private:
    static QVariantMap bindings(const AccommodationEntry &entry);
    static QVariantMap idBinding(int id);
    // Puts the stored sum of the entry's stay into the entry.
    static void takeSumm(AccommodationEntry &entry);
    AccommodationEntry withRelations(QSqlQuery &query) const;
    AccommodationEntry withFormula(QSqlQuery &query) const;
    AccommodationViewEntry viewEntryFromQuery(QSqlQuery &query, int firstColumn) const;
};
