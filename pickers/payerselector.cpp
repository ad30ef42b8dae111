#include "pickers/payerselector.h"

#include "pickers/fullpaytypetable.h"

namespace {
enum Column { Id = 0, Name = 1, Type = 2, Payer = 3 };
const int awaitingPayment = 0;
}

PayerSelector::PayerSelector(QWidget *parent)
    : SqlExtendedSelector(parent, QStringLiteral("pay_type"), Name)
{
    replaceModel(new FullPayTypeTable(this));
    typeFilter.setSourceModel(model);
    proxy.setSourceModel(&typeFilter);
    proxy.addAcceptedColumn(Payer);
    typeFilter.setId(awaitingPayment);
    typeFilter.setRole(Qt::UserRole);
    typeFilter.setFilterKeyColumn(Type);
}

// The chain goes before the filter in it.
PayerSelector::~PayerSelector()
{
    proxy.setSourceModel(nullptr);
}

void PayerSelector::pickRow(const QModelIndex &index)
{
    const QString text = index.siblingAtColumn(Name).data().toString() + QLatin1Char('|')
                         + index.siblingAtColumn(Payer).data().toString();
    pick(index.siblingAtColumn(Id).data().toInt(), text);
}
