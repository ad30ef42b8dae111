#include "services/personextraserviceswidget.h"

PersonExtraServicesWidget::PersonExtraServicesWidget(QWidget *parent)
    : QWidget(parent)
{
}

void PersonExtraServicesWidget::clear()
{
    currentPerson = Person();
    refresh();
}

void PersonExtraServicesWidget::setPerson(const Person &value)
{
    currentPerson = value;
    refresh();
}

void PersonExtraServicesWidget::refresh()
{
}

void PersonExtraServicesWidget::setWritePossible(bool value)
{
    writePossible = value;
}
