#pragma once

#include "reports/contractquerymodel.h"

#include <QMap>
#include <QVector>

// The persons counted for one contract, with their paid sums and what of their
// stays awaits payment or a bill, and the forecast.
class ContractEntryInfoTableModel : public ContractQueryModel
{
public:
    struct entry_info
    {
        double awaitingPayment = 0;
        double awaitingBill = 0;
    };

    // The columns of the persons' statement; the model computes the two awaiting sums.
    enum Column { Id, Fio, Stream, Paid, AwaitingPayment, AwaitingBill, Forecast };

    explicit ContractEntryInfoTableModel(QObject *parent = nullptr);

    void setTargetContract(int contractId);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The statements of a refresh with their values, in the order it runs them,
    // so that they can be checked against the schema: the contract's persons,
    // then the persons awaiting payment.
    static QVector<QPair<QString, QVariantMap>> statements(int contract, bool filterEnabled, int year, double rate);

protected:
    QPair<QString, QVariantMap> statement() const override;
    void clearFigures() override;
    // An unpaid person's stays await payment when the person has a payment of
    // an awaiting-payment pay type, a bill otherwise.
    void readFigures() override;

private:
    QMap<int, entry_info> infoByPerson;
    int targetContract = 0;
};
