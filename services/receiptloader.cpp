/*
 * Reads a receipt in two steps through one query object: the header by row id, then the lines. The
 * header, the person included, must be copied out before the query is prepared again, because that
 * discards its row. Column positions come from the caller's Statements, so its select lists and
 * indexes have to agree.
 */
#include "services/receiptloader.h"

#include "data/safesqlquery.h"

namespace ReceiptLoader {
namespace {
void readHeader(const Statements &statements, const QSqlQuery &query, receipt_data &receipt)
{
    // A null number converts to 0, which load() takes as a row without a number.
    receipt.num = query.value(0).toInt();
    receipt.surname = query.value(1).toString();
    receipt.name = query.value(2).toString();
    receipt.fname = query.value(3).toString();
    receipt.dat_start = query.value(statements.startColumn).toDateTime().date();
    receipt.dat_end = query.value(statements.endColumn).toDateTime().date();
    receipt.osn = query.value(statements.basisColumn).toString();
    receipt.cassir = query.value(statements.cassirColumn).toString();
    receipt.pay_date = query.value(statements.payDateColumn).toDate();
    // The VAT field is left untouched both for a kind without VAT and for a row whose value is
    // null.
    if (statements.vatColumn >= 0 && !query.value(statements.vatColumn).isNull())
        receipt.nds = query.value(statements.vatColumn).toDouble();
}

void readLines(QSqlQuery &query, receipt_data &receipt)
{
    receipt.total = 0;
    while (query.next()) {
        receipt_entry_t entry;
        entry.name = query.value(0).toString();
        entry.ed_izm = query.value(1).toString();
        entry.amount = query.value(2).toInt();
        entry.price = Money::fromValue(query.value(3));
        // The pay type's attribute: 1 paid, -1 returned, 0 (or none) awaiting payment.
        const int factor = query.value(4).toInt();
        // The factor signs the line: 2 at 150.00 adds 300.00 when paid, -300.00 when returned and
        // 0 while awaiting payment, although the line itself is still listed.
        entry.sum = factor * entry.amount * entry.price;
        receipt.total += entry.sum;
        receipt.entries.append(entry);
    }
}
}

std::unique_ptr<receipt_data> load(const Statements &statements, int receiptId)
{
    SafeSqlQuery query;
    query.prepare(statements.header);
    query.bindValue(QStringLiteral(":id"), receiptId);
    // A failed statement and a missing row both end here, before a record is made.
    if (!query.safeExec() || !query.next())
        return nullptr;
    auto receipt = std::make_unique<receipt_data>();
    readHeader(statements, query, *receipt);
    const QVariant person = query.value(statements.personColumn);

    // A number shared by no other row: the lines of other numberless rows, or
    // of other customers, never reach this receipt.
    if (receipt->num == 0) {
        query.prepare(statements.lines + QLatin1Char(' ') + statements.byId);
        query.bindValue(QStringLiteral(":id"), receiptId);
    } else {
        query.prepare(statements.lines + QLatin1Char(' ') + statements.byNumber);
        query.bindValue(QStringLiteral(":num"), receipt->num);
        // The year comes from the header's start date, so number 12 of one year does not gather
        // the lines of number 12 of the next.
        query.bindValue(QStringLiteral(":y"), receipt->dat_start.year());
        query.bindValue(QStringLiteral(":ph"), person);
    }
    if (query.safeExec())
        readLines(query, *receipt);
    return receipt;
}
} // namespace ReceiptLoader
