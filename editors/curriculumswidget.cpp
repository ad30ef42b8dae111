/*
 * Builds the programme list window by handing the shared repository, an edit dialog and a table
 * model to the generic entity window, then sets title, permission node and column delegates.
 */
#include "editors/curriculumswidget.h"

#include "data/curriculums.h"
#include "editors/curriculumsdialog.h"
#include "editors/curriculumstablemodel.h"
#include "framework/columndelegates.h"

#include <QTableView>

CurriculumsWidget::CurriculumsWidget(QWidget *parent)
    : EntityWidget<Curriculum>(parent, Curriculums::instance(), new CurriculumsDialog, new CurriculumsTableModel)
{
    setWindowTitle(QStringLiteral("Программы обучения"));
    setPermissionNode(QStringLiteral("curriculums"));
    ColumnDelegates::install(primaryView(), Curriculum::columns());
}
