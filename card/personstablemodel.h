#pragma once

#include "framework/entitytablemodel.h"
#include "records/persons.h"

#include <QDate>

#include <memory>

class BackgroundRead;

// The persons list's rows: the persons of the current legal unit, all of them or
// those active on one day or in one year. Setting a filter does not reload.
class PersonsTableModel : public EntityTableModel<PersonViewEntry>
{
    Q_OBJECT

public:
    explicit PersonsTableModel(QObject *parent = nullptr);
    ~PersonsTableModel() override;

    bool getYearFilterEnabled() const { return yearFilterEnabled; }
    void setYearFilterEnabled(bool value) { yearFilterEnabled = value; }
    bool getDateFilterEnabled() const { return dateFilterEnabled; }
    void setDateFilterEnabled(bool value) { dateFilterEnabled = value; }
    QDate getTargetDate() const { return targetDate; }
    void setTargetDate(const QDate &value) { targetDate = value; }

    // Reloads the rows; the day filter wins over the year filter.
    virtual void select();
    // The same without waiting for the rows (BackgroundRead): the program
    // answers meanwhile, and selected() says when they have replaced the rows
    // shown. A select() meanwhile drops them.
    void selectInBackground();
    bool isSelecting() const { return background != nullptr; }

signals:
    // The rows of selectInBackground() are in (none when the read failed).
    void selected();

private:
    Persons::ListScope scope() const;
    void takeRows(bool ok);
    void replaceRows(QList<PersonViewEntry> rows);

    bool yearFilterEnabled = false;
    bool dateFilterEnabled = false;
    QDate targetDate;
    // The rows of the background read, taken as they arrive; declared before
    // the read, which may still hand rows over as it goes.
    QList<PersonViewEntry> arriving;
    std::unique_ptr<BackgroundRead> background;
};
