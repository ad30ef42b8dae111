/*
 * Edits one stay: the widgets hold room, rate, arrival and departure, while entry holds the stay
 * behind them, whose id tells a stored stay from a new one. fetch comes first, since it fills the
 * room list and the checkout hour from which clear sets a new stay's departure; setupFromId loads
 * a stored stay instead. A change of room or arrival date runs refreshRates, which rebuilds the
 * rate box, so a rate has to be selected after both. validationError judges the widgets, and
 * getEntity writes them back into entry.
 */
#include "card/accommodationdialog.h"
#include "ui_accommodationdialog.h"

#include "data/checkoutformulas.h"
#include "data/rates.h"
#include "data/rooms.h"
#include "login/loginstatemanager.h"
#include "platform/clock.h"
#include "records/accommodation.h"

#include <algorithm>

namespace {

// Type "Std" with cost 1500 and hour cost 62.5 gives "Std 1500/62.5".
QString rateText(const Rate &rate)
{
    // One multi-argument call, so that a type holding "%2" stays as typed.
    return QStringLiteral("%1 %2/%3")
        .arg(rate.getType(), QString::number(rate.getCost(), 'g', -1), QString::number(rate.getHourCost(), 'g', -1));
}

// A rate on offer knows its name too, by which the box of a write stored
// with other values names it.
constexpr int rateNameRole = Qt::UserRole + 1;

void addRate(QComboBox *box, const Rate &rate)
{
    box->addItem(rateText(rate), rate.getId());
    // addItem appends, so the new rate is the last item; getEntity reads the name back through
    // this role.
    box->setItemData(box->count() - 1, rate.getName(), rateNameRole);
}

} // namespace

AccommodationDialog::AccommodationDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui::AccommodationDialog>())
{
    ui->setupUi(this);
    connect(ui->dateIn, &QDateEdit::dateChanged, this, &AccommodationDialog::refreshRates);
    connect(ui->numberComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AccommodationDialog::refreshRates);
    // A typed number of a listed room picks that room, and with it its rates.
    connect(ui->numberComboBox, &QComboBox::editTextChanged, this, [this](const QString &text) {
        const int typed = ui->numberComboBox->findText(text, Qt::MatchFixedString);
        // Selecting a room may rewrite the edit text and call this handler again; by then the
        // index is already current, so it stops here.
        if (typed >= 0 && typed != ui->numberComboBox->currentIndex())
            ui->numberComboBox->setCurrentIndex(typed);
    });
}

AccommodationDialog::~AccommodationDialog() = default;

void AccommodationDialog::fetch()
{
    ui->numberComboBox->clear();
    const QList<Room> rooms =
        Rooms::instance()->forOrganization(LoginStateManager::instance()->getOrganizationInfo());
    for (const Room &room : rooms)
        ui->numberComboBox->addItem(room.getNumber(), room.getId());

    QList<CheckoutFormula> formulas = CheckoutFormulas::instance()->all(false);
    if (formulas.isEmpty())
        return;
    // The first by id, so that "first" does not depend on the server's row order.
    const auto first = std::min_element(formulas.cbegin(), formulas.cend(),
                                        [](const CheckoutFormula &a, const CheckoutFormula &b) {
                                            return a.getId() < b.getId();
                                        });
    // When no hour is found, checkoutHour keeps its value; clear copes with an invalid one.
    if (const std::optional<QTime> hour = CheckoutFormulas::instance()->getCheckoutHour(first->getId()))
        checkoutHour = *hour;
}

void AccommodationDialog::clear()
{
    ui->numberComboBox->setCurrentIndex(0);
    ui->rateComboBox->setCurrentIndex(0);

    const QDateTime now = Clock::now();
    QDate date = now.date();
    // Rounds to the nearest hour: 14:29 gives 14:00, 14:30 gives 15:00, and 23:45 gives 24, which
    // QTime does not accept, so it becomes 0:00 of the next day.
    int hour = now.time().hour() + (now.time().minute() >= 30 ? 1 : 0);
    if (hour == 24) {
        hour = 0;
        date = date.addDays(1);
    }
    const QTime in(hour, 0);
    ui->dateIn->setDate(date);
    ui->timeIn->setTime(in);

    // With checkout at 12:00, an arrival at 9:00 leaves the same day and one at 15:00 the next
    // day. Without a known hour the stay gets one night and timeOut is left as it was.
    const bool afterCheckout = !checkoutHour.isValid() || in > checkoutHour;
    ui->dateOut->setDate(afterCheckout ? date.addDays(1) : date);
    if (checkoutHour.isValid())
        ui->timeOut->setTime(checkoutHour);
    // From here refreshRates treats the stay as new and adds no stored rate to the offer.
    entry.setId(-1);
}

void AccommodationDialog::setOutDate(const QDate &date)
{
    ui->dateOut->setDate(date);
    // Arrival gives way to an earlier departure: arriving on the 10th with departure set to the
    // 8th moves arrival to the 7th. Equal dates stay as they are.
    if (ui->dateOut->date() < ui->dateIn->date())
        ui->dateIn->setDate(ui->dateOut->date().addDays(-1));
}

