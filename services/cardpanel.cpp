#include "services/cardpanel.h"

#include "data/audit.h"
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

bool CardPanel::removeRows(const QModelIndexList &indexes, const std::function<bool(int id)> &removeById,
                           const QString &location, const QString &entry)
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
    for (const int id : qAsConst(ids)) {
        if (removeById(id) && !location.isEmpty())
            Audit::instance()->writeEntry(location, entry.arg(id));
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

std::optional<PayType> CardPanel::returnPayType()
{
    std::optional<PayType> returnType = PayTypes::instance()->getReturn();
    if (!returnType)
        Messages::critical(this, QStringLiteral("Ошибка"),
                           QStringLiteral("Не задан способ оплаты с атрибутом \"Возврат\""));
    return returnType;
}
