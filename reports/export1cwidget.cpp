/*
 * Lets the user mark streams and writes their learners to a text file. The table shows the streams
 * model through a proxy, which sorts it and can filter it by a day; marks come back as
 * selectionChanged and switch the export button. doExport() asks for a path, has compose() build
 * the whole text in memory and writes only when every read succeeded and no name was refused.
 * compose() walks the proxy's rows and calls appendLearners() for each marked one.
 */
#include "reports/export1cwidget.h"

#include "data/safesqlquery.h"
#include "platform/clock.h"
#include "platform/filedialogs.h"
#include "platform/legacytextfile.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "reports/export1ctablemodel.h"
#include "ui_export1cwidget.h"

#include <QFileInfo>
#include <QPair>
#include <QSet>
#include <QVector>

namespace {

const QString lineEnd = QStringLiteral("\r\n");
const QString pathKey = QStringLiteral("exportPath");

} // namespace

Export1CWidget::Export1CWidget(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_Export1CWidget>())
    , streamsModel(std::make_unique<Export1CTableModel>())
{
    ui->setupUi(this);
    // This first select() runs before the connections below, so its signal does not reach
    // handleSelectionChange(); the one in showEvent() does and disables the export button.
    streamsModel->select();
    ui->dateFilterDateEdit->setDate(Clock::today());

    filterProxy.setSourceModel(streamsModel.get());
    filterProxy.setDate(ui->dateFilterDateEdit->date());
    filterProxy.setEnabled(false);
    // In the stream column the user role is the last day as a date, so streams sort by time and
    // not by the text shown.
    filterProxy.setSortRole(Qt::UserRole);
    ui->tableView->setModel(&filterProxy);
    ui->tableView->hideColumn(Export1CTableModel::End);

    connect(ui->dateFilterEnabledCheckBox, &QCheckBox::stateChanged, this,
            &Export1CWidget::handleDateFilterEnabledState);
    connect(ui->dateFilterDateEdit, &QDateEdit::dateChanged, this, [this](const QDate &day) { filterProxy.setDate(day); });
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->exportButton, &QPushButton::clicked, this, &Export1CWidget::doExport);
    connect(streamsModel.get(), &Export1CTableModel::selectionChanged, this, &Export1CWidget::handleSelectionChange);
}

// The view goes before the proxy it shows.
Export1CWidget::~Export1CWidget()
{
    // The members are destroyed before the base class deletes the child widgets, so the view would
    // otherwise outlive its model.
    ui->tableView->setModel(nullptr);
}

void Export1CWidget::handleSelectionChange(bool hasSelection)
{
    ui->exportButton->setEnabled(hasSelection);
}

void Export1CWidget::handleDateFilterEnabledState(int state)
{
    filterProxy.setEnabled(state == Qt::Checked);
}

void Export1CWidget::doExport()
{
    const std::unique_ptr<QSettings> settings = Settings::open(Settings::Store::DiviVored);
    // The name comes from the day in the date box even while the filter is off: 5 March 2024
    // proposes "05-03-2024.txt".
    const QString proposal = FileDialogs::proposal(
        settings->value(pathKey, QString()).toString(),
        ui->dateFilterDateEdit->date().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".txt"));
    const QString path = FileDialogs::saveFileName(this, QStringLiteral("Экспорт в 1C"), proposal, QStringLiteral("*.txt"));
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as it is chosen, so it stays even when the export is then
    // refused or fails.
    settings->setValue(pathKey, QFileInfo(path).absolutePath());
    settings->sync();

    QString text;
    Refusal refusal;
    // False means a failed read, true with a refusal means a name that cannot be written. In both
    // cases the text may be half built, so neither may go on to the write.
    if (!compose(text, refusal)) {
        LegacyTextFile::showFailure(path, QStringLiteral("не удалось прочитать слушателей"));
        return;
    }
    if (refusal) {
        LegacyTextFile::showRefusal(path, *refusal);
        return;
    }
    // After a failed write the window stays open with its marks, ready for another try.
    if (!LegacyTextFile::write(path, text))
        return;
    Messages::information(this, QStringLiteral("Успех"), QStringLiteral("Данные успешно экспортированы!"));
    close();
}

