#pragma once

#include "reports/filteredreport.h"

#include <QDate>

// The cash summary: the money taken over a period of pay dates, for stays by
// category of resident and for each service, with totals and the breakdown by
// pay type.
class SvodCassReportProvider : public FilteredReport
{
    Q_OBJECT

public:
    SvodCassReportProvider() = default;

    void handle() override;

    static std::unique_ptr<QTextDocument> build(const QDate &start, const QDate &end);
};
