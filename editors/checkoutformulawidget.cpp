/*
 * Shows checkout formulas in the primary view and the selected formula's periods in the secondary
 * one, and lets the periods be added, edited and removed. A selection change leads to the pane
 * being refilled from the CheckoutFormulas repository. Adding and editing share one dialog: its OK
 * step rechecks the right to write, builds the period from the fields and stores it through
 * periodWrites(). After a change the pane is read again instead of being patched, so it shows what
 * the repository returns.
 */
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
// Names the place of the change in the audit entries for added and edited periods.
const QString periodsLocation = QStringLiteral("Расчетная формула: периоды");
}

CheckoutFormulaWidget::CheckoutFormulaWidget(QWidget *parent)
    : EntityWidget<CheckoutFormula>(parent, CheckoutFormulas::instance(), new CheckoutFormulaDialog)
    , periodsModel(new EntityTableModel<CheckoutFormulaPeriod>(this))
    , periodDialog(new CheckoutFormulaPeriodDialog(this))
{
    setWindowTitle(QStringLiteral("Расчетная формула"));
    setPermissionNode(QStringLiteral("count_hour"));
    // The callback gets a formula's id, or nothing when the pane has no formula to show and must
    // be emptied.
    bindPane(periodsModel, [this](std::optional<int> formula) { showPeriodsOf(formula); },
             PaneButtons::WhileRowSelected);
    setPaneButtonTexts(QStringLiteral("Добавить период"), QStringLiteral("Удалить период"));
    // One formula at a time, so that the pane and the period operations name the same one.
    primaryView()->setSelectionMode(QAbstractItemView::SingleSelection);

    QTableView *pane = secondaryView();
    ColumnDelegates::install(pane, CheckoutFormulaPeriod::columns());
    // Comes after install(), because a later delegate for a column replaces an earlier one.
    pane->setItemDelegateForColumn(CheckoutFormulaPeriod::Type, new CheckoutFormulaPeriodTypeDelegate(this));

    // This binds to the selection model the view has now; giving the view another model later
    // would create a new one, and the connection would have to be made again.
    connect(primaryView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CheckoutFormulaWidget::updatePeriodsView);
    connect(pane, &QTableView::doubleClicked, this, &CheckoutFormulaWidget::editPeriod);
    // A period nobody could tell stored or not is read as the server holds it.
    connect(periodDialog, &DialogWithValidation::writeUntold, this, &CheckoutFormulaWidget::refreshPeriodsView);
}

void CheckoutFormulaWidget::showPeriods(const QList<CheckoutFormulaPeriod> &periods)
{
    periodsModel->setEntries(periods);
    secondaryView()->resizeColumnsToContents();
    // Sorting on each fill returns the rows to id order, also when the user had sorted the pane by
    // another column.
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
    // With no formula selected an empty list goes in, so no periods of an earlier selection stay
    // in view.
    const std::optional<int> formula = getSelectedFormulaId();
    showPeriods(formula ? CheckoutFormulas::instance()->getPeriods(*formula) : QList<CheckoutFormulaPeriod>());
}

// The period is written from the dialog's OK: a write that fails leaves it
// open, and the rights are checked again first, as for every pane change.
void CheckoutFormulaWidget::handleAssign()
{
    // Declared outside both lambdas: the OK step fills it and the audit step below reads it.
    std::optional<CheckoutFormulaPeriod> period;
    const auto ask = [this, &period](int formula) {
        periodDialog->clear();
        // Made once for each opening of the dialog, outside the OK step, so that a second OK after
        // a failed write goes through the same object.
        KeptRowWrite<CheckoutFormulaPeriod> write(periodDialog, periodWrites(formula));
        return periodDialog->execWriting([this, &period, formula, &write] {
            if (!stillWritable())
                return false;
            // Built anew at each OK, so corrections typed after a failed write are taken in. The
            // dialog knows nothing of the formula, hence the separate setFormulaId().
            period = periodDialog->toEntity();
            period->setFormulaId(formula);
            return write.store(*period, KeptRowWrite<CheckoutFormulaPeriod>::As::New);
        });
    };
    changeSelected(ask, [this, &period](int) {
        refreshPeriodsView();
        Audit::instance()->logCreate(periodsLocation, *period);
    });
}

