#pragma once

#include "pickers/routeselector.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The route row that the excursion list's and the transport sheet's filters
// share: a route picked in the route picker, shown by name, or none.
class RouteFilterDialog : public QDialog
{
    Q_OBJECT

public:
    // The route's extra service id: -1 when none is chosen, 0 after OK in the
    // picker with no row current.
    int getRoute() const;

protected:
    explicit RouteFilterDialog(QWidget *parent);

    // Wires the form's route row once the form is set up.
    void setUpRouteRow(QLabel *routeLabel, QPushButton *selectButton, QPushButton *removeButton);

private:
    RouteSelector routeSelector; // no parent: a window of its own
    int route = -1;
};
