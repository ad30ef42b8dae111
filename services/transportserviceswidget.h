#pragma once

#include "records/person.h"

#include <QWidget>

// The card's panel of transport-service receipts of one person.
class TransportServicesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TransportServicesWidget(QWidget *parent = nullptr);

    // Forgets the person and empties the panel.
    void clear();
    // Keeps a copy of the person and reloads the panel for it.
    void setPerson(const Person &value);
    // Reloads the panel for the kept person.
    void refresh();
    // Whether the card's person can be written now; the panel's buttons follow it.
    void setWritePossible(bool value);

signals:
    // The panel needs the person stored; the card writes it inside this emit.
    void writeRequested();

protected:
    const Person &person() const { return currentPerson; }
    bool isWritePossible() const { return writePossible; }

private:
    Person currentPerson;
    bool writePossible = false;
};
