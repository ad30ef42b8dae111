#include "pickers/routeselector.h"

#include <QSqlRelationalTableModel>

namespace {
const int externalId = 8;
}

RouteSelector::RouteSelector(QWidget *parent)
    : SqlExtendedSelector(parent, QStringLiteral("extra_usl"), 1)
{
    // Hides the services without an external id or with 0, and only those.
    routeFilter.setInverted(true);
    routeFilter.setFilterKeyColumn(externalId);
    routeFilter.setFilterRegularExpression(QRegularExpression(QStringLiteral("^0?$")));
    routeFilter.setSourceModel(model);
    proxy.setSourceModel(&routeFilter);

    const QStringList headers{tr("Услуга"),    tr("Ед. изм."),    tr("Тариф"),     tr("Дата окончания"),
                              tr("Основание"), tr("Дата начала"), tr("Параметр"), tr("ID АИС")};
    for (int column = 1; column <= headers.size(); ++column)
        model->setHeaderData(column, Qt::Horizontal, headers.at(column - 1), Qt::EditRole);
}

RouteSelector::~RouteSelector()
{
    proxy.setSourceModel(nullptr);
}
