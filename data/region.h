/*
 * Holds a region with its district as a nested object, so the district's id is kept in one place
 * and getDistrictId reads it from there.
 */
#pragma once

#include "data/columntable.h"
#include "data/district.h"
#include "data/versionedrow.h"

// A region of a district; the payer organisations lie in regions.
class Region : public Object, public VersionedRow
{
public:
    // The shown order; each value needs an entry in columns() and a case in getField.
    enum Column { Id, Name, Code, DistrictName, ColumnCount };
    static const ColumnTable &columns();

    Region();
    explicit Region(int id);
    Region(const QString &name, int code, const District &district, int id);
    // Takes just the district's id; use the overload above when its name is to be shown.
    Region(const QString &name, int code, int districtId, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    int getCode() const { return code; }
    void setCode(int value) { code = value; }
    District getDistrict() const { return district; }
    void setDistrict(const District &value) { district = value; }
    int getDistrictId() const { return district.getId(); }
    // Passes on the id alone; setDistrict replaces the whole district, name included.
    void setDistrictId(int value) { district.setId(value); }

private:
    int id = -1;
    QString name;
    int code = 0;
    District district;
};
