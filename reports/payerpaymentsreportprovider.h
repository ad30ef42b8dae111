#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QVariantMap>
#include <QVector>

// The contract settlement sheet: the persons with payments booked against a
// contract, grouped under the contract's payer, each with the stays that
// checked out in the period, what they accrued, the contract payments and the
// remainder; a subtotal per contract and the sheet's total.
class PayerPaymentsReportProvider : public FilteredReport
{
    Q_OBJECT

public:
    struct Inputs
    {
        QDate start;
        QDate end;
        int contract = -1; // the contract's pay type id; -1 every contract
    };

    PayerPaymentsReportProvider() = default;

    void handle() override;

    // The statements of a document with their values, in the order it runs them,
    // so that the server's own time for the same work can be measured and the
    // statements checked against the schema. The stays statement takes ":ids",
    // the persons' ids as an array text.
    static QVector<QPair<QString, QVariantMap>> statements(const Inputs &inputs);

    static std::unique_ptr<QTextDocument> build(const Inputs &inputs);
};
