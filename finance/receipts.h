#pragma once

#include "data/repository.h"
#include "finance/receipt.h"
#include "finance/receiptpropertyviewentry.h"
#include "finance/receiptreturns.h"
#include "finance/receiptviewentry.h"
#include "records/person.h"

#include <QDateTime>

// The extra-service lines, the property rented with them and its hand-back,
// and the receipt numbering that all three kinds of receipt share. Every write
// is one of the server's actions, made under the write's key. A return is a
// further line, the copy the server's return action makes of a paid one.
class Receipts : public Repository<Receipt>, public Singleton<Receipts>
{
public:
    // What became of a new numbering start.
    enum class NumberingStore {
        Stored,
        ChangedMeanwhile, // the counter no longer held the number shown: nothing stored
        Failed,           // the "SQL error" box has said why: nothing stored
    };

    Receipt fromQuery(QSqlQuery &query, int firstColumn) const override;
    // Never binds the line's id: a line read from a row is stored as a new row.
    // Without a key given, the write has one of its own.
    bool create(Receipt &receipt) const override { return create(receipt, WriteKey()); }
    bool create(Receipt &receipt, const WriteKey &key) const;
    // Leaves the line's person and its hand-back as they are stored.
    bool update(Receipt &receipt) const override { return update(receipt, WriteKey()); }
    bool update(Receipt &receipt, const WriteKey &key) const;
    bool removeById(int id) const override { return removeById(id, WriteKey()); }
    bool removeById(int id, const WriteKey &key) const;
    // What a write of the line stores: a new one's or, with its id, an edit's.
    static WriteContent content(const Receipt &receipt);
    std::optional<Receipt> byId(int id, bool loadRelations) const override;
    QList<Receipt> all(bool loadRelations) const override;

    // Whether the card may offer to return the line (ReceiptReturns::possible).
    bool returnPossible(int id) const { return returns.possible(id); }
    // Stores the return of the line (ReceiptReturns::store).
    std::optional<int> storeReturn(int id, const WriteKey &key) const { return returns.store(id, key); }

    // A person's lines, their rates and sums read through the figures (as the server wrote them).
    QList<ReceiptViewEntry> viewFor(int personId, MoneyFigures &figures) const;
    QList<ReceiptViewEntry> viewFor(const Person &person, MoneyFigures &figures) const;
    static ReceiptViewEntry receiptViewEntryFromQuery(QSqlQuery &query, int firstColumn, MoneyFigures &figures);

    QList<ReceiptPropertyViewEntry> propertyFor(int receiptId) const;
    QList<ReceiptPropertyViewEntry> propertyFor(const ReceiptViewEntry &entry) const;
    QList<ReceiptPropertyViewEntry> propertyFor(const Receipt &receipt) const;
    QList<ReceiptPropertyViewEntry> propertyForPerson(int personId) const;
    QList<ReceiptPropertyViewEntry> propertyForPerson(const Person &person) const;
    static ReceiptPropertyViewEntry receiptPropertyViewEntryFromQuery(QSqlQuery &query, int firstColumn);

    // The statements of a person's reads (":id" the person's id), for the benchmark.
    enum class PersonRead { View, Property };
    static QString personStatement(PersonRead read);

    // Records (received) or cancels the hand-back of the line's item; the
    // moment counts only when it is recorded, and the receiver is whoever records it.
    // Stored only while the line has the version it was read with (VersionedRow);
    // a stored mark gives the line its new version.
    bool updateReceiveStatus(Receipt &line, bool received, const QDateTime &receiveTime,
                             const WriteKey &key = WriteKey()) const;
    // What such a mark stores.
    static WriteContent receiveContent(int id, bool received, const QDateTime &receiveTime);

    // The next number of the counter all receipts share; none after a failed
    // draw (the "SQL error" box has been shown).
    std::optional<int> drawNumber() const;
    // Draws a number into the line; a failed draw leaves its number as it was.
    bool assignNumber(Receipt &receipt) const;
    // The number the next receipt gets; none when it cannot be read, which a box
    // has said why (the "SQL error" box, or the one of a counter that is not there).
    std::optional<int> getAvailableNumber() const;
    // Sets the number the next receipt gets, as typed, only while the counter
    // still holds `shown`, the number the user saw. The server takes starts from
    // 1 to lastNumberingStart, which leaves the draws room before the integer's end.
    NumberingStore setAvailableNumber(int number, int shown) const;
    static constexpr int lastNumberingStart = 2000000000;

private:
    static QVariantMap bindings(const Receipt &receipt);
    Receipt withRelations(QSqlQuery &query) const;
    QList<ReceiptPropertyViewEntry> selectProperty(const QString &statement, int id) const;

    const ReceiptReturns returns{QStringLiteral("receipts"), QStringLiteral("receipt_returns"),
                                 QStringLiteral("receipt_return")};
};
