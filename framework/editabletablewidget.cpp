/*
 * Provides the shared behaviour of a list window, from its toolbar to its table and optional
 * second pane. Toolbar signals for writing go to the invoke slots, which check the write right,
 * pick the selected rows and call virtual handle hooks that do nothing here. Search text goes to
 * the proxy between model and view, so the indexes given to the hooks belong to the proxy. A
 * second pane works only after bindPane(), which stores the callback that followSelection() later
 * calls. The write actions stay disabled until handlePermissionUpdate() runs.
 */
#include "framework/editabletablewidget.h"

#include "data/connectionfailure.h"
#include "framework/columnfit.h"
#include "framework/tableprint.h"
#include "login/accessmanager.h"
#include "platform/flowlayout.h"
#include "ui_editabletablewidget.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>

EditableTableWidget::EditableTableWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::EditableTableWidget>())
{
    ui->setupUi(this);
    // Comes before setDoublePaned() and connectActions(), which both dereference the buttons and
    // actions made here.
    buildToolbar();
    proxy.addAcceptedColumn(1);
    ui->primaryTableView->setModel(&proxy);
    columnFit = new ColumnFit(ui->primaryTableView, &proxy);
    setDoublePaned(false);
    // Nothing may be written until the user's rights have been applied.
    setWriteActionsEnabled(false);
    connectActions();
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
EditableTableWidget::~EditableTableWidget() = default;

void EditableTableWidget::buildToolbar()
{
    searchEdit = new QLineEdit(ui->toolBar);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clearButton = new QPushButton(ui->toolBar);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clearButton->setIcon(QIcon(QStringLiteral(":/icons/clear.svg")));
    clearButton->setFlat(true);

    ui->toolBar->addWidget(new QLabel(QStringLiteral("Поиск: "), ui->toolBar));
    ui->toolBar->addWidget(searchEdit);
    ui->toolBar->addWidget(clearButton);

    tailBar = new QToolBar(this);
    tailBar->setObjectName(QStringLiteral("tailBar"));
    checkboxSeparator = tailBar->addSeparator();
    checkbox = new QCheckBox(QStringLiteral("Checkbox"), tailBar);
    // A widget placed in a QToolBar is shown or hidden through the action addWidget() returns, not
    // through the widget itself, so the action is kept.
    checkboxAction = tailBar->addWidget(checkbox);
    assignSeparator = tailBar->addSeparator();
    setCheckboxVisible(false);

    assignButton = new QPushButton(QStringLiteral("Assign"), tailBar);
    unassignButton = new QPushButton(QStringLiteral("Unassign"), tailBar);
    assignAction = tailBar->addWidget(assignButton);
    unassignAction = tailBar->addWidget(unassignButton);
    nameToolbarParts();
    flowToolbars();
}

// The toolbar and the tools after it flow in one bar above the list: where the
// window is too narrow for one row, the tools go on in a second row instead of
// behind the toolbar's overflow, where nobody finds them.
void EditableTableWidget::flowToolbars()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("toolbars"));
    auto *flow = new FlowLayout(bar);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(0);
    // Taking the toolbar out of the main window's layout also hides it, hence the show() once it
    // sits in the flow layout.
    removeToolBar(ui->toolBar);
    for (QToolBar *part : {ui->toolBar, tailBar}) {
        part->setMovable(false);
        part->setFloatable(false);
        part->setIconSize(ui->toolBar->iconSize());
        part->setToolButtonStyle(ui->toolBar->toolButtonStyle());
        flow->addWidget(part);
    }
    ui->toolBar->show();
    // The menu widget's place lies above the toolbar areas and the central widget and spans the
    // window's width.
    setMenuWidget(bar);
    updateTailBar();
}

// The tail takes no place while none of its tools shows.
void EditableTableWidget::updateTailBar()
{
    const QList<QAction *> tools = tailBar->actions();
    // An action's isVisible() is its own flag, so this works before the window is on screen. With
    // the check box and both buttons hidden only separators could remain, and they don't count, so
    // the bar goes away.
    tailBar->setVisible(std::any_of(tools.cbegin(), tools.cend(),
                                    [](const QAction *tool) { return tool->isVisible() && !tool->isSeparator(); }));
}

// Named as the form names its own parts, so that they can be found from outside.
void EditableTableWidget::nameToolbarParts()
{
    const QList<QPair<QObject *, const char *>> parts = {
        {checkbox, "checkbox"},
        {checkboxAction, "checkboxAction"},
        {checkboxSeparator, "checkboxSeparator"},
        {assignSeparator, "assignSeparator"},
        {assignButton, "assignButton"},
        {unassignButton, "unassignButton"},
        {assignAction, "assignAction"},
        {unassignAction, "unassignAction"},
    };
    for (const auto &part : parts)
        part.first->setObjectName(QLatin1String(part.second));
}

