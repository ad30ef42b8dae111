#include "editors/checkoutformulawidget.h"

#include "data/checkoutformulas.h"
#include "editors/checkoutformuladialog.h"
#include "editors/checkoutformulaperioddialog.h"
#include "framework/changedelsewhere.h"
#include "framework/checkoutformulaperiodtypedelegate.h"
#include "framework/datetimeformatdelegate.h"
#include "ui_editabletablewidget.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

namespace {
const QString periodsLocation = QStringLiteral("Расчетная формула: периоды");
}

CheckoutFormulaWidget::CheckoutFormulaWidget(QWidget *parent)
    : EntityWidget<CheckoutFormula>(parent, CheckoutFormulas::instance(), new CheckoutFormulaDialog)
    , periodsModel(new EntityTableModel<CheckoutFormulaPeriod>(this))
    , periodDialog(new CheckoutFormulaPeriodDialog(this))
{
    setWindowTitle(QStringLiteral("Расчетная формула"));
    setPermissionNode(QStringLiteral("count_hour"));
    setDoublePaned(true);
    setPeriodActionsEnabled(false);
    assignButton->setText(QStringLiteral("Добавить период"));
    unassignButton->setText(QStringLiteral("Удалить период"));
    // One formula at a time, so that the pane and the period operations name the same one.
    primaryView()->setSelectionMode(QAbstractItemView::SingleSelection);

    QTableView *pane = ui->secondaryTableView;
    pane->setModel(periodsModel);
    pane->setItemDelegateForColumn(CheckoutFormulaPeriod::Start,
                                   new DateTimeFormatDelegate(this, DateTimeFormatDelegate::Time));
    pane->setItemDelegateForColumn(CheckoutFormulaPeriod::End,
                                   new DateTimeFormatDelegate(this, DateTimeFormatDelegate::Time));
    pane->setItemDelegateForColumn(CheckoutFormulaPeriod::Type, new CheckoutFormulaPeriodTypeDelegate(this));

    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CheckoutFormulaWidget::updatePeriodsView);
    connect(pane, &QTableView::doubleClicked, this, &CheckoutFormulaWidget::editPeriod);
}

void CheckoutFormulaWidget::setPeriodActionsEnabled(bool enabled)
{
    assignButton->setEnabled(enabled);
    unassignButton->setEnabled(enabled);
}

// Period changes need the write right: the buttons follow the selection only with it.
void CheckoutFormulaWidget::handlePermissionUpdate()
{
    EntityWidget<CheckoutFormula>::handlePermissionUpdate();
    if (!canWrite())
        setPeriodActionsEnabled(false);
}

void CheckoutFormulaWidget::showPeriods(const QList<CheckoutFormulaPeriod> &periods)
{
    periodsModel->setEntries(periods);
    ui->secondaryTableView->resizeColumnsToContents();
    ui->secondaryTableView->sortByColumn(0, Qt::AscendingOrder);
}

// The pane follows the rows that have just become selected.
void CheckoutFormulaWidget::updatePeriodsView(const QItemSelection &selected, const QItemSelection &)
{
    setPeriodActionsEnabled(!selected.isEmpty() && canWrite());
    if (selected.isEmpty()) {
        periodsModel->setEntries({});
        return;
    }
    const QModelIndex first = selected.indexes().first();
    showPeriods(CheckoutFormulas::instance()->getPeriods(first.sibling(first.row(), 0).data().toInt()));
}

std::optional<int> CheckoutFormulaWidget::getSelectedFormulaId() const
{
    const QModelIndexList rows = primaryView()->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().data().toInt();
}

void CheckoutFormulaWidget::refreshPeriodsView()
{
    const std::optional<int> formula = getSelectedFormulaId();
    showPeriods(formula ? CheckoutFormulas::instance()->getPeriods(*formula) : QList<CheckoutFormulaPeriod>());
}

void CheckoutFormulaWidget::handleAssign()
{
    const std::optional<int> formula = getSelectedFormulaId();
    if (!formula || !canWrite())
        return;
    periodDialog->clear();
    if (periodDialog->exec() != QDialog::Accepted)
        return;
    CheckoutFormulaPeriod period = periodDialog->toEntity();
    period.setFormulaId(*formula);
    if (!CheckoutFormulas::instance()->addPeriod(period))
        return;
    refreshPeriodsView();
    Audit::instance()->logCreate(periodsLocation, period);
}

void CheckoutFormulaWidget::editPeriod(const QModelIndex &index)
{
    const std::optional<int> formula = getSelectedFormulaId();
    if (!formula || !canWrite())
        return;
    periodDialog->fromIndex(index);
    if (periodDialog->exec() != QDialog::Accepted)
        return;
    CheckoutFormulaPeriod period = periodDialog->toEntity();
    const CheckoutFormulaPeriod &read = periodsModel->entries.at(index.row());
    period.setId(read.getId());
    period.setRowVersion(read.getRowVersion());
    period.setFormulaId(*formula);
    if (!CheckoutFormulas::instance()->updatePeriod(period)) {
        if (period.isChangedElsewhere() && ChangedElsewhere::askReload(this))
            refreshPeriodsView();
        return;
    }
    refreshPeriodsView();
    Audit::instance()->logEdit(periodsLocation, period);
}

// Ids are read before the first removal, since the pane is refilled after each.
void CheckoutFormulaWidget::handleUnassign()
{
    if (!canWrite())
        return;
    QList<int> ids;
    for (const QModelIndex &row : ui->secondaryTableView->selectionModel()->selectedRows(0))
        ids.append(row.data().toInt());
    for (int id : qAsConst(ids)) {
        if (CheckoutFormulas::instance()->removePeriod(id))
            refreshPeriodsView();
    }
}
