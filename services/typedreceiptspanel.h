#pragma once

#include "framework/entitytablemodel.h"
#include "framework/keptwrite.h"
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

    // No rows at all when a figure among them is past what the program holds.
    void refresh() override
    {
        MoneyFigures figures;
        QList<Row> rows = Repository::instance()->viewFor(person, figures);
        if (figures.refused(location, this))
            rows.clear();
        receiptsModel->setEntries(rows);
        resizeColumns();
    }

    void add() override
    {
        if (!lostWriteSettled())
            return;
        receiptDialog->fetch();
        receiptDialog->clear();
        KeptWrite<Repository> write(receiptDialog, journal());
        Receipt receipt;
        const bool written = receiptDialog->execWriting([this, &receipt, &write] {
            if (!personStored())
                return false;
            receipt = receiptDialog->getEntity();
            receipt.setWhom(person);
            return applyNumberAndCashier(receipt, write.drawnNumber()) && write.store(receipt);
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
        KeptWrite<Repository> write(receiptDialog, journal());
        Receipt receipt;
        const bool written = receiptDialog->execWriting([this, &receipt, &write] {
            receipt = receiptDialog->getEntity();
            return applyNumberAndCashier(receipt, write.drawnNumber())
                   && (write.store(receipt) || receiptDialog->writeFailed(receipt));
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

    typename KeptWrite<Repository>::Journal journal() const
    {
        return {location, QStringLiteral("Добавлена запись: %1"), QStringLiteral("Отредактирована запись: %1")};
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
