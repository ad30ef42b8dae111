/*
 * Fills the programme table from the shared repository. The paid flag is looked at first, and the
 * actual-only flag then narrows that list or picks its own.
 */
#include "editors/curriculumstablemodel.h"

#include "data/curriculums.h"

CurriculumsTableModel::CurriculumsTableModel(QObject *parent)
    : RepositoryTableModel<Curriculum>(Curriculums::instance(), parent)
{
}

void CurriculumsTableModel::select()
{
    const Curriculums *programs = Curriculums::instance();
    if (paidOnly)
        setEntries(programs->allPaid(actualOnly));
    else if (actualOnly)
        setEntries(programs->actualOnly());
    else
        setEntries(programs->all(true));
}