void EditableTableWidget::connectActions()
{
    // The lambdas drop the checked flag that triggered() carries and still reach a subclass's
    // override, as the slots are virtual.
    connect(ui->actionAdd, &QAction::triggered, this, [this] { invokeAdd(); });
    connect(ui->actionEdit, &QAction::triggered, this, [this] { invokeEdit(); });
    connect(ui->actionDelete, &QAction::triggered, this, [this] { invokeDelete(); });
    connect(ui->actionCopy, &QAction::triggered, this, [this] { invokeDuplicate(); });
    connect(ui->actionPrint, &QAction::triggered, this, [this] { handlePrint(); });
    // Goes to refresh() rather than handleUpdate(), so the connection is tested before the rows
    // are read.
    connect(ui->actionUpdate, &QAction::triggered, this, &EditableTableWidget::refresh);
    connect(assignButton, &QPushButton::clicked, this, [this] { handleAssign(); });
    connect(unassignButton, &QPushButton::clicked, this, [this] { handleUnassign(); });
    // Passes the clicked index, so the row under the mouse is edited, while the toolbar's edit
    // passes none and falls back to the selection.
    connect(ui->primaryTableView, &QTableView::doubleClicked, this, &EditableTableWidget::invokeEdit);
    connect(searchEdit, &QLineEdit::textChanged, this, &EditableTableWidget::handleSearch);
    // Clearing emits textChanged, which brings handleSearch() the empty text; no separate reset of
    // the proxy is needed.
    connect(clearButton, &QPushButton::clicked, searchEdit, &QLineEdit::clear);
}

void EditableTableWidget::setModel(QAbstractTableModel *newModel)
{
    // Setting the same model again must not delete it. A different one replaces and destroys the
    // old, so pointers to the old model end here. The new model must not be null.
    if (model && model != newModel)
        delete model;
    model = newModel;
    model->setParent(this);
    proxy.setSourceModel(model);
}

void EditableTableWidget::setDoublePaned(bool on)
{
    doublePaned = on;
    ui->secondaryTableView->setVisible(on);
    // The buttons follow the pane by default; a caller wanting a pane without buttons hides them
    // afterwards, as bindPane() does.
    setButtonsVisible(on);
}

void EditableTableWidget::setButtonsVisible(bool visible)
{
    assignAction->setVisible(visible);
    unassignAction->setVisible(visible);
    assignSeparator->setVisible(visible);
    updateTailBar();
}

void EditableTableWidget::setCheckboxVisible(bool visible)
{
    checkboxSeparator->setVisible(visible);
    checkboxAction->setVisible(visible);
    updateTailBar();
}

void EditableTableWidget::handleOpen()
{
    refresh();
}

void EditableTableWidget::refresh()
{
    if (ConnectionFailure::connected(this))
        handleUpdate();
}

bool EditableTableWidget::handleAdd()
{
    // The base stores nothing and says so with false; the invoke slots ignore the result, so an
    // override does its own reloading.
    return false;
}

bool EditableTableWidget::handleEdit(const QModelIndex &)
{
    return false;
}

bool EditableTableWidget::handleDelete(const QModelIndexList &)
{
    return false;
}

void EditableTableWidget::handleExit()
{
}

void EditableTableWidget::handleUpdate()
{
}

bool EditableTableWidget::handleDuplicate(const QModelIndex &)
{
    return false;
}

void EditableTableWidget::handleSearch(const QString &str)
{
    proxy.setSearchText(str);
}

void EditableTableWidget::handlePermissionUpdate()
{
    // Rights are applied in two steps because the list's actions depend on the write right alone,
    // the pane's buttons on the selection too. Call this again whenever the rights or the
    // permission node change.
    setWriteActionsEnabled(canWrite());
    updatePaneButtons();
}

void EditableTableWidget::applyRights(QAction *menuEntry)
{
    handlePermissionUpdate();
    // The entry needs only the read right, so a user without the write right can still open the
    // window.
    menuEntry->setEnabled(AccessManager::instance()->canRead(permissionNode));
}

void EditableTableWidget::handlePrint()
{
    // Hands over the source model, not the proxy, so neither the search nor the view's sorting
    // affects what the preview receives. A model must have been set.
    TablePrint::preview(*model, this, printDocument);
}

void EditableTableWidget::handleAssign()
{
}

void EditableTableWidget::handleUnassign()
{
}

// The write hooks are refused without the write right, whatever reached them.
void EditableTableWidget::invokeDelete()
{
    if (!canWrite())
        return;
    // selectedRows(0) gives one column 0 index for each row selected in full, so a row isn't
    // passed once per cell. Overrides must map these indexes to the source before using them as
    // model rows.
    const QModelIndexList rows = primaryView()->selectionModel()->selectedRows(0);
    if (!rows.isEmpty())
        handleDelete(rows);
}

