#include "framework/amountfield.h"

#include <QDoubleValidator>
#include <QLineEdit>

#include <limits>

namespace {
QLocale amountLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}
} // namespace

namespace AmountField {

void install(QLineEdit *field)
{
    auto *validator = new QDoubleValidator(-std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::infinity(), 2, field);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(amountLocale());
    field->setValidator(validator);
}

void set(QLineEdit *field, double amount)
{
    field->setText(amountLocale().toString(amount, 'f', 2));
}

double value(const QLineEdit *field)
{
    bool converted = false;
    const double amount = amountLocale().toDouble(field->text(), &converted);
    return converted ? amount : 0.0;
}

} // namespace AmountField
