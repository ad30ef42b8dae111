#pragma once

#include "data/paytype.h"
#include "data/repository.h"

#include <QDate>
#include <QList>

// The ways of paying and the contracts; the joined reads fill in the payer.
class PayTypes : public Repository<PayType>, public Singleton<PayTypes>
{
public:
    PayType fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(PayType &payType) const override;
    bool update(PayType &payType) const override;
    bool removeById(int id) const override;
    std::optional<PayType> byId(int id, bool loadRelations) const override;
    QList<PayType> all(bool loadRelations) const override;
    QString getName() const override;

    // The pay type that refunds are booked with (attribute -1).
    std::optional<PayType> getReturn() const;
    QList<PayType> allWithoutPayers(bool loadRelations) const;
    // The pay types valid on at least one of the dates, both ends included; an
    // empty start is since always, an empty end for ever (as the server reads them).
    QList<PayType> actualOnly(bool loadRelations, const QList<QDate> &dates) const;
    // Those valid on one of the dates that have no payer, a payer without a code
    // or a payer with exactly this code; all of them with their payers.
    QList<PayType> forPayment(const std::optional<QString> &code, const QList<QDate> &dates) const;
    // The contract of the parent of the person's employer whose period holds the
    // person's latest check-in and latest check-out, with that parent as payer.
    std::optional<PayType> getPreferrable(int personId) const;

private:
    static QVariantMap bindings(const PayType &payType);
    // Reads a joined row: the pay type, then its payer's block.
    PayType withPayer(QSqlQuery &query) const;
    RowReader reader(bool loadRelations) const;
    QList<PayType> selectForDates(const QString &head, const QString &tail, QVariantMap values,
                                  const QList<QDate> &dates, bool loadRelations) const;
};
