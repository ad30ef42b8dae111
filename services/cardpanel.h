#pragma once

#include "data/writekey.h"
#include "records/person.h"

#include <QModelIndex>
#include <QWidget>

#include <functional>
#include <optional>

class VersionedRow;

// A panel of the registration card: the personal form and the panels of the
// person's stays, services and receipts. The card hands each of them the person
// it shows, empties and reloads them alike, and writes the person when a panel
// asks for it. The steps the panels' rows share live here once.
class CardPanel : public QWidget
{
    Q_OBJECT

public:
    // Shows the person; the card hands a stored one back after each write.
    void setPerson(const Person &value);
    // Reads the person's data again.
    virtual void refresh() = 0;
    // Forgets the person and empties the panel.
    void clear();

signals:
    // The panel needs the person stored; the card writes it inside this emit.
    void writeRequested();

public slots:
    // Whether the personal form's name is complete, as storing a new person needs.
    void setWritePossible(bool value);
    // Whether the card's write of the person was lost unanswered ("Нет связи с
    // сервером") and waits to be settled under its key.
    void setWriteUntold(bool value) { writeUntold = value; }

protected:
    explicit CardPanel(QWidget *parent);

    // What the panel shows of a person just set; by default its rows read anew.
    virtual void showPerson() { refresh(); }
    virtual void clearShown() = 0;
    // The buttons that follow setWritePossible.
    virtual void writePossibleChanged() {}

    bool isStored() const { return person.getId() > 0; }
    // A row may be added for a stored person, or for a new one the card can store.
    bool addPossible() const { return isStored() || writePossible; }

    // Asks the card to store the person; true when it stored it and handed it
    // back (through setPerson, before the emit returns). A refused write (no
    // right, a change made elsewhere, an incomplete name, a failed statement)
    // hands nothing back.
    bool requestWrite();
    // Before a row is added for a new person whose write was lost unanswered:
    // that write is settled first, as the card's own OK settles it (stored once,
    // found stored, or the box of what is stored next to what was typed); false
    // when the person is not stored then, and nothing is to be added.
    bool lostWriteSettled() { return isStored() || !writeUntold || requestWrite(); }

    // The id in a column of the index's row (the row's own id in column 0).
    static int rowId(const QModelIndex &index, int column = 0);
    // Asks once, removes each row by its id (under the removal's key) and
    // reloads; false when the user kept the rows. Each removal is journalled under
    // the location, as the entry with the id for %1; without a location, none is.
    using RemoveById = std::function<bool(int id, const WriteKey &key)>;
    bool removeRows(const QModelIndexList &indexes, const RemoveById &removeById,
                    const QString &location = QString(), const QString &entry = QString());
    // A write refused for a change made elsewhere offers to load the rows as stored.
    void reloadIfChangedElsewhere(const VersionedRow &row);
    void showInvalidReceipt();
    // Enables or disables one of the panel's buttons. A focused button that
    // goes disabled would pass the focus on along the card, whose scroll area
    // follows it out of the panel just used: the panel keeps the focus instead.
    void enableButton(QWidget *button, bool enabled);

    // Asks the server to return the index's receipt: a further row, its copy with
    // the return pay type, the row's cashier and pay date kept. Nothing is asked,
    // journalled or confirmed; a refusal has its box. The rows are read again
    // either way: a return whose answer was lost may stand all the same.
    template<typename Repository>
    void storeReturn(const QModelIndex &index)
    {
        Repository::instance()->storeReturn(rowId(index), WriteKey());
        refresh();
    }

    Person person;

private:
    // Persons handed over by the card; a write request that stored one raises it.
    int personsHanded = 0;
    bool writePossible = false;
    bool writeUntold = false;
};
