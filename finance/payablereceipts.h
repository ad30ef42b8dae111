#pragma once

#include "data/paytypes.h"
#include "data/repository.h"
#include "data/users.h"
#include "finance/receiptreturns.h"
#include "finance/receipts.h"
#include "records/person.h"

// The repository of a kind of payable receipt (Receipt derives from
// PayableReceipt) and of its list rows. Every kind reads and writes alike and
// differs in its statements, its values and its joined row; it gives its list
// rows' statement and reader as `viewStatement()` and `viewEntryFromQuery(query, figures)`.
// Every write is one of the server's actions, made under the write's key.
template<typename Kind, typename Receipt, typename ViewEntry>
class PayableReceipts : public Repository<Receipt>
{
    using Base = Repository<Receipt>;

public:
    // Stores the kind's values and the person. Without a key given, the write
    // has one of its own.
    bool create(Receipt &receipt) const override { return create(receipt, WriteKey()); }
    bool create(Receipt &receipt, const WriteKey &key) const
    {
        QVariantMap values = bindings(receipt);
        values.insert(QStringLiteral(":whom"), receipt.getWhom().getId());
        return Base::createByAction(statements.insert, values, key, receipt);
    }

    // Writes the kind's values only: a receipt's person never changes once it is stored.
    bool update(Receipt &receipt) const override { return update(receipt, WriteKey()); }
    bool update(Receipt &receipt, const WriteKey &key) const
    {
        return Base::editByAction(statements.update, bindings(receipt), key, receipt);
    }

    bool removeById(int id) const override { return removeById(id, WriteKey()); }
    bool removeById(int id, const WriteKey &key) const { return Base::actOnId(statements.remove, id, key); }

    // What a write of the receipt stores: a new one's or, with its id, an edit's.
    WriteContent content(const Receipt &receipt) const
    {
        const std::optional<PayType> payType = receipt.getPayType();
        WriteContent content = WriteContent::ofRow(receipt.getId(), statements.insert, statements.update);
        content.hidden(QStringLiteral("person"), receipt.getId() > 0 ? QVariant() : QVariant(receipt.getWhom().getId()))
            .field(QStringLiteral("Номер квитанции"), Utils::optionalToQVariant(receipt.getNumber()))
            .field(QStringLiteral("Способ оплаты"), Utils::idOrNull(payType), payType ? payType->getName() : QStringLiteral("Ожидает оплаты"))
            .field(QStringLiteral("Дата оплаты"), Utils::optionalToQVariant(receipt.getPayDate()));
        kindContent(content, receipt);
        return content;
    }

    std::optional<Receipt> byId(int id, bool loadRelations) const override
    {
        if (!loadRelations)
            return Base::selectOne(statements.byId, idBinding(id));
        return Base::selectOne(statements.byIdJoined, idBinding(id), joinedReader());
    }

    QList<Receipt> all(bool loadRelations) const override
    {
        if (!loadRelations)
            return Base::selectList(statements.all);
        return Base::selectList(statements.allJoined, {}, joinedReader());
    }

    // Draws a number into the receipt; a failed draw leaves it as it was.
    bool assignNumber(Receipt &receipt) const
    {
        const std::optional<int> number = Receipts::instance()->drawNumber();
        if (number)
            receipt.setNumber(number);
        return number.has_value();
    }

    // Whether the card may offer to return the receipt (ReceiptReturns::possible).
    bool returnPossible(int id) const { return returns.possible(id); }
    // Stores the return of the receipt (ReceiptReturns::store).
    std::optional<int> storeReturn(int id, const WriteKey &key) const { return returns.store(id, key); }

    // A person's rows, their figures read through the figures (as the server wrote them).
    QList<ViewEntry> viewFor(int personId, MoneyFigures &figures) const
    {
        return Base::template selectRows<ViewEntry>(
            Kind::viewStatement(), idBinding(personId),
            [&figures](QSqlQuery &query) { return Kind::viewEntryFromQuery(query, figures); }, Base::Scan::Scrollable,
            Base::Numbers::AsText);
    }

    QList<ViewEntry> viewFor(const Person &person, MoneyFigures &figures) const
    {
        return viewFor(person.getId(), figures);
    }

protected:
    // The kind's statements, in the order of the operations that run them. The
    // writes call the server's actions with the write's ":key". A joined row
    // holds the receipt's columns first and the blocks of what it refers to
    // after them; the reads by id select the row's version as "xmin".
    struct Statements
    {
        QString insert;     // the new receipt's id, from the kind's values and ":whom"
        QString update;     // the row's new version, from ":id", ":row_version" and the kind's values
        QString remove;     // ":id"
        QString byId;       // ":id"
        QString byIdJoined; // ":id"
        QString all;
        QString allJoined;
    };

    PayableReceipts(Statements kindStatements, ReceiptReturns kindReturns)
        : statements(std::move(kindStatements))
        , returns(std::move(kindReturns))
    {
    }

    // The values of a write, the person's but for an insert.
    virtual QVariantMap bindings(const Receipt &receipt) const = 0;
    // The kind's own values among what a write stores (content).
    virtual void kindContent(WriteContent &content, const Receipt &receipt) const = 0;
    // The receipt of a joined row.
    virtual Receipt withRelations(QSqlQuery &query) const = 0;

    static QVariantMap idBinding(int id) { return {{QStringLiteral(":id"), id}}; }

    // The values every kind writes: the number under the kind's placeholder,
    // the pay type and the pay date (NULL for what it lacks). The cashier is the
    // server's.
    static QVariantMap paymentBindings(const Receipt &receipt, const QString &numberPlaceholder)
    {
        return {{numberPlaceholder, Utils::optionalToQVariant(receipt.getNumber())},
                {QStringLiteral(":pay_type"), Utils::idOrNull(receipt.getPayType())},
                {QStringLiteral(":pay_date"), Utils::optionalToQVariant(receipt.getPayDate())}};
    }

    // Only a receipt with a pay type takes the pay type and the cashier whole
    // from their blocks of a joined row, the cashier even when the row has none
    // (the users reader then gives the all-NULL block's user); a receipt
    // awaiting payment keeps the cashier of its own row.
    static void readPayment(QSqlQuery &query, Receipt &receipt, int payTypeColumn, int cassirColumn)
    {
        if (!receipt.getPayType())
            return;
        receipt.setPayType(PayTypes::instance()->fromQuery(query, payTypeColumn));
        receipt.setCassir(Users::instance()->fromQuery(query, cassirColumn));
    }

private:
    typename Base::RowReader joinedReader() const
    {
        return [this](QSqlQuery &query) { return withRelations(query); };
    }

    const Statements statements;
    const ReceiptReturns returns;
};
