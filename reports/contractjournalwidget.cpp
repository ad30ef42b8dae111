#include "reports/contractjournalwidget.h"

#include "data/money.h"
#include "data/safesqlquery.h"
#include "framework/amountspinbox.h"
#include "framework/changedelsewhere.h"
#include "reports/contractentryinfodialog.h"
#include "ui_sqleditabletablewidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace {

// The most the rate's box takes, as the server holds it.
constexpr double maximumRate = 10000;

using Column = ContractJournalTableModel::Column;
const JournalWidget::Description registry{QStringLiteral("Реестр контрактов"),
                                          QStringLiteral("Год"),
                                          0,
                                          {Column::Contract},
                                          {Column::Start, Column::End},
                                          {},
                                          {Column::Cost, Column::Paid, Column::Deleted, Column::AwaitingPayment,
                                           Column::AwaitingBill, Column::Forecast, Column::Remainder},
                                          QStringLiteral("Загрузка реестра…")};

} // namespace

ContractJournalWidget::ContractJournalWidget(QWidget *parent)
    : JournalWidget(parent, registry)
{
    setRows(&journalModel);

    rateSpinBox = new AmountSpinBox(ui->toolBar);
    rateSpinBox->setObjectName(QStringLiteral("rateSpinBox"));
    rateSpinBox->setMinimumWidth(100);
    rateSpinBox->setDecimals(2);
    showStoredRate();
    ui->toolBar->insertWidget(yearBar, new QLabel(QStringLiteral("Тариф (прогноз) "), ui->toolBar));
    ui->toolBar->insertWidget(yearBar, rateSpinBox);

    progress = new QProgressBar(ui->statusbar);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, ContractJournalTableModel::steps);
    progress->setMaximumWidth(200);
    ui->statusbar->addPermanentWidget(progress);
    progress->hide();
    journalModel.setProgress([this](int step) { showProgress(step); });

    connect(ui->tableView, &QTableView::doubleClicked, this, &ContractJournalWidget::openEntry);
    connect(rateSpinBox, &QDoubleSpinBox::editingFinished, this, [this] { saveRateValue(rateSpinBox->value()); });
    // The figures are read when the window is first shown, which reads them anyway.
}

ContractJournalWidget::~ContractJournalWidget()
{
    setRows(nullptr);
}

// The tab's close stores the rate typed last.
void ContractJournalWidget::handleExit()
{
    saveRateValue(rateSpinBox->typedValue());
}

// The stored rate is read again with the rows, on the first show after
// construction or a close: after a close another workstation may have stored
// another meanwhile, or the connection moved to another database, where a
// rate read from this one must never be written.
void ContractJournalWidget::showEvent(QShowEvent *event)
{
    if (!shown)
        showStoredRate();
    JournalWidget::showEvent(event);
}

// The model computes with the year, filter and rate given here. The rows are
// there at once; their figures arrive while the program answers.
void ContractJournalWidget::handleUpdate()
{
    journalModel.setYearFilterEnabled(yearFilterEnabled());
    journalModel.setTargetYear(year());
    journalModel.setRate(rateSpinBox->typedValue());
    journalModel.refresh();
    showFiguresReading(journalModel.isReading());
    proxy.invalidate();
    ui->tableView->resizeColumnsToContents();
    ui->tableView->hideColumn(Column::Deleted);
}

// Each statement done moves the progress on; after the last, the figures are in.
void ContractJournalWidget::showProgress(int step)
{
    progress->setValue(step);
    if (step < ContractJournalTableModel::steps)
        return;
    showFiguresReading(false);
    ui->tableView->resizeColumnsToContents();
}

void ContractJournalWidget::showFiguresReading(bool reading)
{
    showReading(reading);
    progress->setVisible(reading);
}

// The year bounds the computations too, so they run again.
void ContractJournalWidget::refreshYearFilter()
{
    applyYearFilter();
    refresh();
}

// Stores only a rate typed since the window read or stored one (after a failed
// read, one other than the 0 shown), and only while the server still holds
// the one the window read: closing the tab, or leaving the box untouched,
// never writes back a rate another workstation has changed since. A change
// made meanwhile stores nothing and offers the stored rate.
void ContractJournalWidget::saveRateValue(double v)
{
    if (Money::fromRoubles(v) == Money::fromRoubles(heldRate.value_or(0)))
        return;
    const QPair<QString, QVariantMap> store = statements(v, heldRate).at(1);
    SafeSqlQuery query;
    if (!query.execute(store.first, store.second))
        return;
    if (query.numRowsAffected() > 0)
        heldRate = v;
    else if (heldRate && ChangedElsewhere::askReload(this))
        showStoredRate();
}

void ContractJournalWidget::openEntry(const QModelIndex &index)
{
    ContractEntryInfoDialog dialog(this);
    dialog.setTargetContract(index.siblingAtColumn(Column::Id).data().toInt());
    dialog.setYearFilterEnabled(yearFilterEnabled());
    dialog.setYear(year());
    dialog.setRate(rateSpinBox->typedValue());
    dialog.exec();
}

// The box takes up to the server's bound. A database made before the server
// held it may hold more: the box then takes the rate as it is held, so that
// the window never shows, computes with or stores back another one.
void ContractJournalWidget::showStoredRate()
{
    heldRate = storedRate();
    const double stored = heldRate.value_or(0);
    rateSpinBox->setRange(0, std::max(maximumRate, stored));
    rateSpinBox->setValue(stored);
}

// None when there is no row, or the read failed (its box has said why).
std::optional<double> ContractJournalWidget::storedRate() const
{
    SafeSqlQuery query;
    query.safeExec(statements(0, std::nullopt).constFirst().first);
    return query.next() ? std::optional<double>(query.value(0).toDouble()) : std::nullopt;
}

// The store changes the row only while it holds the rate seen (none seen: any).
QVector<QPair<QString, QVariantMap>> ContractJournalWidget::statements(double rate, std::optional<double> seen)
{
    return {{QStringLiteral("select value from rate_filter_value"), {}},
            {QStringLiteral("update rate_filter_value set value = :v where value = coalesce(:seen, value)"),
             {{QStringLiteral(":v"), rate},
              {QStringLiteral(":seen"), seen ? QVariant(*seen) : QVariant(QVariant::Double)}}}};
}
