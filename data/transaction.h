#pragma once

// Statements run between construction and commit() take effect together or not
// at all: a transaction that is not committed is rolled back when it goes out of
// scope. Transactions do not nest: one begun while another is open on the same
// connection is refused (not open, no statement sent), so the inner one can
// never commit the outer one's work.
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
