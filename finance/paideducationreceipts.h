#pragma once

#include "data/repository.h"
#include "finance/paideducationreceipt.h"
#include "finance/paideducationviewentry.h"
#include "records/person.h"

// The paid-education receipts. Every write is one statement; a receipt's
// person never changes once it is stored.
class PaidEducationReceipts : public Repository<PaidEducationReceipt>, public Singleton<PaidEducationReceipts>
{
public:
    PaidEducationReceipt fromQuery(QSqlQuery &query, int column) const override;
    bool create(PaidEducationReceipt &receipt) const override;
    // Writes every column but the person.
    bool update(PaidEducationReceipt &receipt) const override;
    bool removeById(int id) const override;
    // With relations the programme and the person come in full, and the pay
    // type and the cashier too when the receipt has a pay type.
    std::optional<PaidEducationReceipt> byId(int id, bool loadRelations) const override;
    QList<PaidEducationReceipt> all(bool loadRelations) const override;

    // Draws a number into the receipt; a failed draw leaves it as it was.
    bool assignNumber(PaidEducationReceipt &receipt) const;
    QList<PaidEducationViewEntry> viewFor(int personId) const;
    QList<PaidEducationViewEntry> viewFor(const Person &person) const;
    static PaidEducationViewEntry viewEntryFromQuery(QSqlQuery &query);
    // The statement of a person's list rows (":id" the person's id), for the benchmark.
    static QString viewStatement();

private:
    static QVariantMap bindings(const PaidEducationReceipt &receipt);
    PaidEducationReceipt withRelations(QSqlQuery &query) const;
};
