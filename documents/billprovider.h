#pragma once

#include "data/moneyfigures.h"
#include "documents/report.h"

#include <optional>

class ExtendedTextCursor;
class QTextTable;
class QTextTableFormat;

// A person's bill for accommodation at rates per place: stays, payments, the
// amounts in figures and words, in two copies. The bill per room is the same
// builder headed by the login's legal unit and without the places column.
class BillProvider : public Report
{
public:
    explicit BillProvider(QObject *parent = nullptr);

    void setTarget(int personId);

    void handle() override;

protected:
    enum class Kind { PerPlace, PerRoom };

    BillProvider(Kind kind, QObject *parent);

private:
    struct Bill;
    struct Lines;

    // Reads everything once per bill; shows why and gives false when the bill
    // cannot be made.
    bool read(Bill &bill) const;
    // The tables' rows and totals, every figure read through the bill's figures.
    Lines stayLines(const Bill &bill, MoneyFigures &figures) const;
    static Lines paymentLines(const Bill &bill, MoneyFigures &figures);

    void writeCopy(ExtendedTextCursor &cursor, const Bill &bill, const Lines &stays, const Lines &payments) const;
    static void writeHeading(ExtendedTextCursor &cursor, const Bill &bill);
    static void writeClosing(ExtendedTextCursor &cursor, const Bill &bill, Money::Kopecks staysTotal,
                             std::optional<Money::Kopecks> paid);
    // Insert the table of `rows` rows, header and total row included, and write its header.
    QTextTable *createAccommodationHeader(ExtendedTextCursor *cursor, int rows) const;
    static QTextTable *createPaymentsHeader(ExtendedTextCursor *cursor, int rows);

    Kind kind;
    int target = 0;
};
