#include "editors/checkoutformulawidget.h"

#include "data/checkoutformulas.h"
#include "editors/checkoutformuladialog.h"
#include "editors/checkoutformulaperioddialog.h"
#include "framework/changedelsewhere.h"
#include "framework/checkoutformulaperiodtypedelegate.h"
#include "framework/columndelegates.h"

#include <QItemSelectionModel>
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
    bindPane(periodsModel, [this](std::optional<int> formula) { showPeriodsOf(formula); },
             PaneButtons::WhileRowSelected);
    setPaneButtonTexts(QStringLiteral("Добавить период"), QStringLiteral("Удалить период"));
    // One formula at a time, so that the pane and the period operations name the same one.
    primaryView()->setSelectionMode(QAbstractItemView::SingleSelection);

    QTableView *pane = secondaryView();
    ColumnDelegates::install(pane, CheckoutFormulaPeriod::columns());
    pane->setItemDelegateForColumn(CheckoutFormulaPeriod::Type, new CheckoutFormulaPeriodTypeDelegate(this));

    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CheckoutFormulaWidget::updatePeriodsView);
    connect(pane, &QTableView::doubleClicked, this, &CheckoutFormulaWidget::editPeriod);
}

void CheckoutFormulaWidget::showPeriods(const QList<CheckoutFormulaPeriod> &periods)
{
    periodsModel->setEntries(periods);
    secondaryView()->resizeColumnsToContents();
    secondaryView()->sortByColumn(CheckoutFormulaPeriod::Id, Qt::AscendingOrder);
}

// The pane follows the rows that have just become selected.
void CheckoutFormulaWidget::updatePeriodsView(const QItemSelection &selected, const QItemSelection &)
{
    followSelection(selected);
}

void CheckoutFormulaWidget::showPeriodsOf(std::optional<int> formula)
{
    if (!formula) {
        periodsModel->setEntries({});
        return;
    }
    showPeriods(CheckoutFormulas::instance()->getPeriods(*formula));
}

std::optional<int> CheckoutFormulaWidget::getSelectedFormulaId() const
{
    return selectedId();
}

void CheckoutFormulaWidget::refreshPeriodsView()
{
    const std::optional<int> formula = getSelectedFormulaId();
    showPeriods(formula ? CheckoutFormulas::instance()->getPeriods(*formula) : QList<CheckoutFormulaPeriod>());
}

void CheckoutFormulaWidget::handleAssign()
{
    const auto ask = [this](int) {
        periodDialog->clear();
        return periodDialog->exec() == QDialog::Accepted;
    };
    changeSelected(ask, [this](int formula) {
        CheckoutFormulaPeriod period = periodDialog->toEntity();
        period.setFormulaId(formula);
        if (!CheckoutFormulas::instance()->addPeriod(period))
            return;
        refreshPeriodsView();
        Audit::instance()->logCreate(periodsLocation, period);
    });
}

void CheckoutFormulaWidget::editPeriod(const QModelIndex &index)
{
    const auto ask = [this, &index](int) {
        periodDialog->fromIndex(index);
        return periodDialog->exec() == QDialog::Accepted;
    };
    changeSelected(ask, [this, &index](int formula) { storePeriod(index, formula); });
}

// Stores the period as edited in the dialog over the row the pane read.
void CheckoutFormulaWidget::storePeriod(const QModelIndex &index, int formula)
{
    CheckoutFormulaPeriod period = periodDialog->toEntity();
    const CheckoutFormulaPeriod &read = periodsModel->entries.at(index.row());
    period.setId(read.getId());
    period.setRowVersion(read.getRowVersion());
    period.setFormulaId(formula);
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
    for (const QModelIndex &row : secondaryView()->selectionModel()->selectedRows(CheckoutFormulaPeriod::Id))
        ids.append(row.data().toInt());
    for (int id : qAsConst(ids)) {
        if (CheckoutFormulas::instance()->removePeriod(id))
            refreshPeriodsView();
    }
}
