#pragma once

#include "framework/entitytablemodel.h"
#include "records/personviewentry.h"

#include <QDate>

// The persons list's rows: the persons of the current legal unit, all of them or
// those active on one day or in one year. Setting a filter does not reload.
class PersonsTableModel : public EntityTableModel<PersonViewEntry>
{
public:
    explicit PersonsTableModel(QObject *parent = nullptr);

    bool getYearFilterEnabled() const { return yearFilterEnabled; }
    void setYearFilterEnabled(bool value) { yearFilterEnabled = value; }
    bool getDateFilterEnabled() const { return dateFilterEnabled; }
    void setDateFilterEnabled(bool value) { dateFilterEnabled = value; }
    QDate getTargetDate() const { return targetDate; }
    void setTargetDate(const QDate &value) { targetDate = value; }

    // Reloads the rows; the day filter wins over the year filter.
    virtual void select();

private:
    bool yearFilterEnabled = false;
    bool dateFilterEnabled = false;
    QDate targetDate;
};
