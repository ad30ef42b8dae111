#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QVariantMap>
#include <QVector>

// The paid-education settlement sheet: the receipts whose service period
// starts in a range of dates, for one paid programme or all, with the amount
// of each, the total and the signatories.
class PaidEducationPaymentsReportProvider : public FilteredReport
{
    Q_OBJECT

public:
    struct Inputs
    {
        QDate start;
        QDate end;
        int program = -1; // -1 every programme
    };

    PaidEducationPaymentsReportProvider() = default;

    void handle() override;

    static std::unique_ptr<QTextDocument> build(const Inputs &inputs);

    // The statements of a document with their values, in the order it runs them,
    // so that they can be checked against the schema: the unit, the receipts and
    // the signatories.
    static QVector<QPair<QString, QVariantMap>> statements(const Inputs &inputs);
};