void Export1CWidget::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Each show reads the streams anew and so clears the marks. The sort that follows takes the
    // table's own column position, not the list column, and selects once more.
    streamsModel->select();
    // By the streams' names, on the server.
    streamsModel->sort(Export1CTableModel::columns().position(Export1CTableModel::Stream), Qt::DescendingOrder);
    ui->tableView->resizeColumnsToContents();
}

// Line 1 names the marked streams the table shows, in its current order; a
// learner of several of them, or two persons of one name, give one line.
bool Export1CWidget::compose(QString &text, Refusal &refusal) const
{
    using Column = Export1CTableModel::Column;
    QStringList learners;
    QSet<QString> written;
    for (int row = 0; row < filterProxy.rowCount(); ++row) {
        if (filterProxy.index(row, Column::Mark).data(Qt::CheckStateRole).toInt() != Qt::Checked)
            continue;
        const QModelIndex stream = filterProxy.index(row, Column::Stream);
        // The proxy's row differs from the model's once sorted or filtered, and streamName() takes
        // the model's.
        const QString name = streamsModel->streamName(filterProxy.mapToSource(stream).row());
        // The name is the only free text in what is written for a stream; the rest is dates and
        // fixed separators.
        const QString problem = LegacyTextFile::problemOf(name, true);
        if (!problem.isEmpty()) {
            refusal = LegacyTextFile::Refusal{QStringLiteral("Наименование"),
                                              QStringLiteral("потока «%1»").arg(name.simplified()), problem};
            return true;
        }
        // Each stream ends with a semicolon, the last one too: two streams give "first;second;".
        text += stream.data().toString() + QLatin1Char(';');
        if (!appendLearners(filterProxy.index(row, Column::Id).data().toInt(), learners, written, refusal))
            return false;
        if (refusal)
            return true;
    }
    text += lineEnd;
    for (const QString &learner : qAsConst(learners))
        text += learner + lineEnd;
    return true;
}

// The list and the set are shared by all calls of one compose(), so a learner met in an earlier
// stream is not added again. A refusal returns true, since the read itself succeeded; the caller
// must look at the refusal next.
bool Export1CWidget::appendLearners(int streamId, QStringList &learners, QSet<QString> &written,
                                    Refusal &refusal) const
{
    static const QVector<QPair<LearnerColumn, QString>> fields{{LearnerSurname, QStringLiteral("Фамилия")},
                                                               {LearnerName, QStringLiteral("Имя")},
                                                               {LearnerPatronymic, QStringLiteral("Отчество")}};
    SafeSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(learnersStatement());
    query.bindValue(QStringLiteral(":id"), streamId);
    if (!query.safeExec())
        return false;
    while (query.next()) {
        const QString learner = query.value(LearnerSurname).toString() + QLatin1Char(' ')
                                + query.value(LearnerName).toString() + QLatin1Char(' ')
                                + query.value(LearnerPatronymic).toString();
        // The parts are checked one by one, before the test for duplicates, so that the refusal
        // can name the field at fault.
        for (const auto &field : fields) {
            const QString problem = LegacyTextFile::problemOf(query.value(field.first).toString(), true);
            if (!problem.isEmpty()) {
                refusal = LegacyTextFile::Refusal{field.second,
                                                  QStringLiteral("слушателя «%1»").arg(learner.simplified()), problem};
                return true;
            }
        }
        // The whole joined name is the key; the set answers quickly, while the list keeps the
        // order.
        if (!written.contains(learner)) {
            written.insert(learner);
            learners.append(learner);
        }
    }
    return true;
}

// The selected columns must stay in the order of LearnerColumn, whose values serve as positions in
// the result. The left join keeps a learner row without a person, whose three names then read as
// empty texts.
QString Export1CWidget::learnersStatement()
{
    return QStringLiteral("select ph_person.surname, ph_person.name, ph_person.fname from ph_person_learn "
                          "left join ph_person on ph_person_learn.id=ph_person.id "
                          "where ph_person_learn.stream=:id");
}
