#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QVariantMap>
#include <QVector>

// The accommodation settlement sheet: for every person whose latest stay
// checks out in the period, what all the person's stays charged, what the
// person paid and what remains; then the sheet's sums, split into contract and
// other payments, the paid sums by pay type and the signatories.
class PaymentsReportProvider : public FilteredReport
{
    Q_OBJECT

public:
    struct Inputs
    {
        QDate start;
        QDate end;
        int stream = -1;
        bool debtorsOnly = false;
        int category = 3; // 1 learners, 2 guests, 3 all
    };

    PaymentsReportProvider() = default;

    // Builds nothing without the write right on "payments_report", from the
    // menu or not.
    void handle() override;

    // The statements of a document with their values, in the order it runs them,
    // so that the server's own time for the same work can be measured and the
    // statements checked against the schema. The statements after the first take
    // ":ids", the persons' ids as an array text.
    static QVector<QPair<QString, QVariantMap>> statements(const Inputs &inputs);

    static std::unique_ptr<QTextDocument> build(const Inputs &inputs);
};
