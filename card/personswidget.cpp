/*
 * Lists the persons of the current legal unit, narrowed by day or year, and opens, copies, deletes
 * and prints them. Filter changes and handleUpdate() end in refreshDateFilter(), which gives the
 * model its filter and has it read, either waiting for the rows or in the background; showRows()
 * then sorts and fits them. The card window and the info widget are made once and reused, so
 * opening a card replaces what the window held. The card's dataChanged starts a reload once a
 * person is stored.
 */
#include "card/personswidget.h"

#include "card/infowidget.h"
#include "card/personregistrationcardwindow.h"
#include "card/personstablemodel.h"
#include "card/registrationcard.h"
#include "data/audit.h"
#include "data/connectionfailure.h"
#include "data/utils.h"
#include "framework/columndelegates.h"
#include "framework/paymarkdelegate.h"
#include "framework/suredialog.h"
#include "framework/windowhost.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "records/persons.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>

namespace {

// In milliseconds, as QTimer counts: 60 * 60 * 1000.
const int hour = 3600000;

// The id column of the index's row; no model gives 0.
int personIdOf(const QModelIndex &index)
{
    // sibling() stays in the row, so an index of any column will do; an invalid index gives an
    // invalid variant, which toInt() turns into 0.
    return index.sibling(index.row(), PersonViewEntry::Id).data(Qt::DisplayRole).toInt();
}

} // namespace

PersonsWidget::PersonsWidget(QWidget *parent)
    : EditableTableWidget(parent)
{
    setWindowTitle(QStringLiteral("Физические лица"));
    personsModel = new PersonsTableModel(nullptr);
    setModel(personsModel); // owned by the base from here on
    setPermissionNode(QStringLiteral("ph_person"));

    QTableView *view = primaryView();
    view->setItemDelegateForColumn(PersonViewEntry::Marker, new PayMarkDelegate(this));
    ColumnDelegates::install(view, PersonViewEntry::columns());

    proxy.addAcceptedColumn(PersonViewEntry::Fio);
    printAction()->setText(QStringLiteral("Печать РК"));

    buildFilterStrip();
    fillYears();
    buildLegend();
    cardWindow = new PersonRegistrationCardWindow(this);
    infoWidget = new InfoWidget(this);
    // Connected last: the parts must exist by now, and ticking the year box and adding the years
    // above would otherwise each start a read of the list.
    connectParts();
    updateTimer.start(hour);
}

PersonsWidget::~PersonsWidget() = default;

void PersonsWidget::buildFilterStrip()
{
    dateCheckBox = new QCheckBox;
    dateEdit = new QDateEdit(Clock::today());
    dateEdit->setCalendarPopup(true);
    dateEdit->setMinimumWidth(90);
    infoButton = new QPushButton(QStringLiteral("Инфо"));
    yearCheckBox = new QCheckBox;
    yearCheckBox->setChecked(true);
    yearComboBox = new QComboBox;
    // Named as the base names its parts, so that they can be found from outside.
    dateCheckBox->setObjectName(QStringLiteral("dateCheckBox"));
    yearCheckBox->setObjectName(QStringLiteral("yearCheckBox"));

    auto *strip = new QWidget;
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(3, 0, 0, 0);
    layout->addWidget(Utils::createVerticalLine());
    layout->addWidget(new QLabel(QStringLiteral("Дата")));
    layout->addWidget(dateCheckBox);
    layout->addWidget(dateEdit);
    layout->addStretch(1);
    layout->addWidget(infoButton);
    layout->addWidget(Utils::createVerticalLine());
    layout->addWidget(new QLabel(QStringLiteral("Год")));
    layout->addWidget(yearCheckBox);
    layout->addWidget(yearComboBox);
    addTools(strip); // the toolbar takes the strip
}

