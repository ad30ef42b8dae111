/*
 * Declares the widget that joins the list of formulas to a pane of their periods, and the calls
 * that fill and change that pane.
 */
#pragma once

#include "data/checkoutformula.h"
#include "data/checkoutformulaperiod.h"
#include "framework/entitytablemodel.h"
#include "framework/entitywidget.h"

#include <QItemSelection>

#include <optional>

class CheckoutFormulaPeriodDialog;

// The checkout formulas, with the periods of the selected formula in the second pane.
class CheckoutFormulaWidget : public EntityWidget<CheckoutFormula>
{
public:
    explicit CheckoutFormulaWidget(QWidget *parent = nullptr);

    void handleAssign() override;
    void handleUnassign() override;

    void updatePeriodsView(const QItemSelection &selected, const QItemSelection &deselected);
    void editPeriod(const QModelIndex &index);
    std::optional<int> getSelectedFormulaId() const;
    void refreshPeriodsView();

protected:
    // The model and the dialog are children of the widget, which deletes them. The one dialog
    // serves adding and editing, so it is cleared or filled before each opening.
    EntityTableModel<CheckoutFormulaPeriod> *periodsModel;
    CheckoutFormulaPeriodDialog *periodDialog;

private:
    void showPeriodsOf(std::optional<int> formula);
    void showPeriods(const QList<CheckoutFormulaPeriod> &periods);
    bool stillWritable();
    RowWrites<CheckoutFormulaPeriod> periodWrites(int formula) const;
};
