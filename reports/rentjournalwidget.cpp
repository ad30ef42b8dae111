/*
 * Supplies the rows of the rental journal: one fixed select over receipts and a description that
 * groups its columns, both handed to the base class by the constructor. The same select text is
 * available through statement() without a widget.
 */
#include "reports/rentjournalwidget.h"

namespace {

// The select list must stay in the order of Column, which addresses it by position. The inner
// joins drop receipts without a matching person, property or service, while the left join on users
// keeps a row that has no receiver.
const QString journalStatement = QStringLiteral(
        "select receipts.id, receipts.num  as \"№ акта\", concat(ph.surname, ' ', ph.name, ' ', ph.fname) as "
        "\"ФИО\", property.name as \"Имущество\", property.num  as \"Инд. №\", receipts.dat_start as "
        "\"Начало\", receipts.dat_end as \"Конец\", usl.ed_izm as \"Ед. изм\", receipts.amount as "
        "\"Кол-во\", receipts.receive_date as \"Дата приема\", users.fio as \"Принял\" from receipts join "
        "ph_person ph on ph.id = receipts.ph join property on property.id = receipts.property join extra_usl "
        "usl on usl.id = receipts.usl left join users on users.id = receipts.receiver order by receipts.num");

using Column = RentJournalWidget::Column;
const JournalWidget::Description journal {QStringLiteral("Журнал проката"),
                                          QStringLiteral("Отчетный год"),
                                          9999,
                                          {Column::Fio, Column::Property, Column::PropertyNumber},
                                          {Column::Start, Column::End},
                                          {Column::Start, Column::End, Column::ReceiveDate},
                                          {}};

} // namespace

RentJournalWidget::RentJournalWidget(QWidget *parent)
    : StatementJournalWidget(parent, journal, journalStatement)
{
}

QString RentJournalWidget::statement()
{
    return journalStatement;
}
