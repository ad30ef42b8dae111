#pragma once

#include "data/repository.h"
#include "finance/payment.h"
#include "finance/paymentviewentry.h"
#include "records/person.h"

// The accommodation payments. Every write is one of the server's actions, made
// under the write's key; its journal row is written by the table's trigger inside
// it. Sums are stored in whole kopecks.
class Payments : public Repository<Payment>, public Singleton<Payments>
{
public:
    Payment fromQuery(QSqlQuery &query, int column) const override;
    // On success the payment holds its new id and the sum as stored. Without a
    // key given, the write has one of its own.
    bool create(Payment &payment) const override { return create(payment, WriteKey()); }
    bool create(Payment &payment, const WriteKey &key) const;
    // On success the payment holds the sum as stored.
    bool update(Payment &payment) const override { return update(payment, WriteKey()); }
    bool update(Payment &payment, const WriteKey &key) const;
    bool removeById(int id) const override { return removeById(id, WriteKey()); }
    bool removeById(int id, const WriteKey &key) const;
    // What a write of the payment stores: a new one's or, with its id, an edit's.
    static WriteContent content(const Payment &payment);
    // With relations the pay type comes with its organisation and the payer
    // pay type always with one (the all-NULL block's when it has none).
    std::optional<Payment> byId(int id, bool loadRelations) const override;
    QList<Payment> all(bool loadRelations) const override;

    // With relations the pay type's organisation carries its id only, and the
    // payer pay type comes with its organisation.
    QList<Payment> byPersonId(int personId, bool loadRelations) const;
    QList<Payment> byPerson(const Person &person, bool loadRelations) const;
    QList<PaymentViewEntry> viewByPersonId(int personId) const;
    // Nothing when the read failed (its box shown).
    std::optional<QList<PaymentViewEntry>> viewByPerson(const Person &person) const;

    // The statements of a person's reads (":id" the person's id), for the benchmark.
    enum class PersonRead { View, Joined };
    static QString personStatement(PersonRead read);

private:
    static QVariantMap bindings(const Payment &payment);
    Payment withRelations(QSqlQuery &query) const;
    Payment withPersonRelations(QSqlQuery &query) const;
    Payment withPayType(QSqlQuery &query) const;
    static PaymentViewEntry viewEntryFromQuery(QSqlQuery &query);
};