bool AccommodationDialog::setupFromId(int id)
{
    const std::optional<AccommodationEntry> stored = Accommodation::instance()->byId(id, false);
    if (!stored)
        return false;
    // Set before the widgets, because changing the date or room runs refreshRates, which compares
    // against entry's id and room.
    entry = *stored;
    ui->dateIn->setDate(entry.getDateIn().date());
    ui->timeIn->setTime(entry.getDateIn().time());
    ui->dateOut->setDate(entry.getDateOut().date());
    ui->timeOut->setTime(entry.getDateOut().time());

    // A stored room or rate outside the lists is shown as it is, so the stay does not move silently.
    if (!selectData(ui->numberComboBox, entry.getRoom().getId())) {
        const std::optional<Room> room = Rooms::instance()->byId(entry.getRoom().getId(), false);
        ui->numberComboBox->addItem(room ? room->getNumber() : QString::number(entry.getRoom().getId()),
                                    entry.getRoom().getId());
        selectData(ui->numberComboBox, entry.getRoom().getId());
    }
    // The rate comes last, as a room or date change resets the box to its first item. If neither
    // changed, refreshRates has not run for this stay and its rate may still be absent.
    if (!selectData(ui->rateComboBox, entry.getRate().getId())) {
        addStoredRate();
        selectData(ui->rateComboBox, entry.getRate().getId());
    }
    return true;
}

bool AccommodationDialog::selectData(QComboBox *box, int id) const
{
    const int index = box->findData(id);
    if (index < 0)
        return false;
    // Reached only on a match; a failed search leaves the selection alone, so the caller can add
    // the item and try again.
    box->setCurrentIndex(index);
    return true;
}

void AccommodationDialog::addStoredRate()
{
    const int rateId = entry.getRate().getId();
    if (rateId <= 0 || ui->rateComboBox->findData(rateId) >= 0)
        return;
    if (const std::optional<Rate> rate = Rates::instance()->byId(rateId, false))
        addRate(ui->rateComboBox, *rate);
}

// The room whose number is typed; none when the text names no room of the list
// (the item chosen before stays current while another text is typed).
int AccommodationDialog::currentRoomId() const
{
    const QComboBox *rooms = ui->numberComboBox;
    // Checked before the search, so that of two rooms with the same number the chosen one counts;
    // findText would return the first.
    if (rooms->currentText() == rooms->itemText(rooms->currentIndex()))
        return rooms->currentData().toInt();
    const int typed = rooms->findText(rooms->currentText(), Qt::MatchFixedString);
    return typed >= 0 ? rooms->itemData(typed).toInt() : 0;
}

void AccommodationDialog::refreshRates()
{
    const QList<Rate> rates = Rooms::instance()->getAssignedRatesForDate(currentRoomId(), checkIn());
    ui->rateComboBox->clear();
    for (const Rate &rate : rates)
        addRate(ui->rateComboBox, rate);
    // An edited stay keeps its own rate on offer for its own room.
    if (entry.getId() > 0 && currentRoomId() == entry.getRoom().getId())
        addStoredRate();
    // Every refresh drops the earlier choice of rate. With no rates the box has no current item,
    // its data reads as 0, and validationError asks for a rate.
    ui->rateComboBox->setCurrentIndex(0);
}

AccommodationEntry AccommodationDialog::getEntity()
{
    entry.setDateIn(checkIn());
    entry.setDateOut(checkOut());
    Room room(currentRoomId());
    // Room id 0, from a typed number not in the list, gets no number here.
    const int listed = ui->numberComboBox->findData(room.getId());
    if (room.getId() > 0 && listed >= 0)
        room.setNumber(ui->numberComboBox->itemText(listed));
    entry.setRoom(room);
    Rate rate(ui->rateComboBox->currentData().toInt());
    rate.setName(ui->rateComboBox->currentData(rateNameRole).toString());
    entry.setRate(rate);
    return entry;
}

QDateTime AccommodationDialog::checkIn() const
{
    return QDateTime(ui->dateIn->date(), ui->timeIn->time(), Qt::LocalTime);
}

QDateTime AccommodationDialog::checkOut() const
{
    return QDateTime(ui->dateOut->date(), ui->timeOut->time(), Qt::LocalTime);
}

bool AccommodationDialog::validate() const
{
    // Shares the checks with validationError, so the verdict and the message cannot disagree.
    return validationError().isEmpty();
}

QString AccommodationDialog::validationError() const
{
    if (checkOut() < checkIn())
        return QStringLiteral("Дата заезда должна быть раньше даты выезда!");
    // Counted in calendar years to the minute of arrival, and a stay of exactly the limit passes.
    if (checkOut() > checkIn().addYears(Rate::longestStayYears))
        return QStringLiteral("Проживание не может быть длиннее %1 лет!").arg(Rate::longestStayYears);
    if (currentRoomId() <= 0)
        return QStringLiteral("Номер должен быть выбран!");
    if (ui->rateComboBox->currentData().toInt() <= 0)
        return QStringLiteral("Тариф должен быть выбран!");
    return QString();
}
