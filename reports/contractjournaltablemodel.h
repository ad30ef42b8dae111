#pragma once

#include "reports/contractquerymodel.h"

#include <QMap>
#include <QVector>

#include <functional>
#include <memory>

class BackgroundRead;

// The contract registry: one row per pay type with a payer organisation, with
// what awaits payment, what awaits a bill, the forecast and the remainder.
// The figures take seconds on a large institution's data: they are read in the
// background, so that the program answers meanwhile, and show empty until all
// of them are in.
class ContractJournalTableModel : public ContractQueryModel
{
public:
    struct entry_info
    {
        double awaitingPayment = 0;
        double awaitingBill = 0;
        double forecast = 0;
        double remainder = 0;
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
    ~ContractJournalTableModel() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Called after each of a refresh's four statements, with 1 to 4: the rows
    // during the refresh, the figures' three once each has its rows.
    void setProgress(std::function<void(int step)> report);
    static constexpr int steps = 4;
    // Whether the figures of the rows are still being read.
    bool isReading() const { return reading; }

    // The statements of a refresh with their values, in the order it runs them
    // (the registry, the pairs awaiting payment and a bill, and the forecast), so
    // that they can be checked against the schema and timed.
    static QVector<QPair<QString, QVariantMap>> statements(bool filterEnabled, int year, double rate);

protected:
    QPair<QString, QVariantMap> statement() const override;
    void clearFigures() override;
    void readFigures() override;

private:
    // One statement at a time: the connection carries one.
    void readFigure(int figure);
    void takeFigure(int figure, bool ok);
    void dropFigureRead();
    void reportProgress(int step) const;
    // Each contract's remainder, in whole kopecks; no rows at all when a
    // figure is past what the program holds.
    void computeRemainders();

    QMap<int, entry_info> infoByContract;
    std::function<void(int step)> progress;
    std::unique_ptr<BackgroundRead> figureRead;
    bool reading = false;
};
