#include "editors/curriculumswidget.h"

#include "data/curriculums.h"
#include "editors/curriculumsdialog.h"
#include "editors/curriculumstablemodel.h"
#include "framework/moneyformatdelegate.h"
#include "framework/yesnodelegate.h"

#include <QTableView>

CurriculumsWidget::CurriculumsWidget(QWidget *parent)
    : EntityWidget<Curriculum>(parent, Curriculums::instance(), new CurriculumsDialog, new CurriculumsTableModel)
{
    setWindowTitle(QStringLiteral("Программы обучения"));
    setPermissionNode(QStringLiteral("curriculums"));
    primaryView()->setItemDelegateForColumn(3, new YesNoDelegate(this));
    primaryView()->setItemDelegateForColumn(4, new MoneyFormatDelegate(this));
    primaryView()->setItemDelegateForColumn(5, new YesNoDelegate(this));
}
