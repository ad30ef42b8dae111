#pragma once

#include "documents/receiptprovider.h"
#include "services/cardpanel.h"

#include <QModelIndex>

class Logbook;
class QAbstractItemModel;
class QPushButton;
class QTableView;

// A card panel of one person's receipts of one kind in one table, with
// "Добавить", "Возврат", "Удалить" and "Кв-ция": what does not depend on the
// kind. Stored additions, changes and deletions are audited under the panel's
// location; the rows and the receipt dialog are typed by TypedReceiptsPanel.
class ReceiptsPanel : public CardPanel
{
    Q_OBJECT
public:
    ~ReceiptsPanel() override;

public slots:
    virtual void add() = 0;
    virtual void edit(const QModelIndex &index) = 0;
    virtual void remove(const QModelIndexList &indexes) = 0;
    virtual void makeReturn(const QModelIndex &index) = 0;
    void printReceipt(const QModelIndex &index);
    void updateButtonStates();

protected:
    struct Buttons
    {
        QPushButton *add;
        QPushButton *remove;
        QPushButton *makeReturn;
        QPushButton *receipt;
    };

    // "Кв-ция" needs a value in printableColumn of the first selected row.
    ReceiptsPanel(QWidget *parent, const QString &location, int printableColumn, ReceiptProvider::Source loader);

    // Shows the model in the table, connects the buttons and empties the panel.
    void connectTable(QTableView *table, QAbstractItemModel *model, const Buttons &buttons);
    void resizeColumns();
    virtual void clearRows() = 0;
    // Whether the card may offer to return the row's receipt.
    virtual bool returnPossible(const QModelIndex &index) const = 0;

    // Asks the card to store a new person; false when it is still not stored.
    // A stored person is not written again.
    bool personStored();
    // Asks once, removes each row with removeById, audits each removal, reloads.
    void removeReceipts(const QModelIndexList &indexes, const RemoveById &removeById);

    Logbook *logbook;
    // Where the panel's additions, changes and deletions are journalled.
    const QString location;

private:
    void showPerson() override;
    void clearShown() override;
    void writePossibleChanged() override;
    QModelIndexList selectedRows() const;
    void updateAddButton();

    const int printableColumn;
    ReceiptProvider *receiptProvider;
    QTableView *table = nullptr;
    Buttons buttons{};
};
