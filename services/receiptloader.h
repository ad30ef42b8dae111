#pragma once

#include "documents/receiptprovider.h"

#include <QString>

#include <memory>

// Reads one printed receipt: the header of the chosen row, then its lines, the
// rows of the same number, year and person; a row without a number prints alone.
// Each service panel gives its own statements.
namespace ReceiptLoader {
struct Statements
{
    QString header;      // binds :id; columns 0 to 3 number and name, then as below
    int startColumn;
    int endColumn;
    int basisColumn;
    int cassirColumn;
    int payDateColumn;
    int vatColumn;       // -1 when the kind bears no VAT
    int personColumn;
    QString lines;       // name, unit, quantity, price, pay type attribute; no condition
    QString byNumber;    // binds :num, :y and :ph
    QString byId;        // binds :id
};
// No record when the row is gone.
std::unique_ptr<receipt_data> load(const Statements &statements, int receiptId);
} // namespace ReceiptLoader
