/*
 * Keeps one row of orgs in memory, its region held as an object of its own, and shows it to
 * generic code by field number. Organizations fills it from a query and reads it back through the
 * getters when it writes. The setters change memory alone: nothing reaches the database before
 * create or update is called.
 */
#pragma once

#include "data/region.h"
#include "data/versionedrow.h"

#include <QDate>

#include <optional>

// A payer organisation: a person's workplace or the payer of a contract.
// Codes group organisations: the parent's code is the own code rounded down to
// whole hundreds.
class Organization : public Object, public VersionedRow
{
public:
    // Numbers the fields for getField, getFieldName and the column table alike. ColumnCount has to
    // stay last: it then equals the number of fields, nine.
    enum Column { Id, Name, Code, RegionName, EndDate, FullName, Addr, Inn, Archive, ColumnCount };
    static const ColumnTable &columns();

    Organization();
    explicit Organization(int id);
    Organization(const QString &name, const std::optional<QString> &code, const Region &region,
                 const QDate &endDate, const QString &fullName, const QString &addr, const QString &inn,
                 bool archive, int id);
    Organization(const QString &name, const std::optional<QString> &code, int regionId, const QDate &endDate,
                 const QString &fullName, const QString &addr, const QString &inn, bool archive, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    std::optional<QString> getCode() const { return code; }
    void setCode(const std::optional<QString> &value) { code = value; }
    // Returns a copy: a change made to it has no effect here until setRegion puts it back.
    Region getRegion() const { return region; }
    void setRegion(const Region &value) { region = value; }
    int getRegionId() const { return region.getId(); }
    void setRegionId(int value) { region.setId(value); }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }
    QString getFullName() const { return fullName; }
    void setFullName(const QString &value) { fullName = value; }
    QString getAddr() const { return addr; }
    void setAddr(const QString &value) { addr = value; }
    QString getInn() const { return inn; }
    void setInn(const QString &value) { inn = value; }
    bool getArchive() const { return archive; }
    void setArchive(bool value) { archive = value; }

private:
    // Stays -1 until an id is given; the insert lets the database number the row.
    int id = -1;
    QString name;
    // Unset means SQL null, which is not the same as an empty code.
    std::optional<QString> code;
    Region region;
    // Null by default, and bound as it stands when the row is written.
    QDate endDate;
    QString fullName;
    QString addr;
    QString inn;
    bool archive = false;
};
