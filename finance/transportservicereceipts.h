#pragma once

#include "data/repository.h"
#include "finance/transportservicereceipt.h"
#include "finance/transportservicereceiptviewentry.h"
#include "records/person.h"

// The transport-service receipts. Every write is one statement that names its
// columns: the cost is always written as 0, and neither the person (after the
// insert) nor the external id is ever written.
class TransportServiceReceipts : public Repository<TransportServiceReceipt>,
                                 public Singleton<TransportServiceReceipts>
{
public:
    TransportServiceReceipt fromQuery(QSqlQuery &query, int firstColumn) const override;
    bool create(TransportServiceReceipt &receipt) const override;
    bool update(TransportServiceReceipt &receipt) const override;
    bool removeById(int id) const override;
    // With relations the route and the person come in full, and the pay type
    // and the cashier's block too when the receipt has a pay type.
    std::optional<TransportServiceReceipt> byId(int id, bool loadRelations) const override;
    QList<TransportServiceReceipt> all(bool loadRelations) const override;

    // Draws a number into the receipt; a failed draw leaves it as it was.
    bool assignNumber(TransportServiceReceipt &receipt) const;
    QList<TransportServiceReceiptViewEntry> viewFor(int personId) const;
    QList<TransportServiceReceiptViewEntry> viewFor(const Person &person) const;
    static TransportServiceReceiptViewEntry viewEntryFromQuery(QSqlQuery &query);
    // The statement of a person's list rows (":id" the person's id), for the benchmark.
    static QString viewStatement();

private:
    static QVariantMap bindings(const TransportServiceReceipt &receipt);
    TransportServiceReceipt withRelations(QSqlQuery &query) const;
};
