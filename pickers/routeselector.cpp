#include "pickers/routeselector.h"

#include "data/extraservice.h"

#include <QSqlRelationalTableModel>

RouteSelector::RouteSelector(QWidget *parent)
    : SqlExtendedSelector(parent, QStringLiteral("extra_usl"), ExtraService::columns().position(ExtraService::Name))
{
    // Hides the services without an external id or with 0, and only those.
    routeFilter.setInverted(true);
    const ColumnTable &columns = ExtraService::columns();
    routeFilter.setFilterKeyColumn(columns.position(ExtraService::ExternalId));
    routeFilter.setFilterRegularExpression(QRegularExpression(QStringLiteral("^0?$")));
    routeFilter.setSourceModel(model);
    proxy.setSourceModel(&routeFilter);

    // The id and the tax keep the table's own names.
    for (int column = 0; column < columns.count(); ++column) {
        if (column != ExtraService::Id && column != ExtraService::Nds)
            model->setHeaderData(columns.position(column), Qt::Horizontal, columns.header(column), Qt::EditRole);
    }
}

RouteSelector::~RouteSelector()
{
    proxy.setSourceModel(nullptr);
}