// Newest first, down to 2022: in 2024 the items are 2024, 2023 and 2022. The first item added
// becomes the current one, so the list opens on the current year. The box is editable, so an
// earlier year can be typed.
void PersonsWidget::fillYears()
{
    for (int year = Clock::today().year(); year > 2021; --year)
        yearComboBox->addItem(QString::number(year));
    yearComboBox->setMaxVisibleItems(5);
    yearComboBox->setEditable(true);
    yearComboBox->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

void PersonsWidget::buildLegend()
{
    struct Entry
    {
        const char *colour;
        const char *text;
    };
    const Entry entries[] = {{"#50cd45", "Задолженность отсутствует"},
                             {"#f55b56", "Задолженность на день выезда"},
                             {"#3990f4", "ФЛ без проживания"},
                             {"#fa9637", "Импорт ЕИС"}};
    QStringList texts;
    for (const Entry &entry : entries)
        texts.append(QStringLiteral("<span style=\"color: %1; font-size: 14pt\">●</span> - %2")
                         .arg(QLatin1String(entry.colour), QString::fromUtf8(entry.text)));

    auto *legend = new QTextEdit(this);
    legend->viewport()->setAutoFillBackground(false);
    legend->setFrameStyle(0);
    legend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legend->setReadOnly(true);
    legend->setMaximumHeight(24);
    legend->setHtml(QStringLiteral("<p style=\"text-align: right\">%1</p>")
                        .arg(texts.join(QStringLiteral(" &nbsp;&nbsp;&nbsp;&nbsp; "))));
    statusBar()->addPermanentWidget(legend, 1);

    // Visible only during a background read: refreshDateFilter() shows it, and the model's
    // selected() or a read that is waited for hides it.
    fillingLabel = new QLabel(QStringLiteral("Загрузка списка…"));
    fillingLabel->hide();
    statusBar()->addWidget(fillingLabel); // the status bar takes the label
}

void PersonsWidget::connectParts()
{
    connect(dateCheckBox, &QCheckBox::stateChanged, this, &PersonsWidget::refreshDateFilter);
    connect(dateEdit, &QDateEdit::dateChanged, this, &PersonsWidget::refreshDateFilter);
    connect(yearCheckBox, &QCheckBox::stateChanged, this, &PersonsWidget::refreshDateFilter);
    connect(yearComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &PersonsWidget::refreshDateFilter);
    connect(cardWindow, &PersonRegistrationCardWindow::dataChanged, this, &PersonsWidget::refresh);
    connect(cardWindow, &PersonRegistrationCardWindow::printRegistrationCardRequested, this,
            [this] { printRegistrationCard(cardWindow->getPerson().getId()); });
    connect(&updateTimer, &QTimer::timeout, this, &PersonsWidget::refresh);
    connect(infoWidget, &InfoWidget::infoEntriesAmountChanged, this, &PersonsWidget::updateInfoAmount);
    connect(infoWidget, &InfoWidget::infoEntriesUnread, this,
            [this] { infoButton->setText(QStringLiteral("Инфо")); });
    connect(infoButton, &QPushButton::clicked, this, &PersonsWidget::openInfoWidget);
    connect(LoginStateManager::instance(), &LoginStateManager::orgChanged, this, &PersonsWidget::refreshForUnit);
    // Also sent when the read failed, with no rows, so the label does not stay up.
    connect(personsModel, &PersonsTableModel::selected, this, [this] {
        fillingLabel->hide();
        showRows();
    });
}

void PersonsWidget::refreshDateFilter()
{
    // Without a connection nothing below runs, and the model keeps its rows and filter.
    if (!ConnectionFailure::connected(this))
        return;
    const bool byDate = dateCheckBox->isChecked();
    const bool byYear = yearCheckBox->isChecked();
    QDate date = dateEdit->date();
    if (byYear) {
        bool ok = false;
        int year = yearComboBox->currentText().toInt(&ok, 10);
        if (!ok)
            year = 0;
        // Moves the day into the picked year: 2024-02-29 with 2023 picked gives addYears(-1),
        // which is 2023-02-28 as that year has no 29 February. With the date box unticked only the
        // model gets the moved date, and the date field keeps its own.
        date = date.addYears(year - date.year());
        // Runs this refresh once more, nested; there the year already matches.
        if (byDate)
            dateEdit->setDate(date);
    }
    // These setters read nothing, so all three come before the select. With both boxes ticked the
    // model goes by the day, with neither it lists the whole unit.
    personsModel->setTargetDate(date);
    personsModel->setYearFilterEnabled(byYear);
    personsModel->setDateFilterEnabled(byDate);
    if (readingInBackground) {
        personsModel->selectInBackground();
        // A read that could not start has already sent selected() by now and isSelecting() is
        // false, so the label stays hidden instead of waiting for a signal that will not come.
        fillingLabel->setVisible(personsModel->isSelecting());
        return;
    }
    // select() drops a background read still under way, whose selected() then does not come, so
    // the label has to be hidden here.
    fillingLabel->hide();
    personsModel->select();
    showRows();
}

// Sorted first: the columns fit the rows on screen and a thousand after them,
// which at start-up would otherwise be the oldest persons with the shortest ids.
void PersonsWidget::showRows()
{
    // Also replaces a sort the user has chosen: each reload goes back to the highest id first.
    primaryView()->sortByColumn(PersonViewEntry::Id, Qt::DescendingOrder);
    fitColumns();
}

void PersonsWidget::handleOpen()
{
    refreshForUnit();
}

// Persons are listed by legal unit. Before the first one is announced, at
// start-up, the unit lists nobody and has no info entries, and its announcement,
// which comes next, reads the list: the list is read once, not twice. Nor is
// anything read once nobody is logged in, which leaves no unit announced.
void PersonsWidget::refreshForUnit()
{
    if (LoginStateManager::instance()->getOrganizationInfo().getId() < 0) {
        updateInfoAmount(0);
        return;
    }
    refresh();
}

// The info entries first: a list read in the background holds the connection
// until its rows are in.
void PersonsWidget::handleUpdate()
{
    infoWidget->select();
    refreshDateFilter();
}

void PersonsWidget::updateInfoAmount(int v)
{
    infoButton->setText(QStringLiteral("Инфо (%1)").arg(v));
}

void PersonsWidget::openInfoWidget()
{
    const QPoint origin = mapToGlobal(pos());
    // Below the toolbar's rows.
    infoWidget->move(origin.x() + width() - infoWidget->width(), origin.y() + menuWidget()->height());
    infoWidget->show();
}

// Returns false as nothing has been stored yet; the list is read again when the card's write sends
// dataChanged.
bool PersonsWidget::handleAdd()
{
    cardWindow->clear();
    cardWindow->scrollToTop();
    if (WindowHost::instance())
        WindowHost::instance()->openTab(cardWindow);
    return false;
}

// The row gives only the id and the person is looked up anew, since the row may be as old as the
// last reload.
bool PersonsWidget::openCard(const QModelIndex &index, bool asCopy)
{
    const Persons::Lookup lookup = Persons::instance()->lookUp(personIdOf(index), true);
    // A read that failed has said why; only a person not found is the choice's fault.
    if (lookup.failed)
        return false;
    std::optional<Person> person = lookup.person;
    if (!person) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Выбрано некорректное физ. лицо!"));
        return false;
    }
    if (asCopy) {
        // A copy is a new person: the bill number and the outside id stay with the original.
        person->setId(-1);
        person->setBillNumber(0);
        person->setExternalId(std::nullopt);
    }
    cardWindow->setPerson(*person);
    cardWindow->scrollToTop();
    if (WindowHost::instance())
        WindowHost::instance()->openTab(cardWindow);
    return false;
}

