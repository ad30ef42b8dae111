#include "pickers/paymentpaytypeselector.h"

#include "data/paytypes.h"
#include "platform/clock.h"

PaymentPayTypeSelector::PaymentPayTypeSelector(QWidget *parent)
    : Selector<PayType>(parent, new RepositoryTableModel<PayType>(PayTypes::instance()))
{
    // The base takes the model before the picker exists; from here the picker owns it.
    model->setParent(this);
}

void PaymentPayTypeSelector::fetch()
{
    const PayTypes *payTypes = PayTypes::instance();
    if (payerFilterEnabled) {
        model->setEntries(payTypes->forPayment(targetPayerCode, {Clock::today()}));
        return;
    }
    // An invalid date matches no pay type; without a valid one nothing is read.
    QList<QDate> dates;
    for (const QDate &date : {contractDateRange.first, contractDateRange.second}) {
        if (date.isValid())
            dates << date;
    }
    model->setEntries(dates.isEmpty() ? QList<PayType>() : payTypes->actualOnly(true, dates));
}
