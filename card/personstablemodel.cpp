#include "card/personstablemodel.h"

#include "data/backgroundread.h"
#include "login/loginstatemanager.h"

PersonsTableModel::PersonsTableModel(QObject *parent)
    : EntityTableModel<PersonViewEntry>(parent)
{
}

PersonsTableModel::~PersonsTableModel() = default;

Persons::ListScope PersonsTableModel::scope() const
{
    if (dateFilterEnabled)
        return Persons::ListScope::Date;
    return yearFilterEnabled ? Persons::ListScope::Year : Persons::ListScope::Unit;
}

void PersonsTableModel::select()
{
    background.reset();
    setEntries(Persons::instance()->fetchView(scope(), LoginStateManager::instance()->getOrganizationInfo(),
                                              targetDate));
}

void PersonsTableModel::selectInBackground()
{
    background = std::make_unique<BackgroundRead>();
    connect(background.get(), &BackgroundRead::finished, this, &PersonsTableModel::takeRows);
    const Persons::ListScope list = scope();
    const QVariantMap values =
        Persons::listValues(list, LoginStateManager::instance()->getOrganizationInfo(), targetDate);
    if (!background->start(Persons::listStatement(list), values))
        takeRows(false);
}

// The read goes once its rows are taken (later: this may run in its signal);
// the next one is a new read.
void PersonsTableModel::takeRows(bool ok)
{
    BackgroundRead *read = background.release();
    read->deleteLater();
    setEntries(ok ? Persons::viewEntries(read->rows()) : QList<PersonViewEntry>());
    emit selected();
}
