#pragma once

// Statements run between construction and commit() take effect together or not
// at all: a transaction that is not committed is rolled back when it goes out of
// scope. Transactions do not nest.
class Transaction
{
public:
    Transaction();
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return open; }
    // False (after the SQL error box) when the transaction could not begin or end.
    bool commit();

private:
    bool open = false;
};
