#pragma once

#include <QDate>
#include <QMap>
#include <QPair>
#include <QSqlQueryModel>
#include <QVariantMap>
#include <QVector>

#include <functional>

// The contract registry: one row per pay type with a payer organisation, with
// what awaits payment, what awaits a bill, the forecast and the remainder.
class ContractJournalTableModel : public QSqlQueryModel
{
public:
    struct entry_info
    {
        double awaitingPayment = 0;
        double awaitingBill = 0;
        double forecast = 0;
    };

    explicit ContractJournalTableModel(QObject *parent = nullptr);

    // Take effect at the next refresh().
    void setTargetYear(int year);
    void setYearFilterEnabled(bool enabled);
    void setRate(double value);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    virtual void refresh();

    // The sum of all the person's stays, whatever their dates.
    static double staysSum(int personId);
    // 1 January and 31 December of the year, or 1970 to 2070 without the filter.
    static QPair<QDate, QDate> yearBounds(bool filterEnabled, int year);
    // Called during a refresh after each of its four statements, with 1 to 4.
    void setProgress(std::function<void(int step)> report);
    static constexpr int steps = 4;

    // The statements of a refresh with their values, in the order it runs them
    // (the registry, the pairs awaiting payment and a bill, and the forecast), so
    // that they can be checked against the schema and timed.
    static QVector<QPair<QString, QVariantMap>> statements(bool filterEnabled, int year, double rate);

protected:
    void queryChange() override;

private:
    enum Column { Id = 0, Cost = 5, Paid = 6, AwaitingPayment = 8, AwaitingBill = 9, Forecast = 10, Remainder = 11 };

    void addStaysOfPairs(const QString &statement, bool bounded, double entry_info::*amount);
    void readForecast();
    void reportProgress(int step) const;

    QMap<int, entry_info> infoByContract;
    int targetYear = 0;
    bool yearFilterEnabled = false;
    double rate = 0;
    std::function<void(int step)> progress;
};
