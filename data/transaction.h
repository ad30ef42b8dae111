#pragma once

#include "data/writecontent.h"
#include "data/writekey.h"

#include <optional>

// What became of a keyed write: stored (now, or by an earlier try with the
// same values), failed (a box has said why), or stored by an earlier try with
// other values (no box yet: Transaction::storedOtherwise).
enum class WriteOutcome { Stored, Failed, StoredOtherwise };

// Statements run between construction and commit() take effect together or not
// at all: a transaction that is not committed is rolled back when it goes out of
// scope. Transactions do not nest: one begun while another is open on the same
// connection is refused (not open, no statement sent), so the inner one can
// never commit the outer one's work.
//
// A write the user asked for carries its key (WriteKey): the transaction claims
// it on the server right after it begins, with the digest of what the write
// stores (WriteContent). A key a stored write carried already ends the
// transaction there, undone: with alreadyStored() when that write stored the
// same, and the caller goes on as stored and stores nothing again; with
// storedOtherwise() when it stored something else, which the caller shows next
// to the input instead of passing the input off as stored. A keyed commit whose
// answer is lost is asked about by the key, on the connection opened again, so
// a checkpoint or a restart of the server meanwhile changes nothing; it stays
// untold only while the server cannot be reached, and the same key sent again
// later settles it.
class Transaction
{
public:
    // Who keeps the key for the write's next try: the caller (a dialog, until
    // the write is settled), or nobody (a key made for this transaction alone,
    // whose untold commit may then be stored: CommitOutcome::unknownSoFar).
    enum class KeyKept { ByCaller, Alone };

    Transaction();
    Transaction(const WriteKey &key, const WriteContent &content, KeyKept kept = KeyKept::ByCaller);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // False also once a failed statement's box has ended it (no box is shown
    // inside a transaction: SafeSqlQuery rolls it back first).
    bool isOpen() const;
    // The key's write is stored already: nothing was begun or stored now.
    bool alreadyStored() const { return stored; }
    // The key's write is stored already with other values: nothing was begun
    // or stored now, and no box has said so.
    bool storedOtherwise() const { return otherwise; }
    // What the stored write made, as settle() recorded it (a new row's id);
    // known after alreadyStored() and after a commit found stored by its key.
    std::optional<int> storedResult() const { return result; }
    // Records with the write what it made, so that a later try of the same key
    // learns it. False (after the SQL error box) when the server refused it.
    bool settle(int made);
    // False (after the SQL error box) when the transaction could not begin or end.
    bool commit();
    // Ends it undone now, before a box says why (no box waits inside a transaction).
    void rollback();

    // Whether the write whose key is being claimed on this thread is one whose
    // earlier try's commit nobody could tell about, its key kept by its window:
    // a failure of the claim leaves it untold, and its box says so.
    static bool claimingUntold();

private:
    void begin();
    void claim(const WriteContent &content);


    bool open = false;
    bool stored = false;
    bool otherwise = false;
    // The server process of the connection it began on.
    int process = 0;
    // The claimed key: asked about when the COMMIT's answer is lost.
    std::optional<WriteKey> key;
    KeyKept keyKept = KeyKept::ByCaller;
    std::optional<int> result;
};
