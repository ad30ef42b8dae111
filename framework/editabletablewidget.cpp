#include "framework/editabletablewidget.h"

#include "platform/printpreview.h"
#include "login/accessmanager.h"
#include "ui_editabletablewidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

// The whole model as one table: a header row, repeated on every page, and a row
// per model row with every column, in the model's own order.
void writeTable(QTextDocument &document, const QAbstractItemModel &model)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (columns == 0)
        return;

    QTextTableFormat tableFormat;
    tableFormat.setBorder(0.5);
    tableFormat.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    tableFormat.setCellSpacing(0);
    tableFormat.setCellPadding(1);
    tableFormat.setHeaderRowCount(1);

    QTextCursor cursor(&document);
    QTextTable *table = cursor.insertTable(rows + 1, columns, tableFormat);

    QTextCharFormat headerFormat;
    headerFormat.setFont(QFont(QStringLiteral("Times new roman"), 11));
    for (int column = 0; column < columns; ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(
            model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), headerFormat);

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            table->cellAt(row + 1, column).firstCursorPosition().insertText(
                model.index(row, column).data(Qt::DisplayRole).toString());
}

} // namespace

EditableTableWidget::EditableTableWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::EditableTableWidget>())
{
    ui->setupUi(this);
    buildToolbar();
    proxy.addAcceptedColumn(1);
    ui->primaryTableView->setModel(&proxy);
    setDoublePaned(false);
    // Nothing may be written until the user's rights have been applied.
    setWriteActionsEnabled(false);
    connectActions();
}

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
    checkboxSeparator = ui->toolBar->addSeparator();

    checkbox = new QCheckBox(QStringLiteral("Checkbox"), ui->toolBar);
    checkboxAction = ui->toolBar->addWidget(checkbox);
    assignSeparator = ui->toolBar->addSeparator();
    setCheckboxVisible(false);

    assignButton = new QPushButton(QStringLiteral("Assign"), ui->toolBar);
    unassignButton = new QPushButton(QStringLiteral("Unassign"), ui->toolBar);
    assignAction = ui->toolBar->addWidget(assignButton);
    unassignAction = ui->toolBar->addWidget(unassignButton);
}

void EditableTableWidget::connectActions()
{
    connect(ui->actionAdd, &QAction::triggered, this, [this] { invokeAdd(); });
    connect(ui->actionEdit, &QAction::triggered, this, [this] { invokeEdit(); });
    connect(ui->actionDelete, &QAction::triggered, this, [this] { invokeDelete(); });
    connect(ui->actionCopy, &QAction::triggered, this, [this] { invokeDuplicate(); });
    connect(ui->actionPrint, &QAction::triggered, this, [this] { handlePrint(); });
    connect(ui->actionUpdate, &QAction::triggered, this, [this] { handleUpdate(); });
    connect(assignButton, &QPushButton::clicked, this, [this] { handleAssign(); });
    connect(unassignButton, &QPushButton::clicked, this, [this] { handleUnassign(); });
    connect(ui->primaryTableView, &QTableView::doubleClicked, this, &EditableTableWidget::invokeEdit);
    connect(searchEdit, &QLineEdit::textChanged, this, &EditableTableWidget::handleSearch);
    connect(clearButton, &QPushButton::clicked, searchEdit, &QLineEdit::clear);
}

void EditableTableWidget::setModel(QAbstractTableModel *newModel)
{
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
    setButtonsVisible(on);
}

void EditableTableWidget::setButtonsVisible(bool visible)
{
    assignAction->setVisible(visible);
    unassignAction->setVisible(visible);
    assignSeparator->setVisible(visible);
}

void EditableTableWidget::setCheckboxVisible(bool visible)
{
    checkboxSeparator->setVisible(visible);
    checkboxAction->setVisible(visible);
}

void EditableTableWidget::handleOpen()
{
    handleUpdate();
}

bool EditableTableWidget::handleAdd()
{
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

// "е" and "ё" stand for each other; the rest of the text is a regular expression
// as typed, so one that does not compile keeps no row until it is corrected.
void EditableTableWidget::handleSearch(const QString &str)
{
    static const QRegularExpression yo(QStringLiteral("[её]"), QRegularExpression::CaseInsensitiveOption);
    QString pattern = str;
    pattern.replace(yo, QStringLiteral("[её]"));
    proxy.setFilterRegularExpression(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
}

void EditableTableWidget::handlePermissionUpdate()
{
    setWriteActionsEnabled(canWrite());
}

void EditableTableWidget::handlePrint()
{
    QTextDocument document;
    writeTable(document, *model);

    printDocument = &document;
    PrintPreview::Preview preview(document, {QPageLayout::Portrait, QMarginsF(1, 1, 1, 1)}, this);
    preview.paintContext = this;
    preview.paint = [this](QPrinter *printer) { handlePaint(printer); };
    PrintPreview::show(preview);
    printDocument = nullptr;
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
    if (printDocument)
        printDocument->print(printer);
}

bool EditableTableWidget::canWrite() const
{
    return AccessManager::instance()->canWrite(permissionNode);
}

QTableView *EditableTableWidget::primaryView() const
{
    return ui->primaryTableView;
}

void EditableTableWidget::setWriteActionsEnabled(bool enabled)
{
    for (QAction *action : {ui->actionAdd, ui->actionDelete, ui->actionEdit, ui->actionCopy})
        action->setEnabled(enabled);
}
