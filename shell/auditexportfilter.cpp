/*
 * Limits the field to whole numbers in the range of int and converts its text when the id is asked
 * for.
 */
#include "shell/auditexportfilter.h"

#include "ui_auditexportfilter.h"

#include <QIntValidator>

AuditExportFilter::AuditExportFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AuditExportFilter>())
{
    ui->setupUi(this);
    ui->id->setValidator(new QIntValidator(ui->id));
}

AuditExportFilter::~AuditExportFilter() = default;

int AuditExportFilter::getId() const
{
    // A lone minus sign also gives 0.
    return ui->id->text().toInt();
}
