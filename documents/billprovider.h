#pragma once

#include "documents/report.h"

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

    // Reads everything once per bill; shows why and gives false when the bill
    // cannot be made.
    bool read(Bill &bill) const;
    void writeCopy(ExtendedTextCursor &cursor, const Bill &bill) const;
    QTextTable *createAccommodationHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format) const;
    static QTextTable *createPaymentsHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format);

    Kind kind;
    int target = 0;
};
