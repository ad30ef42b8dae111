#include "services/personpaideducationwidget.h"

PersonPaidEducationWidget::PersonPaidEducationWidget(QWidget *parent)
    : QWidget(parent)
{
}

void PersonPaidEducationWidget::clear()
{
    currentPerson = Person();
    refresh();
}

void PersonPaidEducationWidget::setPerson(const Person &value)
{
    currentPerson = value;
    refresh();
}

void PersonPaidEducationWidget::refresh()
{
}

void PersonPaidEducationWidget::setWritePossible(bool value)
{
    writePossible = value;
}
