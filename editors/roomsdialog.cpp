/*
 * Carries a room between a table row or entity and the fields of its edit dialog. The end date
 * starts at a fixed far day, both in a new dialog and after clear(). Number, floor and size must
 * be filled and the size must be at least one, while the description may stay empty. The legal
 * unit is not among the fields: toEntity() takes it from the login state.
 */
#include "editors/roomsdialog.h"

#include "framework/cells.h"
#include "login/loginstatemanager.h"
#include "ui_roomsdialog.h"

#include <QIntValidator>

namespace {
// Shared by the constructor and clear(), so that a first run and a later one start from the same
// date.
const QDate defaultEnd(9999, 12, 31);
} // namespace

RoomsDialog::RoomsDialog(QWidget *parent)
    : EntityDialog<Room>(parent)
    , ui(std::make_unique<Ui_RoomsDialog>())
{
    ui->setupUi(this);
    ui->floorLineEdit->setValidator(new QIntValidator(ui->floorLineEdit));
    ui->sizeLineEdit->setValidator(new QIntValidator(ui->sizeLineEdit));
    ui->endDateEdit->setDate(defaultEnd);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &RoomsDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &RoomsDialog::reject);
}

RoomsDialog::~RoomsDialog() = default;

bool RoomsDialog::validate() const
{
    // Derived from the error text, so that the verdict and the message cannot disagree; a new rule
    // needs adding only there.
    return getValidationError().isEmpty();
}

QString RoomsDialog::getValidationError() const
{
    // Empty fields come first: an empty size would read as 0 and get the message about places
    // instead. A typed "0" passes this check and is refused by the next.
    if (ui->numberLineEdit->text().isEmpty() || ui->floorLineEdit->text().isEmpty()
        || ui->sizeLineEdit->text().isEmpty())
        return QStringLiteral("Все поля должны быть заполнены!");
    // A room without a place could take nobody.
    if (ui->sizeLineEdit->text().toInt() < 1)
        return QStringLiteral("Количество мест должно быть не меньше одного!");
    return QString();
}

void RoomsDialog::fromIndex(const QModelIndex &index)
{
    ui->numberLineEdit->setText(Cells::text(index, Room::Number));
    ui->floorLineEdit->setText(QString::number(Cells::value(index, Room::Floor).toInt()));
    ui->sizeLineEdit->setText(QString::number(Cells::value(index, Room::Size).toInt()));
    ui->descriptionTextEdit->setPlainText(Cells::text(index, Room::Description));
    ui->endDateEdit->setDate(Cells::value(index, Room::EndDate).toDate());
}

void RoomsDialog::fromEntity(const Room &room)
{
    ui->numberLineEdit->setText(room.getNumber());
    ui->floorLineEdit->setText(QString::number(room.getFloor()));
    ui->sizeLineEdit->setText(QString::number(room.getSize()));
    ui->descriptionTextEdit->setPlainText(room.getDescription());
    ui->endDateEdit->setDate(room.getEndDate());
}

Room RoomsDialog::toEntity() const
{
    // The unit is the one current at this call, not the one of the row or room the dialog was
    // filled from. The id is -1, because the dialog does not keep the id of what it shows.
    return Room(ui->numberLineEdit->text(), ui->floorLineEdit->text().toInt(), ui->sizeLineEdit->text().toInt(),
                ui->descriptionTextEdit->toPlainText(), ui->endDateEdit->date(),
                LoginStateManager::instance()->getOrganizationInfo(), -1);
}

void RoomsDialog::clear()
{
    ui->numberLineEdit->clear();
    ui->floorLineEdit->clear();
    ui->sizeLineEdit->clear();
    ui->descriptionTextEdit->clear();
    ui->endDateEdit->setDate(defaultEnd);
}
