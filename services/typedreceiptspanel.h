#pragma once

#include "finance/journalledwrite.h"
#include "framework/entitytablemodel.h"
#include "services/numberandcashier.h"
#include "services/receiptspanel.h"

#include <QDialog>

// A receipts panel of one kind: its repository, the rows its table shows and
// its receipt dialog. A stored addition or change is audited, confirmed with
// sendPaymentCallback and shown; returns and deletions are never confirmed.
template<typename Repository, typename Row, typename Dialog>
class TypedReceiptsPanel : public ReceiptsPanel
{
public:
    using Receipt = typename Repository::Entity;

    void refresh() override
    {
        receiptsModel->setEntries(Repository::instance()->viewFor(person));
        resizeColumns();
    }

    void add() override
    {
        receiptDialog->fetch();
        receiptDialog->clear();
        const WriteKey key;
        Receipt receipt;
        const bool written = receiptDialog->execWriting([this, &receipt, &key] {
            if (!personStored())
                return false;
            receipt = receiptDialog->getEntity();
            receipt.setWhom(person);
            const Repository &receipts = *Repository::instance();
            return applyNumberAndCashier(receipt, receipts)
                   && JournalledWrite::run(
                       key, [&] { return receipts.create(receipt, key); }, location,
                       [&] { return QStringLiteral("Добавлена запись: %1").arg(receipt.toString()); },
                       [&receipt](int made) { receipt.setId(made); });
        });
        if (written)
            stored(receipt);
    }

    // A row gone meanwhile runs no dialog, so no other receipt is written over.
    void edit(const QModelIndex &index) override
    {
        receiptDialog->fetch();
        if (!receiptDialog->setupFromId(rowId(index))) {
            showInvalidReceipt();
            return;
        }
        const WriteKey key;
        Receipt receipt;
        const bool written = receiptDialog->execWriting([this, &receipt, &key] {
            receipt = receiptDialog->getEntity();
            const Repository &receipts = *Repository::instance();
            return applyNumberAndCashier(receipt, receipts)
                   && (JournalledWrite::run(
                           key, [&] { return receipts.update(receipt, key); }, location,
                           [&] { return QStringLiteral("Отредактирована запись: %1").arg(receipt.toString()); })
                       || receiptDialog->writeFailed(receipt));
        });
        if (written)
            stored(receipt);
        else
            reloadIfChangedElsewhere(receipt);
    }

    void remove(const QModelIndexList &indexes) override
    {
        removeReceipts(indexes,
                       [](int id, const WriteKey &key) { return Repository::instance()->removeById(id, key); });
    }

    void makeReturn(const QModelIndex &index) override
    {
        storeReturn<Repository>(index);
    }

protected:
    TypedReceiptsPanel(QWidget *parent, const QString &location, int printableColumn, ReceiptProvider::Source loader)
        : ReceiptsPanel(parent, location, printableColumn, std::move(loader))
        , receiptsModel(new EntityTableModel<Row>(this))
        , receiptDialog(new Dialog(this))
    {
    }

    void setUpTable(QTableView *table, const Buttons &buttons)
    {
        connectTable(table, receiptsModel, buttons);
    }

    virtual void sendPaymentCallback(const Receipt &receipt) = 0;

private:
    void clearRows() override
    {
        receiptsModel->setEntries({});
    }

    bool returnPossible(const QModelIndex &index) const override
    {
        return Repository::instance()->returnPossible(rowId(index));
    }

    // The receipt and its journal entry are stored: it is confirmed and shown.
    void stored(const Receipt &receipt)
    {
        sendPaymentCallback(receipt);
        refresh();
    }

    EntityTableModel<Row> *receiptsModel;
    Dialog *receiptDialog;
};
