#pragma once

#include <QString>
#include <QStringList>

// The returns of one kind of receipt. A return is a receipt of the return pay
// type equal to a receipt of the person but for its id, pay type, cashier and
// the columns a return does not copy; the server stores no more returns of a
// receipt that took money than receipts so equal. The card asks beforehand, so
// that it offers no return the server would refuse.
class ReceiptReturns
{
public:
    // The kind's table, its person column and the columns a return does not copy
    // besides the id, the pay type and the cashier: as the server's rule names them.
    ReceiptReturns(const QString &table, const QString &personColumn, const QStringList &uncopied);

    // Whether a return of the stored receipt would be stored: it is no return
    // itself, and it took no money or has fewer returns than receipts equal to it
    // that took money. False when it is gone or the read failed (the "SQL error"
    // box has said why).
    bool possible(int receiptId) const;

private:
    QString statement;
};
