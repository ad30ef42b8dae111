#include "services/transportserviceswidget.h"

TransportServicesWidget::TransportServicesWidget(QWidget *parent)
    : QWidget(parent)
{
}

void TransportServicesWidget::clear()
{
    currentPerson = Person();
    refresh();
}

void TransportServicesWidget::setPerson(const Person &value)
{
    currentPerson = value;
    refresh();
}

void TransportServicesWidget::refresh()
{
}

void TransportServicesWidget::setWritePossible(bool value)
{
    writePossible = value;
}
