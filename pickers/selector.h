#pragma once

#include "data/audit.h"
#include "data/property.h"
#include "framework/entitydialog.h"
#include "framework/keptrowwrite.h"
#include "framework/multicolumnfilterproxy.h"
#include "framework/repositorytablemodel.h"
#include "framework/rowcontent.h"
#include "login/accessmanager.h"
#include "pickers/selectordialog.h"
#include "platform/messages.h"
#include "ui_extendedselector.h"

#include <QList>
#include <QPushButton>
#include <QScrollBar>

#include <memory>
#include <optional>

// The columns a picker's search looks at: the entity's first text column. A
// property item's first column after its id is its archive flag, which has no
// text, so its pickers look at the name and the inventory number.
template<typename T>
inline QList<int> selectorSearchColumns()
{
    return {1};
}

template<>
inline QList<int> selectorSearchColumns<Property>()
{
    return {Property::Name, Property::Number};
}

// The modal picker of reference records. Its owner hands in the model and reads
// the picks of an accepted run from `selected`.
template<typename T>
class Selector : public SelectorDialog
{
public:
    Selector(QWidget *parent, RepositoryTableModel<T> *model)
        : SelectorDialog(parent)
        , model(model)
        , ui(std::make_unique<Ui_ExtendedSelector>())
    {
        ui->setupUi(this);
        for (const int column : selectorSearchColumns<T>())
            proxy.addAcceptedColumn(column);
        proxy.setSourceModel(model);
        ui->tableView->setModel(&proxy);
        // Lambdas, since a template has no slots of its own; the calls go
        // through the virtual table, so a subclass's override runs.
        connect(ui->tableView, &QTableView::doubleClicked, this, [this] { accept(); });
        connect(ui->search, &QLineEdit::textChanged, this, [this](const QString &text) { search(text); });
        connect(ui->addButton, &QPushButton::clicked, this, [this] { add(); });
    }

    // The view goes before the proxy it shows.
    ~Selector() override { ui->tableView->setModel(nullptr); }

    // One run: the picks of the last run are dropped and the rows reloaded,
    // sorted by id, shown from the first column whatever the last run
    // scrolled to. The search text of the last run stays and keeps filtering.
    // A read that failed has said why in its box: the picker does not open on
    // a list it could not read.
    int exec() override
    {
        selected.clear();
        const int boxesBefore = Messages::shownSoFar();
        fetch();
        if (Messages::shownSoFar() != boxesBefore)
            return QDialog::Rejected;
        for (const int column : qAsConst(hiddenColumns))
            ui->tableView->hideColumn(column);
        ui->tableView->resizeColumnsToContents();
        ui->tableView->sortByColumn(0, Qt::AscendingOrder);
        ui->tableView->horizontalScrollBar()->setValue(0);
        ui->addButton->setEnabled(mayAdd());
        return SelectorDialog::exec();
    }

    // OK and a double click: the selected rows, in the selection's order.
    void accept() override
    {
        const QModelIndexList rows = ui->tableView->selectionModel()->selectedRows(0);
        for (const QModelIndex &row : rows)
            selected.append(model->entries.at(proxy.mapToSource(row).row()));
        QDialog::accept();
    }

    virtual void fetch() { model->select(); }

    // Stores a new record from the add dialog; it becomes the run's only pick.
    virtual void add()
    {
        if (!mayAdd())
            return;
        addDialog->clear();
        std::optional<T> entity;
        const Repository<T> &rows = *model->repository;
        KeptRowWrite<T> write(addDialog, RowWrites<T>::of(rows, [this, &rows](const T &row, int id) {
                                  return RowContent::of(row, id, rows.getName(), ui->tableView);
                              }));
        const bool stored = addDialog->execWriting([this, &entity, &write] {
            // The rights may have changed while the dialog was open.
            if (!mayAdd()) {
                addDialog->reject();
                return false;
            }
            entity = addDialog->toEntity();
            return write.store(*entity, KeptRowWrite<T>::As::New);
        });
        if (!stored)
            return;
        selected.append(*entity);
        Audit::instance()->logCreate(model->repository->getName(), *entity);
        // Not the virtual accept(): the rows selected in the table are no picks.
        QDialog::accept();
    }

    void search(const QString &text) { proxy.setSearchText(text); }

    // Offers "Добавить" through the dialog (not owned) to users who may write
    // the node of its entity.
    void setAddDialog(EntityDialog<T> *dialog, const QString &permissionNode)
    {
        addDialog = dialog;
        addPermissionNode = permissionNode;
        // A new row nobody could tell stored or not may be among the rows.
        connect(dialog, &DialogWithValidation::writeUntold, this, [this] { fetch(); });
    }

    bool mayAdd() const { return addDialog && AccessManager::instance()->canWrite(addPermissionNode); }

    QList<T> selected;
    RepositoryTableModel<T> *model; // not owned
    std::unique_ptr<Ui_ExtendedSelector> ui;
    EntityDialog<T> *addDialog = nullptr; // not owned
    QString addPermissionNode;
    MultiColumnFilterProxy proxy;
    QList<int> hiddenColumns;
};
