/*
 * Carries one row of the streams table between the database and the windows, with the programme
 * held as an object of its own. Nothing here checks the values, so an end before the start is
 * stored as given.
 */
#pragma once

#include "data/columntable.h"
#include "data/curriculum.h"
#include "data/versionedrow.h"

#include <QDate>

// One run of a programme, with its first and last day.
class Stream : public Object, public VersionedRow
{
public:
    // These values are the indexes that getField and getFieldName take; ColumnCount stays last so
    // that it equals the number of columns before it, now 6.
    enum Column { Id, Name, Start, End, Program, ExternalId, ColumnCount };
    static const ColumnTable &columns();

    Stream();
    explicit Stream(int id);
    Stream(const QString &name, const QDate &start, const QDate &end, const Curriculum &program, int externalId,
           int id);
    // The programme is a stub holding only its id, as a row of the table alone gives it.
    Stream(const QString &name, const QDate &start, const QDate &end, int programId, int externalId, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QDate getStart() const { return start; }
    void setStart(const QDate &value) { start = value; }
    QDate getEnd() const { return end; }
    void setEnd(const QDate &value) { end = value; }
    // Returns a copy: changes made to it reach the stream only through setProgram.
    Curriculum getProgram() const { return program; }
    void setProgram(const Curriculum &value) { program = value; }
    int getProgramId() const { return program.getId(); }
    // Sets the id inside the programme already held, whereas setProgram replaces the whole object,
    // name and value included.
    void setProgramId(int value) { program.setId(value); }
    int getExternalId() const { return externalId; }
    void setExternalId(int value) { externalId = value; }

private:
    // Stays -1 in a default-constructed stream until setId is called.
    int id = -1;
    QString name;
    QDate start;
    QDate end;
    Curriculum program;
    int externalId = 0;
};