void EditableTableWidget::invokeEdit(const QModelIndex &idx)
{
    if (!canWrite())
        return;
    if (idx.isValid()) {
        handleEdit(idx);
        return;
    }
    // Any selected cell is enough here, unlike for deletion. With several rows selected, only the
    // row of the first index is edited.
    const QModelIndexList selected = primaryView()->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        handleEdit(selected.first());
}

void EditableTableWidget::invokeAdd()
{
    if (canWrite())
        handleAdd();
}

void EditableTableWidget::invokeDuplicate()
{
    if (!canWrite())
        return;
    const QModelIndexList selected = primaryView()->selectionModel()->selectedIndexes();
    if (!selected.isEmpty())
        handleDuplicate(selected.first());
}

void EditableTableWidget::handlePaint(QPrinter *printer)
{
    // Without a running preview there is no document, and the paint request does nothing.
    if (printDocument)
        printDocument->print(printer);
}

bool EditableTableWidget::canWrite() const
{
    // Asked anew at each call and not cached, so a withdrawn right stops the next write even while
    // an action still looks enabled.
    return AccessManager::instance()->canWrite(permissionNode);
}

QTableView *EditableTableWidget::primaryView() const
{
    return ui->primaryTableView;
}

QTableView *EditableTableWidget::secondaryView() const
{
    return ui->secondaryTableView;
}

QToolBar *EditableTableWidget::toolBar() const
{
    return ui->toolBar;
}

void EditableTableWidget::addTools(QWidget *tools)
{
    tailBar->addWidget(tools);
    // The added tool may be the first visible one, and the bar would otherwise stay hidden.
    updateTailBar();
}

void EditableTableWidget::fitColumns()
{
    columnFit->fit();
}

QAction *EditableTableWidget::printAction() const
{
    return ui->actionPrint;
}

void EditableTableWidget::setPaneButtonTexts(const QString &assignText, const QString &unassignText)
{
    assignButton->setText(assignText);
    unassignButton->setText(unassignText);
}

void EditableTableWidget::setCheckboxText(const QString &text)
{
    checkbox->setText(text);
}

bool EditableTableWidget::isCheckboxChecked() const
{
    return checkbox->isChecked();
}

void EditableTableWidget::bindPane(QAbstractItemModel *paneModel, std::function<void(std::optional<int>)> show,
                                   PaneButtons buttons)
{
    setDoublePaned(true);
    // Must follow setDoublePaned(true), which shows the buttons whatever the mode.
    setButtonsVisible(buttons != PaneButtons::Hidden);
    ui->secondaryTableView->setModel(paneModel);
    showPane = std::move(show);
    paneButtons = buttons;
    // Sets the state before any selection change. With the write right, UntilNoRowSelected starts
    // true and the buttons are on; WhileRowSelected starts false and they are off until
    // followSelection() reports a row.
    rowSelected = buttons == PaneButtons::UntilNoRowSelected;
    updatePaneButtons();
}

// A reset of the list drops the selection without a signal: the pane and its
// buttons then stay as they were.
void EditableTableWidget::followSelection(const QItemSelection &selected)
{
    rowSelected = !selected.isEmpty();
    updatePaneButtons();
    // Requires an earlier bindPane(): calling an empty std::function throws. An empty selection
    // passes nullopt, which tells the callback to empty the pane.
    showPane(rowSelected ? selectedId() : std::nullopt);
}

std::optional<int> EditableTableWidget::selectedId() const
{
    const QModelIndexList rows = primaryView()->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return std::nullopt;
    // Read through the proxy as the display value, so column 0 must hold the numeric id.
    return rows.first().data(Qt::DisplayRole).toInt();
}

void EditableTableWidget::changeSelected(const std::function<bool(int)> &ask, const std::function<void(int)> &change)
{
    const std::optional<int> id = selectedId();
    // The id is taken once, before the question, so the change hits the row asked about even if
    // the selection moves meanwhile. Without a row or the right, the question isn't put at all.
    if (!id || !canWrite() || !ask(*id) || !canWrite())
        return;
    change(*id);
}

// The pane's changes need the write right, like the list's own.
void EditableTableWidget::updatePaneButtons()
{
    // Also the state before bindPane(), so a rights update in a window without a pane stops here.
    if (paneButtons == PaneButtons::Hidden)
        return;
    const bool enabled = (rowSelected || paneButtons == PaneButtons::Always) && canWrite();
    for (QAction *action : {assignAction, unassignAction})
        action->setEnabled(enabled);
    for (QPushButton *button : {assignButton, unassignButton})
        button->setEnabled(enabled);
}

void EditableTableWidget::setWriteActionsEnabled(bool enabled)
{
    // Printing, updating and searching change no rows and stay available without the write right.
    for (QAction *action : {ui->actionAdd, ui->actionDelete, ui->actionEdit, ui->actionCopy})
        action->setEnabled(enabled);
}
