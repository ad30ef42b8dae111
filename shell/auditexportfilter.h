#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AuditExportFilter;
}

// Asks for the id of the person whose audit trail is exported.
class AuditExportFilter : public QDialog
{
    Q_OBJECT

public:
    explicit AuditExportFilter(QWidget *parent = nullptr);
    ~AuditExportFilter() override;

    // The typed id; 0 when the field is empty. Negative ids are kept as typed.
    int getId() const;

private:
    std::unique_ptr<Ui::AuditExportFilter> ui;
};
