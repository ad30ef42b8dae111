#pragma once

#include "reports/contractquerymodel.h"

#include <QMap>
#include <QVector>

#include <functional>

// The contract registry: one row per pay type with a payer organisation, with
// what awaits payment, what awaits a bill, the forecast and the remainder.
class ContractJournalTableModel : public ContractQueryModel
{
public:
    struct entry_info
    {
        double awaitingPayment = 0;
        double awaitingBill = 0;
        double forecast = 0;
    };

    // The columns of the registry's statement; the model computes the last four.
    enum Column {
        Id,
        Payer,
        Contract,
        Start,
        End,
        Cost,
        Paid,
        Deleted,
        AwaitingPayment,
        AwaitingBill,
        Forecast,
        Remainder
    };

    explicit ContractJournalTableModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Called during a refresh after each of its four statements, with 1 to 4.
    void setProgress(std::function<void(int step)> report);
    static constexpr int steps = 4;

    // The statements of a refresh with their values, in the order it runs them
    // (the registry, the pairs awaiting payment and a bill, and the forecast), so
    // that they can be checked against the schema and timed.
    static QVector<QPair<QString, QVariantMap>> statements(bool filterEnabled, int year, double rate);

protected:
    QPair<QString, QVariantMap> statement() const override;
    void clearFigures() override;
    void readFigures() override;

private:
    void addStaysOfPairs(const QString &statement, bool bounded, double entry_info::*amount);
    void readForecast();
    void reportProgress(int step) const;

    QMap<int, entry_info> infoByContract;
    std::function<void(int step)> progress;
};
