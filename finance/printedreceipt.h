#pragma once

#include "data/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One line of a receipt.
struct receipt_entry_t
{
    QString name;   // service, route or programme
    QString ed_izm; // unit of measure
    int amount = 0;
    Money::Kopecks price = 0;
    Money::Kopecks sum = 0; // pay type's sign × amount × price; 0 while unpaid, negative for a return
};

// One receipt as printed, as a service tab's loader reads it.
struct receipt_data
{
    int num = 0; // 0 when the receipt has no number
    QString name;
    QString surname;
    QString fname;
    QDate dat_start;
    QDate dat_end;
    QString osn;
    QString cassir;
    QDate pay_date;
    Money::Kopecks total = 0;
    QList<receipt_entry_t> entries;
    std::optional<double> nds; // VAT rate in percent; none when the service bears no VAT
};

// Reads the printed receipts of the three kinds: the header of the chosen row,
// then its lines, the rows of the same number, year and person; a row without
// a number prints alone. No record when the row is gone.
namespace PrintedReceipt {
std::unique_ptr<receipt_data> extraServices(int receiptId);
std::unique_ptr<receipt_data> paidEducation(int receiptId);
std::unique_ptr<receipt_data> transportServices(int receiptId);
} // namespace PrintedReceipt
