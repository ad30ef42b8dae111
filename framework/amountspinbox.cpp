#include "framework/amountspinbox.h"

#include "data/money.h"
#include "framework/amountfield.h"

#include <QLineEdit>

AmountSpinBox::AmountSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(2);
    // Each amount typed on the way ("1" of "1e3") would become the value to go back to.
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textChanged, this, &AmountSpinBox::showValidity);
    // The box puts its value back into the text without the text's signal.
    connect(this, &QAbstractSpinBox::editingFinished, this, &AmountSpinBox::showValidity);
    connect(this, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &AmountSpinBox::showValidity);
}

// Never Invalid: a keystroke the box refused would vanish without a word.
QValidator::State AmountSpinBox::validate(QString &text, int &) const
{
    const std::optional<Money::Kopecks> typed = Money::parse(text);
    if (!typed)
        return QValidator::Intermediate;
    const double amount = Money::toRoubles(*typed);
    return amount >= minimum() && amount <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

double AmountSpinBox::valueFromText(const QString &text) const
{
    const std::optional<Money::Kopecks> typed = Money::parse(text);
    return typed ? Money::toRoubles(*typed) : value();
}

QString AmountSpinBox::textFromValue(double value) const
{
    return AmountField::text(value);
}

double AmountSpinBox::typedValue()
{
    interpretText();
    return value();
}

void AmountSpinBox::showValidity()
{
    QString text = lineEdit()->text();
    int position = 0;
    AmountField::showValidity(this, validate(text, position) == QValidator::Acceptable);
}
