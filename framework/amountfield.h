#pragma once

#include <QString>

class QLineEdit;

// A line edit for an amount of money: typed, shown and read with a point and
// two decimals whatever the process locale, without exponents.
namespace AmountField {

// Gives the field its validator (negative amounts allowed).
void install(QLineEdit *field);
void set(QLineEdit *field, double amount);
// The amount the field shows; 0 for a text that does not convert.
double value(const QLineEdit *field);
// An amount as the fields show it, and a typed text read back the same way.
QString text(double amount);
double fromText(const QString &text);

} // namespace AmountField
