#include "services/receiptspanel.h"

#include "data/audit.h"
#include "data/paytypes.h"
#include "framework/cells.h"
#include "framework/suredialog.h"
#include "platform/messages.h"
#include "services/logbook.h"

#include <QPushButton>
#include <QTableView>

ReceiptsPanel::ReceiptsPanel(QWidget *parent, const QString &location, int printableColumn,
                             ReceiptProvider::Source loader)
    : QWidget(parent)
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
    connect(table, &QTableView::doubleClicked, this, &ReceiptsPanel::edit);
}

void ReceiptsPanel::setPerson(const Person &value)
{
    person = value;
    refresh();
    updateAddButton();
}

void ReceiptsPanel::clear()
{
    person = Person();
    clearRows();
    updateButtonStates();
}

void ReceiptsPanel::resizeColumns()
{
    table->resizeColumnsToContents();
}

void ReceiptsPanel::setWritePossible(bool value)
{
    writePossible = value;
    updateAddButton();
}

bool ReceiptsPanel::personStored()
{
    // A stored person is not written again: the personal form's unsaved edits
    // are stored by the card's own buttons, not with a receipt.
    if (person.getId() > 0)
        return true;
    emit writeRequested();
    // The card could not store the person: no receipt without its customer.
    return person.getId() > 0;
}

void ReceiptsPanel::audit(const QString &description) const
{
    Audit::instance()->writeEntry(location, description);
}

void ReceiptsPanel::removeRows(const QModelIndexList &indexes, const std::function<bool(int id)> &removeById)
{
    if (!SureDialog::ask(this, indexes.size()))
        return;
    for (const QModelIndex &index : indexes) {
        const int id = rowId(index);
        if (removeById(id))
            audit(QStringLiteral("Удалена запись: id = %1").arg(id));
    }
    refresh();
}

std::optional<PayType> ReceiptsPanel::returnPayType()
{
    std::optional<PayType> returnType = PayTypes::instance()->getReturn();
    if (!returnType)
        Messages::critical(this, QStringLiteral("Ошибка"),
                           QStringLiteral("Не задан способ оплаты с атрибутом \"Возврат\""));
    return returnType;
}

void ReceiptsPanel::showInvalidReceipt()
{
    Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
}

int ReceiptsPanel::rowId(const QModelIndex &index)
{
    return Cells::value(index, 0).toInt();
}

void ReceiptsPanel::printReceipt(const QModelIndex &index)
{
    receiptProvider->setTarget(rowId(index));
    receiptProvider->handle();
}

void ReceiptsPanel::updateButtonStates()
{
    const QModelIndexList rows = selectedRows();
    buttons.remove->setEnabled(!rows.isEmpty());
    buttons.makeReturn->setEnabled(!rows.isEmpty());
    buttons.receipt->setEnabled(!rows.isEmpty() && !Cells::value(rows.first(), printableColumn).isNull());
    updateAddButton();
}

// As on the extra-services panel: a new person can be stored with a receipt only
// once the name is complete.
void ReceiptsPanel::updateAddButton()
{
    buttons.add->setEnabled(person.getId() > 0 || writePossible);
}

QModelIndexList ReceiptsPanel::selectedRows() const
{
    return table->selectionModel()->selectedRows(0);
}
