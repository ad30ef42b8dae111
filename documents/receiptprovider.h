#pragma once

#include "documents/report.h"
#include "finance/printedreceipt.h"

#include <functional>
#include <memory>

class ExtendedTextCursor;
class OrganizationInfo;
class QTextTable;
class QTextTableFormat;

// The receipt for services sold: extra services with rented property, paid
// education or transport. The owning tab hands over its loader once.
class ReceiptProvider : public Report
{
public:
    // Reads the receipt with that id; no record when there is no such receipt.
    using Source = std::function<std::unique_ptr<receipt_data>(int receiptId)>;

    explicit ReceiptProvider(QObject *parent = nullptr);

    void setTarget(int receiptId);
    void setSource(Source loader);

    void handle() override;

private:
    static QTextTable *createHeader(ExtendedTextCursor *cursor, const QTextTableFormat &format, int rows);
    static void writeCopy(ExtendedTextCursor &cursor, const receipt_data &receipt, const OrganizationInfo &unit,
                          const QString &vat);
    // The VAT it holds, computed through the receipt's figures.
    static QString vatRemark(const receipt_data &receipt, MoneyFigures &figures);

    int target = 0;
    Source source;
};
