#pragma once

#include "data/audit.h"
#include "data/repository.h"
#include "framework/changedelsewhere.h"
#include "framework/editabletablewidget.h"
#include "framework/entitydialog.h"
#include "framework/repositorytablemodel.h"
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
        QObject::connect(dialog, &DialogWithValidation::writeUntold, this, [this] { refresh(); });
    }

    bool handleAdd() override
    {
        dialog->clear();
        dialog->fetch();
        std::optional<T> entity;
        const bool stored = dialog->execWriting([this, &entity] {
            entity = dialog->toEntity();
            return repository->create(*entity);
        });
        if (!stored)
            return false;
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
        const bool stored = runFilledFrom(index, [this, &listed, id, &entity] {
            entity = dialog->toEntity();
            entity->setId(id);
            if (repository->update(withReadVersion(listed, *entity)))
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
        std::optional<T> entity;
        if (!runFilledFrom(index, [this, &entity] {
                entity = dialog->toEntity();
                return repository->create(*entity);
            }))
            return false;
        Audit::instance()->writeEntry(repository->getName(), QStringLiteral("Дубликат: ") + entity->toString());
        handleUpdate();
        return true;
    }

protected:
    RepositoryTableModel<T> *tableModel() const { return static_cast<RepositoryTableModel<T> *>(model); }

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
