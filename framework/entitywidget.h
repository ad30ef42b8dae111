#pragma once

#include "data/audit.h"
#include "data/commitoutcome.h"
#include "data/repository.h"
#include "data/sqldriver.h"
#include "framework/changedelsewhere.h"
#include "framework/editabletablewidget.h"
#include "framework/entitydialog.h"
#include "framework/keptrowwrite.h"
#include "framework/repositorytablemodel.h"
#include "framework/rowcontent.h"
#include "framework/suredialog.h"

#include <QTableView>

#include <optional>
#include <type_traits>

// The list window of one kind of entity: adds, edits, deletes and duplicates
// through one edit dialog and the entity's repository, journals every change
// that reached the database and reloads the table after it.
template<typename T>
class EntityWidget : public EditableTableWidget
{
public:
    // Without a model, the window lists the repository's rows. The window owns
    // the model and the dialog; the dialog opens over the window.
    EntityWidget(QWidget *parent, Repository<T> *repository, EntityDialog<T> *dialog,
                 RepositoryTableModel<T> *tableModel = nullptr)
        : EditableTableWidget(parent)
        , repository(repository)
        , dialog(dialog)
    {
        if (!dialog->parent())
            dialog->setParent(this, dialog->windowFlags());
        setModel(tableModel ? tableModel : new RepositoryTableModel<T>(repository));
        QObject::connect(dialog, &DialogWithValidation::writeUntold, this, [this] { readAfterUntoldWrite(); });
    }

    bool handleAdd() override
    {
        dialog->clear();
        dialog->fetch();
        std::optional<T> entity;
        KeptRowWrite<T> write(dialog, rowWrites());
        const bool stored = dialog->execWriting([this, &entity, &write] {
            entity = dialog->toEntity();
            return write.store(*entity, KeptRowWrite<T>::As::New);
        });
        if (!stored)
            return false;
        if (journalsChanges())
            Audit::instance()->logCreate(repository->getName(), *entity);
        handleUpdate();
        return true;
    }

    // The id comes from the row the user picked, whatever the dialog holds, and
    // so does the row's version as the list read it: a row changed meanwhile on
    // another workstation is not written over.
    bool handleEdit(const QModelIndex &index) override
    {
        const std::optional<T> listed = listedRow(index);
        const int id = index.sibling(index.row(), 0).data(Qt::DisplayRole).toInt();
        std::optional<T> entity;
        KeptRowWrite<T> write(dialog, rowWrites());
        const bool stored = runFilledFrom(index, [this, &listed, id, &entity, &write] {
            entity = dialog->toEntity();
            entity->setId(id);
            if (write.store(withReadVersion(listed, *entity), KeptRowWrite<T>::As::Edit))
                return true;
            if constexpr (std::is_base_of<VersionedRow, T>::value)
                return dialog->writeFailed(*entity);
            return false;
        });
        if (!stored) {
            if constexpr (std::is_base_of<VersionedRow, T>::value) {
                if (entity && entity->isChangedElsewhere() && ChangedElsewhere::askReload(this))
                    handleUpdate();
            }
            return false;
        }
        if (journalsChanges())
            Audit::instance()->logEdit(repository->getName(), *entity);
        handleUpdate();
        return true;
    }

    // One question for all rows; a failed removal does not stop the others, and
    // the table is reloaded once at the end.
    bool handleDelete(const QModelIndexList &indexes) override
    {
        if (!SureDialog::ask(this, indexes.size()))
            return false;
        bool removed = false;
        for (const QModelIndex &index : indexes) {
            const QModelIndex source = proxy.mapToSource(index);
            if (!source.isValid())
                continue;
            T entity = tableModel()->entries.at(source.row());
            if (!repository->remove(entity))
                continue;
            if (journalsChanges())
                Audit::instance()->logDelete(repository->getName(), entity);
            removed = true;
        }
        if (removed)
            handleUpdate();
        return removed;
    }

    void handleUpdate() override
    {
        tableModel()->select();
        primaryView()->sortByColumn(0, Qt::AscendingOrder);
        fitColumns();
    }

    // Stores the row, as edited in the dialog, as a new entity.
    bool handleDuplicate(const QModelIndex &index) override
    {
        T copy;
        if (!runCopyOf(index, copy))
            return false;
        if (journalsChanges())
            Audit::instance()->writeEntry(repository->getName(), QStringLiteral("Дубликат: ") + copy.toString());
        handleUpdate();
        return true;
    }

protected:
    // Whether the window journals each change it stores with an entry of its
    // own; not where the server's one entry of the change says it all.
    virtual bool journalsChanges() const { return true; }

    RepositoryTableModel<T> *tableModel() const { return static_cast<RepositoryTableModel<T> *>(model); }

    // What a write of the window's row stores, for the write's key: its fields
    // as the list shows them. A window whose rows hold more than they show adds it.
    virtual WriteContent typedContent(const T &row, int id) const
    {
        return RowContent::of(row, id, repository->getName(), primaryView());
    }

    // Fills the dialog from the row and runs it, OK storing the typed row as a
    // new one under a key kept for the run; true once stored, `copy` the stored row.
    bool runCopyOf(const QModelIndex &index, T &copy)
    {
        KeptRowWrite<T> write(dialog, rowWrites());
        return runFilledFrom(index, [this, &copy, &write] {
            copy = dialog->toEntity();
            return write.store(copy, KeptRowWrite<T>::As::New);
        });
    }

    // Fills the dialog from the row and runs it, OK writing through `write`;
    // true once it has stored.
    bool runFilledFrom(const QModelIndex &index, const DialogWithValidation::Write &write)
    {
        dialog->fetch();
        dialog->fromIndex(index);
        return dialog->execWriting(write);
    }

    Repository<T> *repository; // a singleton, not owned
    EntityDialog<T> *dialog;

private:
    // A write nobody could tell about may be stored: the rows are read as the
    // server holds them, or, with the server still out of reach, the box says
    // so of the write, never in a connection error's words.
    void readAfterUntoldWrite()
    {
        if (SQLDriver::getDB().isOpen())
            handleUpdate();
        else
            CommitOutcome::reportUnknown(false);
    }

    RowWrites<T> rowWrites() const
    {
        return RowWrites<T>::of(*repository, [this](const T &row, int id) { return typedContent(row, id); });
    }

    // The list's entity of the row, as it was read.
    std::optional<T> listedRow(const QModelIndex &index) const
    {
        const QModelIndex source = proxy.mapToSource(index);
        if (!source.isValid() || source.row() >= tableModel()->entries.size())
            return std::nullopt;
        return tableModel()->entries.at(source.row());
    }

    T &withReadVersion(const std::optional<T> &listed, T &entity) const
    {
        if constexpr (std::is_base_of<VersionedRow, T>::value) {
            if (listed && listed->getId() == entity.getId())
                entity.setRowVersion(listed->getRowVersion());
        }
        return entity;
    }
};
