#include "framework/amountfield.h"

#include <QLineEdit>
#include <QLocale>

namespace AmountField {

void install(QLineEdit *field)
{
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field](const QString &text) { showValidity(field, text.trimmed().isEmpty() || isAmount(text)); });
}

QString text(double amount)
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(amount, 'f', 2);
}

double fromText(const QString &text)
{
    return Money::toRoubles(read(text).value_or(0));
}

std::optional<Money::Kopecks> read(const QString &text)
{
    const std::optional<Money::Kopecks> typed = Money::parse(text);
    if (!typed || *typed > Money::columnMaximum || *typed < -Money::columnMaximum)
        return std::nullopt;
    return typed;
}

bool isAmount(const QString &text)
{
    return read(text).has_value();
}

void set(QLineEdit *field, double amount)
{
    field->setText(text(amount));
}

double value(const QLineEdit *field)
{
    return fromText(field->text());
}

QString error(const QLineEdit *field, const QString &name)
{
    const QString typed = field->text();
    if (!field->isEnabled() || typed.trimmed().isEmpty() || isAmount(typed))
        return QString();
    return QStringLiteral("Неверная сумма в поле «%1»!").arg(name);
}

void showValidity(QWidget *field, bool valid)
{
    if (valid) {
        field->setPalette(QPalette()); // back to the inherited one
        return;
    }
    QPalette invalid = field->palette();
    invalid.setColor(QPalette::Base, QColor(255, 205, 205));
    field->setPalette(invalid);
}

} // namespace AmountField