bool PersonsWidget::handleEdit(const QModelIndex &index)
{
    return openCard(index, false);
}

// The copy reaches the card with id -1, which its write stores with create() and not update();
// until then the copy exists only in the card.
bool PersonsWidget::handleDuplicate(const QModelIndex &index)
{
    return openCard(index, true);
}

bool PersonsWidget::handleDelete(const QModelIndexList &indexes)
{
    // Ids are collected before the question: a reload, such as the hourly one, replaces the rows
    // and would leave the indexes stale, while the ids keep naming the same persons.
    QList<int> ids;
    for (const QModelIndex &index : indexes)
        ids.append(personIdOf(index));
    if (!SureDialog::ask(this, ids.size()))
        return false;
    bool anyDeleted = false;
    // A removal that fails is passed over and the rest go on. If 6 fails among ids 5, 6 and 7, the
    // log gets entries for 5 and 7, and one reload follows for the whole batch.
    for (const int id : qAsConst(ids)) {
        if (!Persons::instance()->removeById(id))
            continue;
        anyDeleted = true;
        Audit::instance()->writeEntry(windowTitle(), QStringLiteral("Удалено: id = %1").arg(id));
    }
    if (anyDeleted)
        handleUpdate();
    return false;
}

void PersonsWidget::handlePrint()
{
    const QItemSelectionModel *selection = primaryView()->selectionModel();
    if (!selection || !selection->hasSelection()) {
        Messages::warning(this, QString(), QStringLiteral("Выберите физ. лицо!"));
        return;
    }
    // selectedRows() returns only rows selected in full and may be empty; value(0) then gives an
    // invalid index, which goes on as id 0. Of several rows the first one returned is printed.
    printRegistrationCard(selection->selectedRows(PersonViewEntry::Id).value(0));
}

void PersonsWidget::printRegistrationCard(const QModelIndex &index)
{
    printRegistrationCard(index.model() ? personIdOf(index) : 0);
}

// Both ways to print end here: the selected row, and the open card, which passes its person's id.
// No target is carried over, as each print makes its own RegistrationCard.
void PersonsWidget::printRegistrationCard(int id)
{
    RegistrationCard card;
    card.setTarget(id);
    card.handle();
}
