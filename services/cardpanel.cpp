#include "services/cardpanel.h"

#include "finance/journalledwrite.h"
#include "data/paytypes.h"
#include "data/versionedrow.h"
#include "framework/cells.h"
#include "framework/changedelsewhere.h"
#include "framework/suredialog.h"
#include "platform/messages.h"

#include <algorithm>
#include <functional>

CardPanel::CardPanel(QWidget *parent)
    : QWidget(parent)
{
}

void CardPanel::setPerson(const Person &value)
{
    person = value;
    ++personsHanded;
    showPerson();
}

void CardPanel::clear()
{
    person = Person();
    clearShown();
}

void CardPanel::setWritePossible(bool value)
{
    writePossible = value;
    writePossibleChanged();
}

bool CardPanel::requestWrite()
{
    const int handedBefore = personsHanded;
    emit writeRequested();
    return personsHanded != handedBefore && isStored();
}

int CardPanel::rowId(const QModelIndex &index, int column)
{
    return Cells::value(index, column).toInt();
}

bool CardPanel::removeRows(const QModelIndexList &indexes, const RemoveById &removeById, const QString &location,
                           const QString &entry)
{
    if (!SureDialog::ask(this, indexes.size()))
        return false;
    // Newest first: a return goes before the receipt it returns, which the
    // server keeps while a return of it stands.
    QVector<int> ids;
    ids.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        ids.append(rowId(index));
    std::sort(ids.begin(), ids.end(), std::greater<int>());
    // Each removal and its journal entry are stored together, under a key of
    // their own, made for the one try (the rows are read again after it).
    for (const int id : qAsConst(ids)) {
        const WriteKey key;
        JournalledWrite::run(key, WriteContent(QStringLiteral("remove")).hidden(location, id),
                             [&] { return removeById(id, key); }, location, [&] { return entry.arg(id); });
    }
    refresh();
    return true;
}

void CardPanel::reloadIfChangedElsewhere(const VersionedRow &row)
{
    if (row.isChangedElsewhere() && ChangedElsewhere::askReload(this))
        refresh();
}

void CardPanel::showInvalidReceipt()
{
    Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Некорректная квитанция"));
}

void CardPanel::enableButton(QWidget *button, bool enabled)
{
    if (!enabled && button->window()->focusWidget() == button)
        setFocus(Qt::OtherFocusReason);
    button->setEnabled(enabled);
}
