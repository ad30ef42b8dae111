#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QVariantMap>
#include <QVector>

// The cash summary: the money taken over a period of pay dates, for stays by
// category of resident and for each service, with totals and the breakdown by
// pay type.
class SvodCassReportProvider : public FilteredReport
{
    Q_OBJECT

public:
    SvodCassReportProvider() = default;

    void handle() override;

    // The statements of a document with their values, in the order it runs them,
    // so that the server's own time for the same work can be measured.
    static QVector<QPair<QString, QVariantMap>> statements(const QDate &start, const QDate &end);

    static std::unique_ptr<QTextDocument> build(const QDate &start, const QDate &end);
};
