#include "framework/cells.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>
#include <QModelIndex>

namespace {

QLocale amountLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

namespace Cells {

QVariant value(const QModelIndex &index, int column, int role)
{
    return index.siblingAtColumn(column).data(role);
}

QString text(const QModelIndex &index, int column)
{
    return value(index, column).toString();
}

bool checked(const QModelIndex &index, int column)
{
    return value(index, column, Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool selectById(QComboBox *box, int id)
{
    for (int item = 0; item < box->count(); ++item) {
        const QVariant data = box->itemData(item, Qt::UserRole);
        if (data.isValid() && data.toInt() == id) {
            box->setCurrentIndex(item);
            return true;
        }
    }
    return false;
}

QString amountText(double amount)
{
    return amountLocale().toString(amount, 'f', 2);
}

double amount(const QString &text)
{
    bool converted = false;
    const double value = amountLocale().toDouble(text, &converted);
    return converted ? value : 0.0;
}

void setAmountValidator(QLineEdit *field)
{
    auto *validator = new QDoubleValidator(field);
    validator->setDecimals(2);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(amountLocale());
    field->setValidator(validator);
}

} // namespace Cells
