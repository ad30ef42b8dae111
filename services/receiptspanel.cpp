#include "services/receiptspanel.h"

#include "data/audit.h"
#include "framework/cells.h"
#include "services/logbook.h"

#include <QPushButton>
#include <QTableView>

ReceiptsPanel::ReceiptsPanel(QWidget *parent, const QString &location, int printableColumn,
                             ReceiptProvider::Source loader)
    : CardPanel(parent)
    , logbook(new Logbook(this))
    , location(location)
    , printableColumn(printableColumn)
    , receiptProvider(new ReceiptProvider(this))
{
    receiptProvider->setSource(std::move(loader));
}

ReceiptsPanel::~ReceiptsPanel() = default;

void ReceiptsPanel::connectTable(QTableView *view, QAbstractItemModel *model, const Buttons &panelButtons)
{
    table = view;
    buttons = panelButtons;
    table->setModel(model);
    clear();

    connect(buttons.add, &QPushButton::clicked, this, &ReceiptsPanel::add);
    connect(buttons.remove, &QPushButton::clicked, this, [this] {
        if (!selectedRows().isEmpty())
            remove(selectedRows());
    });
    connect(buttons.makeReturn, &QPushButton::clicked, this, [this] {
        if (!selectedRows().isEmpty())
            makeReturn(selectedRows().first());
    });
    connect(buttons.receipt, &QPushButton::clicked, this, [this] {
        if (!selectedRows().isEmpty())
            printReceipt(selectedRows().first());
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ReceiptsPanel::updateButtonStates);
    // Rows read anew drop the selection without a word: the buttons follow.
    connect(model, &QAbstractItemModel::modelReset, this, &ReceiptsPanel::updateButtonStates);
    connect(table, &QTableView::doubleClicked, this, &ReceiptsPanel::edit);
}

void ReceiptsPanel::showPerson()
{
    refresh();
    updateAddButton();
}

void ReceiptsPanel::clearShown()
{
    clearRows();
    updateButtonStates();
}

void ReceiptsPanel::resizeColumns()
{
    table->resizeColumnsToContents();
}

void ReceiptsPanel::writePossibleChanged()
{
    updateAddButton();
}

bool ReceiptsPanel::personStored()
{
    // A stored person is not written again: the personal form's unsaved edits
    // are stored by the card's own buttons, not with a receipt. Without the
    // person the card could not store, no receipt is stored either.
    return isStored() || requestWrite();
}

void ReceiptsPanel::removeReceipts(const QModelIndexList &indexes, const RemoveById &removeById)
{
    removeRows(indexes, removeById, location, QStringLiteral("Удалена запись: id = %1"));
}

void ReceiptsPanel::printReceipt(const QModelIndex &index)
{
    receiptProvider->setTarget(rowId(index));
    receiptProvider->handle();
}

void ReceiptsPanel::updateButtonStates()
{
    const QModelIndexList rows = selectedRows();
    enableButton(buttons.remove, !rows.isEmpty());
    // A receipt returned already, or a return, is returned no more.
    enableButton(buttons.makeReturn, !rows.isEmpty() && returnPossible(rows.first()));
    enableButton(buttons.receipt, !rows.isEmpty() && !Cells::value(rows.first(), printableColumn).isNull());
    updateAddButton();
}

// As on the extra-services panel: a new person can be stored with a receipt only
// once the name is complete.
void ReceiptsPanel::updateAddButton()
{
    enableButton(buttons.add, addPossible());
}

QModelIndexList ReceiptsPanel::selectedRows() const
{
    return table->selectionModel()->selectedRows(0);
}
