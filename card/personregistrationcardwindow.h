#pragma once

#include "data/transaction.h"
#include "framework/keptwrite.h"
#include "records/person.h"

#include <QList>
#include <QMainWindow>

#include <memory>

namespace Ui {
class PersonRegistrationCardWindow;
}
class CardPanel;

// The registration card of one person: the personal form, the stays and
// payments, and the service panels side by side. The only place where the
// person record itself is written.
class PersonRegistrationCardWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit PersonRegistrationCardWindow(QWidget *parent = nullptr);
    ~PersonRegistrationCardWindow() override;

    void setPerson(const Person &value);
    Person getPerson() const { return person; }
    // Shows the card from its top, where the name is, as a newly opened card.
    void scrollToTop();
    void clear();

signals:
    void dataChanged();
    void printRegistrationCardRequested();

public slots:
    void refresh();
    // Stores the person; false when nothing was stored. A panel that asked for
    // the write learns of a stored person from the setPerson it is given inside
    // its request, and of nothing else.
    bool write();
    void setWritePossible(bool value);

private:
    void closeTab();
    // Stores the person under the card's key: as new, or as an edit.
    WriteOutcome store(Person &typed);
    // After the key's earlier try stored the person with other values than the
    // card holds now: the stored person next to the input, which the user
    // stores over it (with a key of its own) or drops (the card then shows the
    // person as stored).
    WriteOutcome storeOverStored(Person &typed);
    // A key of its own for the person's next write, the last one settled.
    void renewKey();
    void setWriteUntold(bool value);
    // After a panel's write that failed: the panels read what the server holds,
    // when it answers; the personal form keeps its input.
    void rereadPanels();

protected:
    // A card whose panels wait to be read again reads them as it is used again.
    bool event(QEvent *event) override;

private:

    std::unique_ptr<Ui::PersonRegistrationCardWindow> ui;
    // In the order they are given a person, emptied and reloaded: the personal form first.
    QList<CardPanel *> panels;
    Person person;
    // The stored person the card was handed, as its write would store it: a
    // write of the same stores nothing.
    QString shownDigest;
    // The key of the person's write in progress, kept until it is stored: an OK
    // or a panel's "Добавить" after a write nobody could tell about sends the
    // same key, and then stores nothing again but takes the person as stored.
    KeptKey key;
    // Whether the panels could not be read again after a failed write (the
    // server out of reach) and show what may no longer be so.
    bool panelsStale = false;
    // Whether the personal form's name is complete, as a new person needs.
    bool writePossible = false;
};
