#include "reports/reportsroomsfilter.h"

#include "data/safesqlquery.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "ui_reportsroomsfilter.h"

ReportsRoomsFilter::ReportsRoomsFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsRoomsFilter>())
    , unitId(LoginStateManager::instance()->getOrganizationInfo().getId())
{
    ui->setupUi(this);

    // Every floor up to the highest gets an item, rooms on it or not; no rooms,
    // or a failed statement, leave the list with "Не выбран" alone.
    SafeSqlQuery query;
    query.prepare(QStringLiteral("select max(floor) from rooms where org_id = :id"));
    query.bindValue(QStringLiteral(":id"), unitId);
    const int highest = query.safeExec() && query.next() ? query.value(0).toInt() : 0;
    for (int floor = 0; floor <= highest; ++floor)
        ui->floor->addItem(floor == 0 ? QStringLiteral("Не выбран") : QString::number(floor), floor);

    loadTypes(0);

    ui->dateEdit->setDate(Clock::today());
    ui->timeEdit->setTime(QTime(Clock::now().time().hour(), 0));

    // Connected only now, so that filling the floors loaded the types once.
    connect(ui->floor, &QComboBox::currentTextChanged, this, &ReportsRoomsFilter::handleFloorChange);
    // The form's size cuts the date and the floor short: the dialog opens wide enough for what it shows.
    resize(size().expandedTo(sizeHint()));
}

ReportsRoomsFilter::~ReportsRoomsFilter() = default;

QDateTime ReportsRoomsFilter::getDateTime() const
{
    return QDateTime(ui->dateEdit->date(), QTime(ui->timeEdit->time().hour(), 0), Qt::LocalTime);
}

bool ReportsRoomsFilter::needFree() const
{
    return ui->free->isChecked() || ui->all->isChecked();
}

bool ReportsRoomsFilter::needOccupied() const
{
    return ui->occupied->isChecked() || ui->all->isChecked();
}

int ReportsRoomsFilter::getFloor() const
{
    return ui->floor->currentData().toInt();
}

QPair<bool, QString> ReportsRoomsFilter::getTypes() const
{
    return qMakePair(ui->type->currentData().toBool(), ui->type->currentText());
}

void ReportsRoomsFilter::handleFloorChange()
{
    loadTypes(ui->floor->currentData().toInt());
}

// The room types are the rooms' descriptions; the list's data says whether an
// item is a type at all, and the report compares the text.
void ReportsRoomsFilter::loadTypes(int floor)
{
    ui->type->clear();
    ui->type->addItem(QStringLiteral("Не выбран"), false);

    SafeSqlQuery query;
    if (floor == 0) {
        query.prepare(QStringLiteral("select distinct descr from rooms where org_id = :id"));
    } else {
        query.prepare(QStringLiteral("select distinct descr from rooms where floor=:fl and org_id = :id"));
        query.bindValue(QStringLiteral(":fl"), floor);
    }
    query.bindValue(QStringLiteral(":id"), unitId);
    query.safeExec();
    while (query.next())
        ui->type->addItem(query.value(0).toString(), true);
}
