#pragma once

#include "data/moneyfigures.h"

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
    Money::Kopecks sum = 0;    // pay type's sign × amount × price; 0 while unpaid, negative for a return
    std::optional<double> nds; // the line's VAT rate in percent; none when its service bears no VAT
};

// One receipt as printed, as a service tab's loader reads it: the same
// whichever of its lines was chosen.
struct receipt_data
{
    int num = 0; // 0 when the receipt has no number
    QString name;
    QString surname;
    QString fname;
    QDate dat_start; // the earliest start of its lines
    QDate dat_end;   // the latest end of its lines
    QString osn;     // the basis of its first line
    QString cassir;  // who took its first line
    QDate pay_date;  // its first line's
    Money::Kopecks total = 0;
    QList<receipt_entry_t> entries;
    // Its figures as read: one past what the program holds refuses the printout.
    MoneyFigures figures;
};

// Reads the printed receipts of the three kinds: the lines on the chosen row's
// paper, as the server keeps it (its number, customer and kind, and the year a
// drawn number was drawn in, whatever their periods, or else the year the
// line's period starts in), in the order they were stored; a row without a
// number prints alone. No record when the row is gone.
namespace PrintedReceipt {
std::unique_ptr<receipt_data> extraServices(int receiptId);
std::unique_ptr<receipt_data> paidEducation(int receiptId);
std::unique_ptr<receipt_data> transportServices(int receiptId);
} // namespace PrintedReceipt
