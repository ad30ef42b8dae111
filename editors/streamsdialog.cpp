/*
 * Carries a stream between a table row or entity and the fields of its edit dialog, and keeps the
 * price labels in step with the chosen programme. The programme selector drives updateCostLabel()
 * through its signal. A stream passes when it has a name, two valid dates in order and a programme
 * with a real id. validate() and getValidationError() test these separately, so a new rule has to
 * go into both.
 */
#include "editors/streamsdialog.h"

#include "data/curriculums.h"
#include "framework/amountfield.h"
#include "framework/cells.h"
#include "platform/clock.h"
#include "ui_streamsdialog.h"

#include <QIntValidator>

StreamsDialog::StreamsDialog(QWidget *parent)
    : EntityDialog<Stream>(parent)
    , ui(std::make_unique<Ui_StreamsDialog>())
{
    ui->setupUi(this);
    ui->externalIdLineEdit->setValidator(new QIntValidator(ui->externalIdLineEdit));
    connect(ui->curriculumSelector, &AbstractSelectorEdit::selectionChanged, this, &StreamsDialog::updateCostLabel);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &StreamsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &StreamsDialog::reject);
    // Brings the labels in line with the still empty selector, before any signal has come.
    updateCostLabel();
}

StreamsDialog::~StreamsDialog() = default;

bool StreamsDialog::namedAndDated() const
{
    return !ui->nameLineEdit->text().isEmpty() && ui->startDateEdit->date().isValid()
        && ui->endDateEdit->date().isValid();
}

// The database refuses a stream whose programme names no row; refused here
// instead, the dialog stays open with what was typed.
bool StreamsDialog::hasProgram() const
{
    // A set selection is not enough: fromIndex() puts an empty Curriculum there when the programme
    // is not found, so the id is checked too.
    return ui->curriculumSelector->selected && ui->curriculumSelector->selected->getId() > 0;
}

bool StreamsDialog::validate() const
{
    // Equal dates pass, so a stream may begin and end on the same day.
    return namedAndDated() && ui->endDateEdit->date() >= ui->startDateEdit->date() && hasProgram();
}

QString StreamsDialog::getValidationError() const
{
    // Meant to be asked after validate() has failed: with name and dates in order, the programme
    // is the only cause left, and its message is returned without a test.
    if (!namedAndDated())
        return QStringLiteral("Имя и даты должны быть заполнены!");
    if (ui->endDateEdit->date() < ui->startDateEdit->date())
        return QStringLiteral("Начальная дата должна быть меньше конечной!");
    return QStringLiteral("Программа обучения должна быть выбрана!");
}

void StreamsDialog::updateCostLabel()
{
    // With nothing selected an empty Curriculum stands in, so the code below needs no case of its
    // own.
    const Curriculum program = ui->curriculumSelector->selected.value_or(Curriculum());
    ui->costLabel->setVisible(program.getPaid());
    ui->costValueLabel->setVisible(program.getPaid());
    if (program.getPaid())
        ui->costValueLabel->setText(AmountField::text(program.getCost()));
}

void StreamsDialog::fromIndex(const QModelIndex &index)
{
    ui->nameLineEdit->setText(Cells::text(index, Stream::Name));
    ui->startDateEdit->setDate(Cells::value(index, Stream::Start).toDate());
    ui->endDateEdit->setDate(Cells::value(index, Stream::End).toDate());
    // The cell shows the programme to the user and holds its id under Qt::UserRole; the full
    // programme is then looked up by that id, as the price is needed too.
    const int programId = Cells::value(index, Stream::Program, Qt::UserRole).toInt();
    ui->curriculumSelector->setSelected(Curriculums::instance()->byId(programId, false).value_or(Curriculum()));
    ui->externalIdLineEdit->setText(QString::number(Cells::value(index, Stream::ExternalId).toInt()));
}

void StreamsDialog::fromEntity(const Stream &stream)
{
    ui->nameLineEdit->setText(stream.getName());
    ui->startDateEdit->setDate(stream.getStart());
    ui->endDateEdit->setDate(stream.getEnd());
    ui->curriculumSelector->setSelected(stream.getProgram());
    ui->externalIdLineEdit->setText(QString::number(stream.getExternalId()));
}

Stream StreamsDialog::toEntity() const
{
    // The external id is not required by validate(); an empty field is read as 0, and a later fill
    // shows that as "0". The stream's own id is -1, as the dialog does not keep it.
    return Stream(ui->nameLineEdit->text(), ui->startDateEdit->date(), ui->endDateEdit->date(),
                  ui->curriculumSelector->selected.value_or(Curriculum()), ui->externalIdLineEdit->text().toInt(),
                  -1);
}

void StreamsDialog::clear()
{
    ui->nameLineEdit->clear();
    ui->curriculumSelector->clear();
    // Both dates get the same day, which already satisfies the order check.
    ui->startDateEdit->setDate(Clock::today());
    ui->endDateEdit->setDate(Clock::today());
    ui->externalIdLineEdit->clear();
}
