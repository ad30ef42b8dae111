/*
 * Offers a programme, a stream, a period and a flag to choose, and ends in either printing or
 * export. Choosing a programme narrows the stream list, which handleProgChange refills from the
 * database. Both outcomes accept the dialog, so the caller has to ask isExport after exec to tell
 * them apart.
 */
#include "reports/reportsphfilter.h"

#include "data/safesqlquery.h"
#include "data/stream.h"
#include "platform/clock.h"
#include "reports/filterlists.h"
#include "ui_reportsphfilter.h"

#include <QPushButton>

namespace {

const QString programmesStatement = QStringLiteral("select id,name,value from learning_progs order by id desc");
enum ProgrammeColumn { ProgrammeId, ProgrammeName, ProgrammeHours };

} // namespace

ReportsPhFilter::ReportsPhFilter(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::ReportsPhFilter>())
{
    ui->setupUi(this);

    SafeSqlQuery query;
    query.safeExec(programmesStatement);
    ui->learning_programm->addItem(QStringLiteral("Не выбрано"), -1);
    while (query.next()) {
        ui->learning_programm->addItem(query.value(ProgrammeName).toString() + QStringLiteral(" | ")
                                           + query.value(ProgrammeHours).toString(),
                                       query.value(ProgrammeId).toInt());
    }
    // Fills the stream list for the first time; the programme entry with -1 is current here, so
    // the streams of all programmes are loaded.
    handleProgChange();

    const int year = Clock::today().year();
    ui->dateEdit->setDate(QDate(year, 1, 1));
    ui->dateEdit_2->setDate(QDate(year, 12, 31));
    // button() returns null for a button the box lacks, so the form must keep both Ok and Cancel.
    ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Печать"));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));

    // Connected only now, so that filling the lists refilled nothing.
    connect(ui->learning_programm, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReportsPhFilter::handleProgChange);
    connect(ui->export_button, &QPushButton::clicked, this, &ReportsPhFilter::doExport);
}

ReportsPhFilter::~ReportsPhFilter() = default;

QVector<int> ReportsPhFilter::filterResult() const
{
    return {ui->streams->currentData().toInt(), ui->learning_programm->currentData().toInt()};
}

QPair<QDate, QDate> ReportsPhFilter::getPeriod() const
{
    return qMakePair(ui->dateEdit->date(), ui->dateEdit_2->date());
}

bool ReportsPhFilter::isFact() const
{
    return ui->fact->isChecked();
}

bool ReportsPhFilter::isExport() const
{
    return exportRequested;
}

int ReportsPhFilter::exec()
{
    // Clears the request of an earlier run; otherwise a dialog exported once and later accepted
    // with Ok would still report an export.
    exportRequested = false;
    return QDialog::exec();
}

void ReportsPhFilter::handleProgChange()
{
    const int program = ui->learning_programm->currentData().toInt();
    // Taken before clear() empties the list, so that the choice can be restored below. From an
    // empty list currentData() is invalid and becomes 0.
    const int chosenStream = ui->streams->currentData().toInt();

    ui->streams->clear();
    ui->streams->addItem(QStringLiteral("Не выбрано"), -1);

    SafeSqlQuery query;
    if (program == -1) {
        query.safeExec(QStringLiteral("select * from streams order by start_t desc, id desc"));
    } else {
        query.prepare(QStringLiteral("select * from streams where prog=:p order by start_t desc, id desc"));
        query.bindValue(QStringLiteral(":p"), program);
        query.safeExec();
    }
    while (query.next()) {
        const TableRow row(query, 0, Stream::columns());
        const int id = row.value(Stream::Id).toInt();
        ui->streams->addItem(FilterLists::streamText(row.value(Stream::Name).toString(),
                                                     row.value(Stream::Start).toDate(), row.value(Stream::End).toDate()),
                             id);
        // If stream 12 was chosen, it stays chosen when the new programme has it too; if not, the
        // first entry remains current and filterResult gives -1 for the stream.
        if (id == chosenStream)
            ui->streams->setCurrentIndex(ui->streams->count() - 1);
    }
}

void ReportsPhFilter::doExport()
{
    exportRequested = true;
    accept();
}
