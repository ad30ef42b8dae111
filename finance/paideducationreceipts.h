#pragma once

#include "finance/paideducationreceipt.h"
#include "finance/paideducationviewentry.h"
#include "finance/payablereceipts.h"

// The paid-education receipts. With relations a receipt's programme and person
// come in full, and its pay type and cashier too when it has a pay type.
class PaidEducationReceipts
    : public PayableReceipts<PaidEducationReceipts, PaidEducationReceipt, PaidEducationViewEntry>,
      public Singleton<PaidEducationReceipts>
{
public:
    PaidEducationReceipts();

    PaidEducationReceipt fromQuery(QSqlQuery &query, int column) const override;

    static PaidEducationViewEntry viewEntryFromQuery(QSqlQuery &query, MoneyFigures &figures);
    // The statement of a person's list rows (":id" the person's id), for the benchmark.
    static QString viewStatement();

private:
    QVariantMap bindings(const PaidEducationReceipt &receipt) const override;
    void kindContent(WriteContent &content, const PaidEducationReceipt &receipt) const override;
    PaidEducationReceipt withRelations(QSqlQuery &query) const override;
};
