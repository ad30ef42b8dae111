#pragma once

#include "data/numberdraw.h"
#include "data/writecontent.h"
#include "data/writekey.h"
#include "finance/journalledwrite.h"
#include "framework/dialogwithvalidation.h"

#include <QString>

#include <optional>

class QWidget;

// The key of a write a window asks for, kept until the write is settled (the
// same OK after a lost answer stores it once, or finds it stored), with the
// number its first try drew, which every try sends again (a draw whose answer
// was lost is asked about by the next try). When an earlier try
// with the key is stored with other values than the input holds now (the user
// changed it after "Нет связи с сервером"), the server refuses the key: the
// window shows what is stored next to what was typed, and the user stores the
// input as an edit of the stored row (a write with a key of its own, against
// the row as it is now) or drops it. Nothing typed is passed off as stored.
class KeptKey
{
public:
    const WriteKey &key() const { return current; }
    // A key of its own for the next write, no number drawn for it yet.
    void renew();
    // The receipt number drawn for the write: what its first try drew, or a
    // draw of it whose answer was lost, asked about at the next try.
    NumberDraw &drawnNumber() { return drawn; }

    // The id of the row the key's stored write made, as the server recorded it.
    std::optional<int> made() const;
    // What is left of an input whose stored row is gone since: an addition's
    // goes in as a new row; an edit's has no row to change.
    enum class Gone { AddsRow, NothingToEdit };
    // The box: the stored row (none when it is gone since) next to the input;
    // true when the user stores the input over it. `dropped` says what "Нет"
    // leaves: by default the stored row, the dialog closed. An edit whose row
    // is gone is not offered: the box says so, and it is false.
    static bool storeOver(QWidget *parent, const std::optional<WriteContent> &stored, const WriteContent &typed,
                          const QString &dropped = closesDialog(), Gone gone = Gone::AddsRow);
    static QString closesDialog();

protected:
    // A stored row the input is to be stored over.
    struct Row
    {
        int id;
        std::optional<quint32> version;
    };

    // After an earlier try with the key stored other values: the box, with the
    // stored row (none when it is gone since) next to the input. "Да" renews
    // the key, keeps the stored row to store the input over (none: an
    // addition's input goes in as new), and is true; "Нет", or an edit whose
    // row is gone, rejects the dialog.
    bool chooseOver(DialogWithValidation *dialog, const std::optional<WriteContent> &stored,
                    const WriteContent &typed, const std::optional<Row> &storedRow, Gone gone);

    // The stored row the input is to be stored over, once the user chose so.
    std::optional<Row> over;

private:
    WriteKey current;
    NumberDraw drawn{NumberDraw::Kind::Receipt};
};

// The write of a dialog over the rows of a repository whose writes are the
// server's actions (create and update under a key, byId, content), with the
// program's journal entry of it (none without a location).
template<typename Repository>
class KeptWrite : public KeptKey
{
public:
    using Entity = typename Repository::Entity;

    // Where the writes are journalled, and the entries of an addition and of an
    // edit, the row's text for %1.
    struct Journal
    {
        QString location;
        QString added;
        QString edited;
    };

    explicit KeptWrite(DialogWithValidation *dialog, Journal journal = {})
        : dialog(dialog)
        , journal(std::move(journal))
    {
    }

    // Stores the typed row under the kept key: as a new row, or as an edit of
    // the row it names, or, once the user chose to store the input over the row
    // an earlier try stored, as an edit of that one. True once stored (a new
    // row's id in `typed`); false when the write failed (its box has said why)
    // or the user dropped the input: the dialog is then rejected, and the card
    // reads its rows as the server holds them.
    bool store(Entity &typed)
    {
        if (over) {
            typed.setId(over->id);
            typed.setRowVersion(over->version);
        }
        const Repository &rows = *Repository::instance();
        const bool edit = typed.getId() > 0;
        const WriteOutcome outcome = JournalledWrite::run(
            key(), rows.content(typed), [&] { return edit ? rows.update(typed, key()) : rows.create(typed, key()); },
            journal.location, [&] { return (edit ? journal.edited : journal.added).arg(typed.toString()); },
            [&typed](int made) { typed.setId(made); });
        if (outcome != WriteOutcome::StoredOtherwise)
            return outcome == WriteOutcome::Stored;
        return storedOtherwise(typed, edit);
    }

private:
    bool storedOtherwise(Entity &typed, bool edit)
    {
        const Repository &rows = *Repository::instance();
        const std::optional<int> id = edit ? std::optional<int>(typed.getId()) : made();
        const std::optional<Entity> stored = id ? rows.byId(*id, true) : std::nullopt;
        return chooseOver(dialog, stored ? std::optional<WriteContent>(rows.content(*stored)) : std::nullopt,
                          rows.content(typed),
                          stored ? std::optional<Row>(Row{stored->getId(), stored->getRowVersion()}) : std::nullopt,
                          edit ? Gone::NothingToEdit : Gone::AddsRow)
               && store(typed);
    }

    DialogWithValidation *const dialog;
    const Journal journal;
};
