/*
 * Chains the pay-type table, a filter on the kind and the search proxy, so that just the pay types
 * awaiting payment are offered.
 */
#include "pickers/payerselector.h"

#include "data/paytype.h"
#include "pickers/fullpaytypetable.h"

namespace {
const int awaitingPayment = 0;
}

PayerSelector::PayerSelector(QWidget *parent)
    : SqlExtendedSelector(parent, QStringLiteral("pay_type"), PayType::columns().position(PayType::Name))
{
    const ColumnTable &columns = PayType::columns();
    // Comes first, because the filter below takes whatever `model` points to at that moment.
    replaceModel(new FullPayTypeTable(this));
    typeFilter.setSourceModel(model);
    proxy.setSourceModel(&typeFilter);
    proxy.addAcceptedColumn(columns.position(PayType::Payer));
    typeFilter.setId(awaitingPayment);
    // The display role holds the kind as text; the number to compare with is under the user role.
    typeFilter.setRole(Qt::UserRole);
    typeFilter.setFilterKeyColumn(columns.position(PayType::Type));
}

// The chain goes before the filter in it.
PayerSelector::~PayerSelector()
{
    proxy.setSourceModel(nullptr);
}

void PayerSelector::pickRow(const QModelIndex &index)
{
    const ColumnTable &columns = PayType::columns();
    // The payer column displays the organisation's name; if none was found, the text ends in "|".
    const QString text = index.siblingAtColumn(columns.position(PayType::Name)).data().toString() + QLatin1Char('|')
                         + index.siblingAtColumn(columns.position(PayType::Payer)).data().toString();
    pick(index.siblingAtColumn(columns.position(PayType::Id)).data().toInt(), text);
}
