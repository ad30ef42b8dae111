#pragma once

#include "data/repository.h"
#include "data/transaction.h"
#include "data/versionedrow.h"
#include "framework/dialogwithvalidation.h"
#include "framework/keptwrite.h"

#include <functional>
#include <optional>
#include <type_traits>

// How a reference row is written and read: the repository's plain statements,
// or a window's own (a formula's periods), and what its write stores.
template<typename T>
struct RowWrites
{
    std::function<bool(T &)> create;
    std::function<bool(T &)> update;
    std::function<std::optional<T>(int id)> byId;
    // What the write of the row stores, for its key: an edit of the row of the
    // id, or a new row for -1.
    std::function<WriteContent(const T &row, int id)> content;

    static RowWrites of(const Repository<T> &rows, const std::function<WriteContent(const T &, int)> &content)
    {
        return {[&rows](T &row) { return rows.create(row); }, [&rows](T &row) { return rows.update(row); },
                [&rows](int id) { return rows.byId(id, true); }, content};
    }
};

// The write of a reference editor's dialog, whose rows are written by plain
// statements: run in a transaction of its own under a key kept for the
// dialog's run, with the id of a new row recorded with the key. A try whose
// answer was lost ("Нет связи с сервером") leaves the dialog open with what was
// typed, and its same OK stores the row once or finds it stored; when the input
// was changed meanwhile and the first try turns out stored, the box shows what
// is stored next to what was typed, as the card's dialogs do.
template<typename T>
class KeptRowWrite : public KeptKey
{
public:
    enum class As { New, Edit };

    KeptRowWrite(DialogWithValidation *dialog, RowWrites<T> writes)
        : dialog(dialog)
        , writes(std::move(writes))
    {
    }

    // Stores the typed row as a new one, or as an edit of the row of its id
    // (as read, when it carries the row's version). True once stored, or found
    // stored by an earlier try (a new row's id in `typed` then); false when the
    // write failed (its box has said why) or the user dropped the input (the
    // dialog is then rejected).
    bool store(T &typed, As as)
    {
        if (over) {
            typed.setId(over->id);
            if constexpr (std::is_base_of<VersionedRow, T>::value)
                typed.setRowVersion(over->version);
            as = As::Edit;
        }
        Transaction transaction(key(), content(typed, as));
        if (transaction.storedOtherwise())
            return storedOtherwise(typed, as);
        if (transaction.alreadyStored()) {
            if (as == As::New && transaction.storedResult())
                typed.setId(*transaction.storedResult());
            return true;
        }
        if (!transaction.isOpen() || !(as == As::New ? writes.create(typed) : writes.update(typed)))
            return false;
        if (as == As::New && !transaction.settle(typed.getId()))
            return false;
        return transaction.commit();
    }

private:
    WriteContent content(const T &row, As as) const { return writes.content(row, as == As::Edit ? row.getId() : -1); }

    bool storedOtherwise(T &typed, As as)
    {
        const std::optional<int> id = as == As::Edit ? std::optional<int>(typed.getId()) : made();
        const std::optional<T> stored = id ? writes.byId(*id) : std::nullopt;
        std::optional<Row> storedRow;
        if (stored) {
            storedRow = Row{stored->getId(), std::nullopt};
            if constexpr (std::is_base_of<VersionedRow, T>::value)
                storedRow->version = stored->getRowVersion();
        }
        return chooseOver(dialog, stored ? std::optional<WriteContent>(content(*stored, as)) : std::nullopt,
                          content(typed, as), storedRow, as == As::Edit ? Gone::NothingToEdit : Gone::AddsRow)
               && store(typed, as);
    }

    DialogWithValidation *const dialog;
    const RowWrites<T> writes;
};
