#include "finance/payablereceipt.h"

#include "data/utils.h"

namespace {
enum Field { Id, Whom, Number };
enum PaymentField { PayTypeName, PayDate, Cassir };
}

QVariant PayableReceipt::sharedField(int index, int payTypeIndex) const
{
    switch (index) {
    case Id: return id;
    case Whom: return whom.getFio();
    case Number: return Utils::optionalToQVariant(number);
    }
    switch (index - payTypeIndex) {
    case PayTypeName: return payType ? payType->getName() : QString();
    case PayDate: return Utils::optionalToQVariant(payDate);
    case Cassir: return cassir ? cassir->getFio() : QString();
    }
    return QVariant();
}

QString PayableReceipt::sharedFieldName(int index, int payTypeIndex)
{
    switch (index) {
    case Id: return QStringLiteral("ID");
    case Whom: return QStringLiteral("Физ. лицо");
    case Number: return QStringLiteral("№ кв-ции");
    }
    switch (index - payTypeIndex) {
    case PayTypeName: return QStringLiteral("Способ оплаты");
    case PayDate: return QStringLiteral("Дата оплаты");
    case Cassir: return QStringLiteral("Кассир");
    }
    return QString();
}
