#pragma once

#include "data/paytype.h"

#include <QString>

#include <optional>

class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;

// The fields the three receipt dialogs share: the receipt number, its unlock,
// and the pay type list whose item data is the pay type id (0 awaiting payment).
namespace ReceiptFields {
// Six digits with leading zeros; a longer number is shown whole.
QString numberText(int number);
// Shows the number whole, widening a field whose form limits its length.
void showNumber(QLineEdit *field, int number);
// The typed number; 0 (no number) when the text is empty or no number.
int readNumber(const QLineEdit *field);
// Whether the logged user may unlock a receipt number; asked at every click.
// Without the right the click does nothing, and says nothing.
bool mayEditNumber();
// "Ожидает оплаты" first, then every pay type without a payer.
void fillPayTypes(QComboBox *box);
// Makes the stored pay type current, adding it when the list does not offer it,
// so that an edit keeps it; "Ожидает оплаты" for none.
void selectPayType(QComboBox *box, const std::optional<PayType> &payType);
// The current item as a pay type with its id and name; none for "Ожидает оплаты".
std::optional<PayType> currentPayType(const QComboBox *box);
// The pay date of a stored receipt: its own once it has a pay type (one written
// elsewhere without a date keeps the date shown); today while it awaits
// payment, the day the money is taken when a pay type is chosen now.
void showPayDate(QDateEdit *field, const std::optional<PayType> &payType, const QDate &stored);
} // namespace ReceiptFields
