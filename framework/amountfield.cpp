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

QString text(double amount)
{
    return amountLocale().toString(amount, 'f', 2);
}

double fromText(const QString &text)
{
    bool converted = false;
    const double amount = amountLocale().toDouble(text, &converted);
    return converted ? amount : 0.0;
}

void set(QLineEdit *field, double amount)
{
    field->setText(text(amount));
}

double value(const QLineEdit *field)
{
    return fromText(field->text());
}

} // namespace AmountField
