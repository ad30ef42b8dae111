#pragma once

#include <QMap>
#include <QPair>
#include <QSqlQueryModel>
#include <QVariantMap>
#include <QVector>

// The persons counted for one contract, with their paid sums and what of their
// stays awaits payment or a bill, and the forecast.
class ContractEntryInfoTableModel : public QSqlQueryModel
{
public:
    struct entry_info
    {
        double awaitingPayment = 0;
        double awaitingBill = 0;
    };

    explicit ContractEntryInfoTableModel(QObject *parent = nullptr);

    void setTargetContract(int contractId);
    void setYearFilterEnabled(bool enabled);
    void setTargetYear(int year);
    void setRate(double value);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    virtual void refresh();

    // The statements of a refresh with their values, in the order it runs them,
    // so that they can be checked against the schema: the contract's persons,
    // then the persons awaiting payment.
    static QVector<QPair<QString, QVariantMap>> statements(int contract, bool filterEnabled, int year, double rate);

protected:
    void queryChange() override;

private:
    enum Column { Id = 0, Paid = 3, AwaitingPayment = 4, AwaitingBill = 5 };

    QMap<int, entry_info> infoByPerson;
    int targetYear = 0;
    bool yearFilterEnabled = false;
    int targetContract = 0;
    double rate = 0;
};
