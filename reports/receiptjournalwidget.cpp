#include "reports/receiptjournalwidget.h"

namespace {

// The first column numbers the rows over the receipt numbers, unique across
// the three kinds (a row with its kind and id among its number's rows, so that
// a reread numbers the same rows alike); a return's sum is money out (the sign
// of a return pay type). The last, hidden, is the year of a drawn number's
// paper, as the server keeps it: its lines stand under the year it was drawn
// in, whatever their periods. Any other line (a number no draw binds, or none)
// stands under the years of its first and last day.
const QString journalStatement = QStringLiteral(
        "with data as (select receipts.num as \"№ кв-ции\", concat(ph_person.surname, ' ', ph_person.name, ' ', "
        "ph_person.fname) as \"Ф И О\", extra_usl.name as \"Услуга\", receipts.dat_start as \"Начало\", "
        "receipts.dat_end as \"Конец\", extra_usl.ed_izm as \"Ед. изм.\", receipts.amount as \"Кол-во\", "
        "extra_usl.rate as \"Тариф\", %1 * receipts.amount * extra_usl.rate as \"Сумма\", "
        "pay_date as \"Дата оплаты\", pay_type.name as \"Способ оплаты\", users.fio as \"Кассир\", "
        "1 as kind, receipts.id as line "
        "from receipts left join ph_person on ph_person.id = receipts.ph left join extra_usl on extra_usl.id "
        "= receipts.usl left join pay_type on pay_type.id = pay_type left join users on receipts.cassir = users.id "
        "union all select per.num, concat(ph_person.surname, ' ', ph_person.name, ' ', ph_person.fname), "
        "lp.name, per.date_start, per.date_end, '-', 1, lp.cost, %1 * lp.cost, pay_date, "
        "pay_type.name, users.fio, 2, per.id from paid_education_receipts as per left join ph_person on "
        "ph_person.id = per.whom left join learning_progs lp on lp.id = per.learning_program left join pay_type "
        "on pay_type.id = pay_type left join users on per.cassir = users.id "
        "union all select tsr.number, concat(ph_person.surname, ' ', ph_person.name, ' ', ph_person.fname), "
        "eu.name, tsr.date, tsr.date, eu.ed_izm, tsr.amount, eu.rate, %1 * tsr.amount * eu.rate, "
        "pay_date, pay_type.name, users.fio, 3, tsr.id from transport_services_receipts as tsr left join ph_person "
        "on ph_person.id = tsr.whom left join extra_usl eu on eu.id = tsr.route left join pay_type on pay_type.id "
        "= pay_type left join users on tsr.cassir = users.id) "
        "select row_number() over (order by \"№ кв-ции\", data.kind, data.line) as id, \"№ кв-ции\", \"Ф И О\", "
        "\"Услуга\", \"Начало\", \"Конец\", \"Ед. изм.\", \"Кол-во\", \"Тариф\", \"Сумма\", "
        "\"Дата оплаты\", \"Способ оплаты\", \"Кассир\", case when paper.drawn then paper.year end "
        "as \"Год квитанции\" from data "
        "left join receipt_papers paper on paper.kind = (array['receipts', 'paid_education_receipts', "
        "'transport_services_receipts'])[data.kind] and paper.line = data.line")
        .arg(QStringLiteral("case when pay_type.type = -1 then -1 else 1 end"));

using Column = ReceiptJournalWidget::Column;
const JournalWidget::Description journal {QStringLiteral("Журнал квитанций"),
                                          QStringLiteral("Отчетный год"),
                                          9999,
                                          {Column::Fio},
                                          {Column::Start, Column::End},
                                          {Column::Start, Column::End},
                                          {Column::Rate, Column::Summ},
                                          QStringLiteral("Загрузка журнала…"),
                                          Column::Id,
                                          Column::PaperYear};

} // namespace

ReceiptJournalWidget::ReceiptJournalWidget(QWidget *parent)
    : StatementJournalWidget(parent, journal, journalStatement)
{
}

QString ReceiptJournalWidget::statement()
{
    return journalStatement;
}
