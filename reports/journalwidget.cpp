/*
 * Shows the rows of a model through two stacked proxies: the base's search proxy takes the rows,
 * and the year proxy above it is what the table view shows. The constructor wires this chain and
 * the toolbar's year controls, and setRows puts rows at its lower end. A change of the controls
 * goes through the virtual refreshYearFilter, which hands both values to the year proxy and refits
 * the columns.
 */
#include "reports/journalwidget.h"

#include "framework/datetimeformatdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "platform/clock.h"
#include "ui_sqleditabletablewidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

JournalWidget::JournalWidget(QWidget *parent, const Description &description)
    : ReadOnlyTableWidget(parent)
    , newestColumn(description.newestColumn)
    , ownYearColumn(description.ownYearColumn)
{
    setWindowTitle(description.title);
    yearProxy.setTargetColumns(description.yearColumns);
    yearProxy.setOwnYearColumn(ownYearColumn);
    yearProxy.setSourceModel(&proxy);
    ui->tableView->setModel(&yearProxy);
    for (const int column : description.searchColumns)
        proxy.addAcceptedColumn(column);
    proxy.invalidate();

    buildYearBar(description);

    for (const int column : description.dateTimeColumns)
        ui->tableView->setItemDelegateForColumn(column,
                                                new DateTimeFormatDelegate(this, DateTimeFormatDelegate::DateTime));
    for (const int column : description.moneyColumns)
        ui->tableView->setItemDelegateForColumn(column, new MoneyFormatDelegate(this));

    readingLabel = new QLabel(description.reading);
    readingLabel->hide();
    ui->statusbar->addWidget(readingLabel); // the status bar takes the label

    // Connected only after buildYearBar has filled the combo and chosen a year, so that filling it
    // refreshes nothing; the first state is applied by hand below.
    connect(yearCheckBox, &QCheckBox::stateChanged, this, [this] { refreshYearFilter(); });
    connect(yearCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] { refreshYearFilter(); });
    applyYearFilter();
}

// The view goes before the proxies it shows.
JournalWidget::~JournalWidget()
{
    // yearProxy is a member of this class and is destroyed before the base class's part of the
    // widget, so the view is detached while both exist.
    ui->tableView->setModel(nullptr);
}

void JournalWidget::setRows(QAbstractItemModel *rows)
{
    // Only the lowest model changes: the view keeps yearProxy as its model, and the delegates set
    // by column stay.
    proxy.setSourceModel(rows);
}

void JournalWidget::refreshYearFilter()
{
    applyYearFilter();
    fitColumns();
}

void JournalWidget::applyYearFilter()
{
    yearProxy.setEnabled(yearFilterEnabled());
    yearProxy.setTargetYear(year());
}

// The newest rows on top once, before the first read, so that the columns fit
// the rows on top; later shows keep the user's sort.
void JournalWidget::showEvent(QShowEvent *event)
{
    if (!sortedOnce) {
        ui->tableView->horizontalHeader()->setSortIndicator(newestColumn, Qt::DescendingOrder);
        yearProxy.sort(newestColumn, Qt::DescendingOrder);
        sortedOnce = true;
    }
    ReadOnlyTableWidget::showEvent(event);
}

void JournalWidget::showReading(bool reading)
{
    readingLabel->setVisible(reading);
    if (reading)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool JournalWidget::yearFilterEnabled() const
{
    return yearCheckBox->isChecked();
}

int JournalWidget::year() const
{
    return yearCombo->currentText().toInt();
}

void JournalWidget::buildYearBar(const Description &description)
{
    auto *bar = new QWidget(ui->toolBar);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(3, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(new QLabel(description.yearLabel, bar));
    yearCheckBox = new QCheckBox(bar);
    yearCheckBox->setObjectName(QStringLiteral("yearCheckBox"));
    yearCheckBox->setChecked(true);
    layout->addWidget(yearCheckBox);
    yearCombo = new QComboBox(bar);
    yearCombo->setObjectName(QStringLiteral("yearCombo"));
    layout->addWidget(yearCombo);

    // A current year outside the list leaves its first entry chosen.
    const int current = Clock::today().year();
    const int top = description.topYear > 0 ? description.topYear : current;
    for (int listed = top; listed >= firstYear; --listed)
        yearCombo->addItem(QString::number(listed));
    // Years run downwards from top, so a year's index is its distance from top: with top 2026 and
    // a current year of 2024 the index is 2.
    if (current <= top && current >= firstYear)
        yearCombo->setCurrentIndex(top - current);
    yearCombo->setMaxVisibleItems(5);
    yearCombo->setEditable(true);
    yearCombo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The action is kept, not the widget, because a toolbar inserts before an action.
    yearBar = ui->toolBar->addWidget(bar);
}
