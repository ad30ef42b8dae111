#pragma once

#include "data/money.h"

#include <QString>

#include <optional>

class QLineEdit;
class QWidget;

// A line edit for an amount of money, read with Money::parse: "," or "." before
// the kopecks, blanks between groups of three digits, no exponent, no more than
// a money column holds, or than the field's own bound where sums reckoned from it
// must fit a money column too. Amounts are shown with a point and two decimals
// whatever the process locale. Nothing typed is dropped: a text that is no amount
// (or one beyond the bound) stays as typed, the field shows it on a red ground,
// and the dialog's check names the field.
namespace AmountField {

// Makes the field show whether its text is an amount (negative amounts are) no
// further from 0 than the maximum.
void install(QLineEdit *field, Money::Kopecks maximum = Money::columnMaximum);
void set(QLineEdit *field, double amount);
// The amount the field shows; 0 for an empty text or one that is no amount.
double value(const QLineEdit *field);
// An amount as the fields show it, and a typed text read back (0 when it is no amount).
QString text(double amount);
double fromText(const QString &text);
// The typed amount, or none for a text that is no amount.
std::optional<Money::Kopecks> read(const QString &text);
// Whether the text is an amount; an empty text is none.
bool isAmount(const QString &text);
// The dialogs' check of an enabled field that holds text: the error that names
// it and says why the text is no amount (a third decimal, an exponent, other
// signs) or beyond the field's bound, else empty.
QString error(const QLineEdit *field, const QString &name);
// The red ground of a field whose text is no amount, or the usual one.
void showValidity(QWidget *field, bool valid);

} // namespace AmountField
