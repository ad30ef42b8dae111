#pragma once

#include <optional>

class WriteKey;

// Statements run between construction and commit() take effect together or not
// at all: a transaction that is not committed is rolled back when it goes out of
// scope. Transactions do not nest: one begun while another is open on the same
// connection is refused (not open, no statement sent), so the inner one can
// never commit the outer one's work.
class Transaction
{
public:
    Transaction();
    // A transaction of the write that carries the key: the key is stored with
    // what it writes. When a write with the key is stored already, nothing is
    // begun: alreadyStored() says so, and storedResult() what it made.
    explicit Transaction(const WriteKey &key);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return open; }
    bool alreadyStored() const { return stored; }
    std::optional<int> storedResult() const { return result; }
    // False (after the SQL error box) when the transaction could not begin or end.
    bool commit();

private:
    bool open = false;
    bool stored = false;
    std::optional<int> result;
};
