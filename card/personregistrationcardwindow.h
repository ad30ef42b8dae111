#pragma once

#include "records/person.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class PersonRegistrationCardWindow;
}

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

    std::unique_ptr<Ui::PersonRegistrationCardWindow> ui;
    Person person;
    // Whether the personal form's name is complete, as a new person needs.
    bool writePossible = false;
};
