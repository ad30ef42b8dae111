/*
 * Fills a table window with the info entries read for the legal unit of the login and tells
 * listeners how each read ended.
 */
#include "card/infowidget.h"
#include "ui_infowidget.h"

#include "login/loginstatemanager.h"
#include "records/persons.h"

InfoWidget::InfoWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::InfoWidget>())
    , model(std::make_unique<EntityTableModel<PersonInfoEntry>>())
{
    ui->setupUi(this);
    ui->tableView->setModel(model.get());
}

InfoWidget::~InfoWidget() = default;

void InfoWidget::select()
{
    const OrganizationInfo unit = LoginStateManager::instance()->getOrganizationInfo();
    const std::optional<QList<PersonInfoEntry>> entries = Persons::instance()->getInfo(unit);
    model->setEntries(entries.value_or(QList<PersonInfoEntry>()));
    ui->tableView->resizeColumnsToContents();
    // A failed read also empties the table, so its row count of 0 must not be announced as an
    // amount.
    if (entries)
        emit infoEntriesAmountChanged(model->rowCount());
    else
        emit infoEntriesUnread();
}
