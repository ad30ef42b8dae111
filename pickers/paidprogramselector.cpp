/*
 * Puts the paid filter between the table model and the search proxy, and renews its cache whenever
 * the picker opens.
 */
#include "pickers/paidprogramselector.h"

#include <QSqlRelationalTableModel>

PaidProgramSelector::PaidProgramSelector(QWidget *parent)
    : SqlExtendedSelector(parent, QStringLiteral("learning_progs"), 1)
{
    paidFilter.setSourceModel(model);
    proxy.setSourceModel(&paidFilter);
    paidFilter.refreshCache();
    connect(this, &SqlExtendedSelector::opened, this, &PaidProgramSelector::refreshCache);
}

PaidProgramSelector::~PaidProgramSelector()
{
    // paidFilter is destroyed before the inherited proxy, which must let go of it first.
    proxy.setSourceModel(nullptr);
}

void PaidProgramSelector::refreshCache()
{
    paidFilter.refreshCache();
    paidFilter.invalidate();
}