// Stored over the row the pane read, as edited in the dialog.
void CheckoutFormulaWidget::editPeriod(const QModelIndex &index)
{
    // A copy, since refilling the pane replaces the model's entries while the id and row version
    // read here are still needed.
    const CheckoutFormulaPeriod read = periodsModel->entries.at(index.row());
    std::optional<CheckoutFormulaPeriod> period;
    const auto ask = [this, &index, &read, &period](int formula) {
        periodDialog->fromIndex(index);
        KeptRowWrite<CheckoutFormulaPeriod> write(periodDialog, periodWrites(formula));
        return periodDialog->execWriting([this, &read, &period, formula, &write] {
            if (!stillWritable())
                return false;
            period = periodDialog->toEntity();
            // toEntity() sets just the times and the type. Without the id and version of the row
            // as it was read, the update could not be tied to that row.
            period->setId(read.getId());
            period->setRowVersion(read.getRowVersion());
            period->setFormulaId(formula);
            // writeFailed() is asked when store() returns false, and its answer then decides the
            // outcome of this OK.
            return write.store(*period, KeptRowWrite<CheckoutFormulaPeriod>::As::Edit)
                   || periodDialog->writeFailed(*period);
        });
    };
    changeSelected(ask, [this, &period](int) {
        refreshPeriodsView();
        Audit::instance()->logEdit(periodsLocation, *period);
    });
    // The period is empty when the dialog was left before any OK got as far as building it.
    // Declining the reload leaves the pane as it was.
    if (period && period->isChangedElsewhere() && ChangedElsewhere::askReload(this))
        refreshPeriodsView();
}

// A formula's periods are written and read through the formulas' repository.
RowWrites<CheckoutFormulaPeriod> CheckoutFormulaWidget::periodWrites(int formula) const
{
    const CheckoutFormulas *formulas = CheckoutFormulas::instance();
    // In order: add, update, read one back by id, describe the content. The functions outlive this
    // call, so they capture the repository pointer and the formula's id by value.
    return {[formulas](CheckoutFormulaPeriod &period) { return formulas->addPeriod(period); },
            [formulas](CheckoutFormulaPeriod &period) { return formulas->updatePeriod(period); },
            [formulas, formula](int id) -> std::optional<CheckoutFormulaPeriod> {
                // The period is looked for among those of its formula; one that has been removed
                // gives nullopt.
                for (const CheckoutFormulaPeriod &period : formulas->getPeriods(formula)) {
                    if (period.getId() == id)
                        return period;
                }
                return std::nullopt;
            },
            [this, formula](const CheckoutFormulaPeriod &period, int id) {
                WriteContent content = RowContent::of(period, id, QStringLiteral("checkout_formulas_periods"),
                                                      secondaryView());
                content.hidden(QStringLiteral("formula"), formula);
                return content;
            }};
}

// A right lost while the dialog was open closes it unwritten.
bool CheckoutFormulaWidget::stillWritable()
{
    if (canWrite())
        return true;
    // Runs inside the dialog's OK step: the dialog is closed here, and the false tells that step
    // to return without storing.
    periodDialog->reject();
    return false;
}

// Ids are read before the first removal, since the pane is refilled after each.
void CheckoutFormulaWidget::handleUnassign()
{
    if (!canWrite())
        return;
    QList<int> ids;
    // selectedRows() gives rows selected across all their columns; a row with just some cells
    // selected is not removed.
    for (const QModelIndex &row : secondaryView()->selectionModel()->selectedRows(CheckoutFormulaPeriod::Id))
        ids.append(row.data().toInt());
    for (int id : qAsConst(ids)) {
        // A removal that fails leaves the pane as it is, and the loop goes on to the next id.
        if (CheckoutFormulas::instance()->removePeriod(id))
            refreshPeriodsView();
    }
}
