#pragma once

#include "reports/filteredreport.h"

#include <QDate>
#include <QPair>
#include <QVariantMap>
#include <QVector>

// The daily cash report: the accommodation payments of one pay date one by
// one, then the extra services, paid education and transport receipts of the
// day summed per service, each section with its total and its breakdown by
// pay type, and the cashier's signature line.
class CassReportProvider : public FilteredReport
{
    Q_OBJECT

public:
    CassReportProvider() = default;

    void handle() override;

    // The statements of a document with their values, in the order it runs them,
    // so that the server's own time for the same work can be measured.
    static QVector<QPair<QString, QVariantMap>> statements(const QDate &date);

    static std::unique_ptr<QTextDocument> build(const QDate &date);
};
