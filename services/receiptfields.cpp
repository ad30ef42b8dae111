#include "services/receiptfields.h"

#include "data/paytypes.h"
#include "framework/cells.h"
#include "login/accessmanager.h"
#include "platform/clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace ReceiptFields {

QString numberText(int number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

void showNumber(QLineEdit *field, int number)
{
    const QString text = numberText(number);
    if (field->maxLength() < text.size())
        field->setMaxLength(text.size());
    field->setText(text);
}

int readNumber(const QLineEdit *field)
{
    bool ok = false;
    const int number = field->text().toInt(&ok, 10);
    return ok ? number : 0;
}

bool mayEditNumber()
{
    return AccessManager::instance()->canWrite(QStringLiteral("receipt_num"));
}

// A new receipt takes a pay type in force today, and never the return's: a
// return is made of a paid receipt by its own button (the server refuses others).
void fillPayTypes(QComboBox *box)
{
    box->clear();
    box->addItem(QStringLiteral("Ожидает оплаты"), 0);
    const QDate today = Clock::today();
    const QList<PayType> payTypes = PayTypes::instance()->allWithoutPayers(false);
    for (const PayType &payType : payTypes) {
        const bool inForce = (payType.getStartDate().isNull() || payType.getStartDate() <= today)
                             && (payType.getEndDate().isNull() || today <= payType.getEndDate());
        if (payType.getType() != -1 && inForce)
            box->addItem(payType.getName(), payType.getId());
    }
}

void selectPayType(QComboBox *box, const std::optional<PayType> &payType)
{
    const int id = payType ? payType->getId() : 0;
    if (Cells::selectById(box, id) || !payType)
        return;
    // Loaded with its relations, the stored pay type knows its name.
    box->addItem(payType->getName(), id);
    box->setCurrentIndex(box->count() - 1);
}

std::optional<PayType> currentPayType(const QComboBox *box)
{
    const int id = box->currentData(Qt::UserRole).toInt();
    if (id == 0)
        return std::nullopt;
    // By its name too, as the box of a write stored with other values shows it.
    PayType payType(id);
    payType.setName(box->currentText());
    return payType;
}

void showPayDate(QDateEdit *field, const std::optional<PayType> &payType, const QDate &stored)
{
    if (!payType)
        field->setDate(Clock::today());
    else if (stored.isValid())
        field->setDate(stored);
}

} // namespace ReceiptFields
