/*
 * Holds a paid service in memory: its name, unit, tariff, validity dates and optional tax and
 * external numbers. The getters and setters pass values through unchecked, so nothing here ensures
 * that the start date precedes the end date. Through the Object interface the same values are read
 * by column index.
 */
#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

#include <QDate>

#include <optional>

// A paid service sold besides accommodation; property items are rented under it.
class ExtraService : public Object, public VersionedRow
{
public:
    // The values run from 0 to 9 and ColumnCount, kept last, is 10. They are display positions,
    // not positions in a database row.
    enum Column { Id, Name, Unit, Param, Rate, StartDate, EndDate, Base, ExternalId, Nds, ColumnCount };
    static const ColumnTable &columns();

    ExtraService();
    explicit ExtraService(int id);
    // The start date comes before the end date here; both have the same type, so a swap would
    // compile unnoticed.
    ExtraService(const QString &name, const QString &unit, double rate, const QDate &startDate,
                 const QDate &endDate, const QString &base, int param, std::optional<int> externalId,
                 std::optional<double> nds, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QString getUnit() const { return unit; }
    void setUnit(const QString &value) { unit = value; }
    double getRate() const { return rate; }
    void setRate(double value) { rate = value; }
    QDate getStartDate() const { return startDate; }
    void setStartDate(const QDate &value) { startDate = value; }
    QDate getEndDate() const { return endDate; }
    void setEndDate(const QDate &value) { endDate = value; }
    QString getBase() const { return base; }
    void setBase(const QString &value) { base = value; }
    int getParam() const { return param; }
    void setParam(int value) { param = value; }
    std::optional<int> getExternalId() const { return externalId; }
    void setExternalId(std::optional<int> value) { externalId = value; }
    std::optional<double> getNds() const { return nds; }
    void setNds(std::optional<double> value) { nds = value; }

private:
    int id = -1;
    QString name;
    QString unit;
    double rate = 0.0;
    // A default QDate is null, so a new service has no dates until they are set.
    QDate startDate;
    QDate endDate;
    QString base;
    int param = 0; // charging unit: 0 none, 1 hours, 2 days, 3 until departure
    // Testing has_value() alone is therefore not enough to recognise an imported service: an
    // optional holding 0 has a value too, whereas value_or(0) gives 0 in both cases.
    std::optional<int> externalId; // NULL and 0 both mean "not imported"
    // An empty value is distinct from a stored 0.
    std::optional<double> nds;
};
