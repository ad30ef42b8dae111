// The windows whose OK re-prices stays: a rate's cost changed in the rates
// window and a period added to the busiest formula in the formulas window,
// each timed from opening the dialog to the reloaded window (so the OK-to-reloaded
// time is within it), against the server's own time for the same change, whose
// statement re-prices the stays itself. The dialogs are answered as soon as they
// show; the added period is removed after each run, untimed, and the server's
// own is rolled back.

#include "measure.h"
#include "benchuser.h"
#include "sample.h"

#include "data/checkoutformulas.h"
#include "data/rates.h"
#include "editors/checkoutformulawidget.h"
#include "editors/rateswidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Bench::Sample;

// Runs `open`, which opens a dialog, and answers the dialog as soon as it
// shows: `fill` sets its fields and its OK is pressed. A field it cannot find
// closes the dialog unanswered, and the measure fails once `open` returns:
// nothing may be thrown through the dialog's own event loop.
void answerDialog(const std::function<void(QWidget *)> &fill, const std::function<void()> &open)
{
    const auto missing = std::make_shared<std::optional<Bench::Missing>>();
    QTimer::singleShot(0, [fill, missing] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        try {
            fill(modal);
            Bench::part<QDialogButtonBox>(modal)->button(QDialogButtonBox::Ok)->click();
        } catch (const Bench::Missing &fault) {
            *missing = fault;
            modal->close();
        }
    });
    open();
    if (*missing)
        throw **missing;
}

QModelIndex rowOf(const QWidget *window, int id)
{
    const QAbstractItemModel *rows = Bench::part<QTableView>(window, QStringLiteral("primaryTableView"))->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->index(row, 0).data().toInt() == id)
            return rows->index(row, 1);
    return QModelIndex();
}

// The rates window: every run sets the busiest rate's cost one kopeck up or
// back, and the server's side then sets it two kopecks up, so that each side
// changes the stays' sums (which moves the persons' figures too) and neither
// merely writes them again. The original cost is put back at the end.
std::unique_ptr<BenchUser> ratesUser;
std::unique_ptr<RatesWidget> ratesWindow;
double originalCost = 0;

const Bench::Registrar rateCost({QStringLiteral("rates window: cost changed, re-priced"),
    [] {
        if (!Bench::loadSample())
            return false;
        ratesUser = std::make_unique<BenchUser>(QStringList{QStringLiteral("rates")});
        ratesWindow = std::make_unique<RatesWidget>();
        ratesWindow->handlePermissionUpdate();
        ratesWindow->handleUpdate();
        const std::optional<Rate> rate = Rates::instance()->byId(Sample::get().rate, false);
        originalCost = rate ? rate->getCost() : 0;
        return ratesUser->isLoggedIn() && rate && rowOf(ratesWindow.get(), Sample::get().rate).isValid();
    },
    [](int run) {
        const QString cost = QString::number(originalCost + (run % 2 ? 0 : 0.01), 'f', 2);
        answerDialog(
            [cost](QWidget *dialog) { Bench::part<QLineEdit>(dialog, QStringLiteral("costLineEdit"))->setText(cost); },
            [] { ratesWindow->invokeEdit(rowOf(ratesWindow.get(), Sample::get().rate)); });
    },
    [](int) {
        return Bench::withValues(QStringLiteral("update rates set cost = :cost where id = :id"),
                                 {{QStringLiteral(":cost"), originalCost + 0.02},
                                  {QStringLiteral(":id"), Sample::get().rate}});
    },
    false, {0, 0, 1.5},
    [] {
        std::optional<Rate> rate = Rates::instance()->byId(Sample::get().rate, true);
        if (rate && rate->getCost() != originalCost) {
            rate->setCost(originalCost);
            Rates::instance()->update(*rate);
        }
        ratesWindow.reset();
        ratesUser.reset();
    },
    // The server's side changed the rate after the run before: the window reads it again, as a
    // user's would, or its write is refused as a change made meanwhile and nothing is timed.
    [](int) { ratesWindow->handleUpdate(); }});

// The formulas window: every run adds an hourly period late in the evening to
// the formula most stays are priced by; the server's side adds the same period
// in a transaction it rolls back (its begin and rollback take next to nothing).
std::unique_ptr<BenchUser> formulasUser;
std::unique_ptr<CheckoutFormulaWidget> formulasWindow;

int lastPeriod()
{
    int id = -1;
    for (const CheckoutFormulaPeriod &period : CheckoutFormulas::instance()->getPeriods(Sample::get().formula))
        id = std::max(id, period.getId());
    return id;
}

int periodsBefore = -1;

const Bench::Registrar periodAdded({QStringLiteral("formulas window: period added, re-priced"),
    [] {
        if (!Bench::loadSample())
            return false;
        formulasUser = std::make_unique<BenchUser>(QStringList{QStringLiteral("count_hour")});
        formulasWindow = std::make_unique<CheckoutFormulaWidget>();
        formulasWindow->handlePermissionUpdate();
        formulasWindow->handleUpdate();
        const QModelIndex row = rowOf(formulasWindow.get(), Sample::get().formula);
        Bench::part<QTableView>(formulasWindow.get(), QStringLiteral("primaryTableView"))->selectRow(row.row());
        periodsBefore = lastPeriod();
        return formulasUser->isLoggedIn() && formulasWindow->getSelectedFormulaId() == Sample::get().formula;
    },
    [](int) {
        answerDialog(
            [](QWidget *dialog) {
                Bench::part<QComboBox>(dialog, QStringLiteral("typeComboBox"))->setCurrentIndex(1);
                Bench::part<QTimeEdit>(dialog, QStringLiteral("periodStartTimeEdit"))->setTime(QTime(22, 0));
                Bench::part<QTimeEdit>(dialog, QStringLiteral("periodEndTimeEdit"))->setTime(QTime(23, 0));
            },
            [] { formulasWindow->handleAssign(); });
    },
    [](int) {
        return Bench::each({QStringLiteral("begin"),
                            Bench::withValues(QStringLiteral("insert into checkout_formulas_periods (formula, start,"
                                                             " \"end\", type) values (:id, '22:00', '23:00', 'hourly')"),
                                              {{QStringLiteral(":id"), Sample::get().formula}}),
                            QStringLiteral("rollback")});
    },
    false, {2000, 0, 1.5},
    [] {
        formulasWindow.reset();
        formulasUser.reset();
    },
    [](int) {
        const int added = lastPeriod();
        if (added > periodsBefore)
            CheckoutFormulas::instance()->removePeriod(added);
    }});

} // namespace
