#pragma once

#include "framework/invertableproxymodel.h"
#include "pickers/sqlextendedselector.h"

// Picks a route: an extra service imported from outside, that is one whose
// external id is set and not 0.
class RouteSelector : public SqlExtendedSelector
{
    Q_OBJECT

public:
    explicit RouteSelector(QWidget *parent = nullptr);
    ~RouteSelector() override;

private:
    InvertableProxyModel routeFilter;
};
