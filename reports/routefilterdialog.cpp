/*
 * Keeps the chosen route's id and its label in step: the picker's signal sets both, and the remove
 * button resets both.
 */
#include "reports/routefilterdialog.h"

#include <QLabel>
#include <QPushButton>

RouteFilterDialog::RouteFilterDialog(QWidget *parent)
    : QDialog(parent)
{
}

int RouteFilterDialog::getRoute() const
{
    return route;
}

// Call it once per dialog: a second call would connect the buttons again and open the picker twice
// per click.
void RouteFilterDialog::setUpRouteRow(QLabel *routeLabel, QPushButton *selectButton, QPushButton *removeButton)
{
    // The result of exec() is ignored; a choice arrives through the selected signal.
    connect(selectButton, &QPushButton::clicked, this, [this] { routeSelector.exec(); });
    connect(&routeSelector, &SqlExtendedSelector::selected, this, [this, routeLabel](int id, const QVariant &data) {
        routeLabel->setText(data.toString());
        route = id;
    });
    connect(removeButton, &QPushButton::clicked, this, [this, routeLabel] {
        routeLabel->clear();
        route = -1;
    });
}
