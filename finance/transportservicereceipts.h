#pragma once

#include "finance/payablereceipts.h"
#include "finance/transportservicereceipt.h"
#include "finance/transportservicereceiptviewentry.h"

// The transport-service receipts. Every write names its columns: the cost is
// always written as 0, and the external id is never written. With relations a
// receipt's route and person come in full, and its pay type and cashier's block
// too when it has a pay type.
class TransportServiceReceipts
    : public PayableReceipts<TransportServiceReceipts, TransportServiceReceipt, TransportServiceReceiptViewEntry>,
      public Singleton<TransportServiceReceipts>
{
public:
    TransportServiceReceipts();

    TransportServiceReceipt fromQuery(QSqlQuery &query, int firstColumn) const override;

    static TransportServiceReceiptViewEntry viewEntryFromQuery(QSqlQuery &query, MoneyFigures &figures);
    // The statement of a person's list rows (":id" the person's id), for the benchmark.
    static QString viewStatement();

private:
    QVariantMap bindings(const TransportServiceReceipt &receipt) const override;
    void kindContent(WriteContent &content, const TransportServiceReceipt &receipt) const override;
    TransportServiceReceipt withRelations(QSqlQuery &query) const override;
};
