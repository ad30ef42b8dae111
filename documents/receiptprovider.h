#pragma once

#include "data/money.h"
#include "documents/report.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ExtendedTextCursor;
class OrganizationInfo;
class QTextTable;
class QTextTableFormat;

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
    static void writeCopy(ExtendedTextCursor &cursor, const receipt_data &receipt, const OrganizationInfo &unit);
    static QString vatRemark(const receipt_data &receipt);

    int target = 0;
    Source source;
};
