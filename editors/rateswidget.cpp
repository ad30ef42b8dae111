#include "editors/rateswidget.h"

#include "data/rates.h"
#include "data/rooms.h"
#include "editors/ratesdialog.h"
#include "editors/ratestablemodel.h"
#include "framework/columndelegates.h"

#include <QTableView>

RatesWidget::RatesWidget(QWidget *parent)
    : EntityWidget<Rate>(parent, Rates::instance(), new RatesDialog, new RatesTableModel)
{
    setWindowTitle(QStringLiteral("Тарифы"));
    setPermissionNode(QStringLiteral("rates"));
    ColumnDelegates::install(primaryView(), Rate::columns());
    setCheckboxText(QStringLiteral("Наследовать номера при копировании"));
    setCheckboxVisible(true);
}

// A copy writes no journal entry; with the check box on it is bound to every
// room of the source rate, of whatever legal unit, and a failed binding is passed over.
bool RatesWidget::handleDuplicate(const QModelIndex &index)
{
    Rate copy;
    if (!runCopyOf(index, copy))
        return false;
    if (isCheckboxChecked()) {
        const int source = index.siblingAtColumn(Rate::Id).data(Qt::DisplayRole).toInt();
        for (const Room &room : Rooms::instance()->byRate(source, false))
            Rooms::instance()->bindRate(room, copy);
    }
    handleUpdate();
    return true;
}
