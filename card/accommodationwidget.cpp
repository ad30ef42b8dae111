/*
 * Shows a person's stays and payments with the total and what is left to pay, and carries adds,
 * edits, deletes and bill prints from buttons and double clicks to the repositories. A change of
 * the registration goes into person first; personStored() then asks for the write, and the card
 * collects the fields through mergeData(). Stays and payments are written from inside their
 * dialogs through a KeptWrite, after which refresh() reads both lists again. The person, unread
 * and the row counts of the two models decide which buttons are open, so button states are updated
 * after these change.
 */
#include "card/accommodationwidget.h"
#include "ui_accommodationwidget.h"

#include "card/accommodationdialog.h"
#include "card/paymentsdialog.h"
#include "data/audit.h"
#include "data/moneyfigures.h"
#include "documents/billprovider.h"
#include "documents/billroomprovider.h"
#include "finance/payments.h"
#include "framework/columndelegates.h"
#include "framework/keptwrite.h"
#include "login/accessmanager.h"
#include "login/loginstatemanager.h"
#include "platform/messages.h"
#include "records/accommodation.h"
#include "records/persons.h"

#include <QItemSelectionModel>

namespace {

QString stayLocation()
{
    return QStringLiteral("Проживание");
}

QString paymentLocation()
{
    return QStringLiteral("Проживание (Оплата)");
}

KeptWrite<Accommodation>::Journal stayJournal()
{
    return {stayLocation(), QStringLiteral("Добавлена запись о проживании: %1"),
            QStringLiteral("Отредактирована запись о проживании: %1")};
}

KeptWrite<Payments>::Journal paymentJournal()
{
    return {paymentLocation(), QStringLiteral("Добавлена запись об оплате: %1"),
            QStringLiteral("Отредактирована запись об оплате: %1")};
}

} // namespace

AccommodationWidget::AccommodationWidget(QWidget *parent)
    : CardPanel(parent)
    , ui(std::make_unique<Ui::AccommodationWidget>())
    , accommodationModel(new EntityTableModel<AccommodationViewEntry>(this))
    , paymentsModel(new EntityTableModel<PaymentViewEntry>(this))
    , accommodationDialog(new AccommodationDialog(this))
    , paymentsDialog(new PaymentsDialog(this))
    , billProvider(new BillProvider(this))
    , billRoomProvider(new BillRoomProvider(this))
{
    ui->setupUi(this);
    // The models go in before the selection signals are connected below: setModel() gives the view
    // a new selection model, and a connection made earlier would not follow it.
    ui->accommodationTableView->setModel(accommodationModel);
    ColumnDelegates::install(ui->accommodationTableView, AccommodationViewEntry::columns());
    ui->paymentsTableView->setModel(paymentsModel);
    ColumnDelegates::install(ui->paymentsTableView, PaymentViewEntry::columns());

    clear();

    connect(ui->accommodationAddButton, &QPushButton::clicked, this, &AccommodationWidget::addAccommodationEntry);
    connect(ui->accommodationDeleteButton, &QPushButton::clicked, this, [this] {
        removeAccommodationEntry(ui->accommodationTableView->selectionModel()->selectedRows(AccommodationViewEntry::Id));
    });
    connect(ui->accommodationTableView, &QTableView::doubleClicked, this,
            &AccommodationWidget::editAccommodationEntry);
    connect(ui->registerWithoutAccommodationButton, &QPushButton::clicked, this,
            &AccommodationWidget::registerWithoutAccommodation);
    connect(ui->accommodationCancelButton, &QPushButton::clicked, this, &AccommodationWidget::cancelAccomodation);
    connect(ui->paymentAddButton, &QPushButton::clicked, this, &AccommodationWidget::addPayment);
    connect(ui->paymentDeleteButton, &QPushButton::clicked, this,
            [this] { removePayment(ui->paymentsTableView->selectionModel()->selectedRows(PaymentViewEntry::Id)); });
    connect(ui->paymentsTableView, &QTableView::doubleClicked, this, &AccommodationWidget::editPayment);
    connect(ui->accommodationTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AccommodationWidget::updateAccommodationButtonStates);
    connect(ui->paymentsTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AccommodationWidget::updatePaymentButtonStates);
    connect(ui->paymentBillButton, &QPushButton::clicked, this, &AccommodationWidget::printBill);
    connect(ui->paymentRoomBillButton, &QPushButton::clicked, this, &AccommodationWidget::printRoomBill);
}

AccommodationWidget::~AccommodationWidget() = default;

void AccommodationWidget::showPerson()
{
    // A number drawn for the person shown before must not be given to this one.
    drawnBill.reset();
    setBillNum(person.getBillNumber());
    refresh();
}

// An emptied panel shows 0.00, unlike a failed read, which leaves the figures blank. unread is
// lowered before the button states read it, and the payment buttons are updated by hand since
// writePossibleChanged() covers only the stay buttons.
void AccommodationWidget::clearShown()
{
    accommodationModel->setEntries({});
    paymentsModel->setEntries({});
    unread = false;
    total = paid = left = 0;
    drawnBill.reset();
    ui->totalLabel->setText(QStringLiteral("0.00"));
    ui->leftLabel->setText(QStringLiteral("0.00"));
    setBillNum(0);
    setWritePossible(false);
    updatePaymentButtonStates();
}

// A failed read (its box shown) shows no rows and no figures, never an empty
// list with 0.00, and nothing can be added until the panel reads again.
void AccommodationWidget::refresh()
{
    const std::optional<QList<AccommodationViewEntry>> stays = Accommodation::instance()->viewByPerson(person);
    const std::optional<QList<PaymentViewEntry>> payments =
        stays ? Payments::instance()->viewByPerson(person) : std::nullopt;
    unread = !stays || !payments;
    accommodationModel->setEntries(stays.value_or(QList<AccommodationViewEntry>()));
    ui->accommodationTableView->hideColumn(AccommodationViewEntry::PersonId);
    ui->accommodationTableView->resizeColumnsToContents();
    paymentsModel->setEntries(payments.value_or(QList<PaymentViewEntry>()));
    ui->paymentsTableView->resizeColumnsToContents();
    if (unread)
        clearFigures();
    else
        recalcTotalAndLeft();
    updateAccommodationButtonStates();
    updatePaymentButtonStates();
}

// Blank labels mean the sums are unknown, where 0.00 would claim that nothing is owed. left falls
// to 0, so no stale remainder reaches the payment dialog.
void AccommodationWidget::clearFigures()
{
    total = paid = left = 0;
    ui->totalLabel->clear();
    ui->leftLabel->clear();
}

void AccommodationWidget::writePossibleChanged()
{
    updateAccommodationButtonStates();
}

// Touches only the registration fields and leaves the rest of target as it is. The number comes
// from person, not billNum, because giveBillNumber() puts a drawn number into person alone.
void AccommodationWidget::mergeData(Person &target) const
{
    target.setAdmin(person.getAdmin());
    target.setOrganizationInfo(person.getOrganizationInfo());
    target.setBillNumber(person.getBillNumber());
}

// A value below 1 means no number, and the whole wrapper is hidden. Otherwise the number is padded
// to four digits: 37 shows as 0037, while 12345 stays whole.
void AccommodationWidget::setBillNum(int value)
{
    billNum = value;
    ui->numWrapper->setVisible(value >= 1);
    ui->billNumLabel->setText(QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')));
}

void AccommodationWidget::recalcTotalAndLeft()
{
    // Whole kopecks, as the bills sum, so that no rounding residue shows as "-0.00";
    // a payment of a return pay type is taken away. Figures past what the program
    // holds show nothing but the box that names them.
    MoneyFigures figures;
    Money::Kopecks totalKopecks = 0;
    for (const AccommodationViewEntry &entry : qAsConst(accommodationModel->entries))
        figures.add(totalKopecks, figures.read(entry.getSumm()));
    // Stays of 3000.00 with payments of 2000.00 and a return of 500.00 give 300000 and 150000
    // kopecks, so 1500.00 is left. An overpayment makes the remainder negative.
    Money::Kopecks paidKopecks = 0;
    for (const PaymentViewEntry &entry : qAsConst(paymentsModel->entries))
        figures.add(paidKopecks, entry.counted(figures));
    if (figures.refused(QStringLiteral("Итого и остаток"), this)) {
        clearFigures();
        return;
    }
    total = Money::toRoubles(totalKopecks);
    paid = Money::toRoubles(paidKopecks);
    left = Money::toRoubles(totalKopecks - paidKopecks);
    ui->totalLabel->setText(Money::format(totalKopecks));
    ui->leftLabel->setText(Money::format(totalKopecks - paidKopecks));
}

// A registration can be cancelled only by the user it names, for a person with an external id and
// no stays listed. The -1 stands for no registering user.
bool AccommodationWidget::canCancelRegistration() const
{
    const int adminId = person.getAdmin() ? person.getAdmin()->getId() : -1;
    return adminId == LoginStateManager::instance()->getLoggedUser().getId() && person.getExternalId()
           && accommodationModel->rowCount() == 0;
}

// The payment slots ask this again themselves, as a double click on a row reaches editPayment()
// without passing a button.
bool AccommodationWidget::paymentsOpen() const
{
    return isStored() && !unread && AccessManager::instance()->canWrite(QStringLiteral("accm_payments"));
}

void AccommodationWidget::updateAccommodationButtonStates()
{
    const bool stored = isStored() && !unread;
    // Goes by addPossible() and not by isStored(), since storeNewStay() writes the person before
    // the stay.
    enableButton(ui->accommodationAddButton, addPossible() && !unread);
    enableButton(ui->accommodationDeleteButton, stored && ui->accommodationTableView->selectionModel()->hasSelection()
                                                    && paymentsModel->rowCount() == 0);
    enableButton(ui->registerWithoutAccommodationButton, stored && !person.getAdmin());
    enableButton(ui->accommodationCancelButton, stored && canCancelRegistration());
}

// A payment needs a stay to pay for, and the bills need at least one payment. These states depend
// on both models, so they have to be updated after either list is reloaded.
void AccommodationWidget::updatePaymentButtonStates()
{
    const bool open = paymentsOpen();
    const bool hasPayments = paymentsModel->rowCount() > 0;
    enableButton(ui->paymentAddButton, open && accommodationModel->rowCount() > 0);
    enableButton(ui->paymentDeleteButton, open && ui->paymentsTableView->selectionModel()->hasSelection());
    enableButton(ui->paymentBillButton, open && hasPayments);
    enableButton(ui->paymentRoomBillButton, open && hasPayments);
}

void AccommodationWidget::addAccommodationEntry()
{
    if (!lostWriteSettled())
        return;
    // The order matters: clear() sets the defaults of a new stay, so the stream's end date has to
    // come after it or it would be overwritten.
    accommodationDialog->fetch();
    accommodationDialog->clear();
    if (const std::optional<Stream> stream = person.getStream())
        accommodationDialog->setOutDate(stream->getEnd());
    // write and stay outlive the lambda, which may run again for another try from the open dialog;
    // a retry then goes through the same KeptWrite instead of a fresh one.
    KeptWrite<Accommodation> write(accommodationDialog, stayJournal());
    AccommodationEntry stay;
    if (!accommodationDialog->execWriting([this, &stay, &write] { return storeNewStay(stay, write); }))
        return;
    refresh();
    emit dataChanged();
}

// The person is stored with its registration first: a stay needs it (a refusal
// has been explained, and the dialog stays open). The stay and its journal entry
// are stored together under the dialog's key.
bool AccommodationWidget::storeNewStay(AccommodationEntry &stay, KeptWrite<Accommodation> &write)
{
    const LoginStateManager *login = LoginStateManager::instance();
    // Taken before anything is filled in, as this copy is what personStored() puts back after a
    // refusal.
    const Person registered = person;
    if (!person.getAdmin())
        person.setAdmin(login->getLoggedUser());
    if (!person.getOrganizationInfo())
        person.setOrganizationInfo(login->getOrganizationInfo());
    // A bill number is drawn only by a user who may store it with the person.
    if (billNum == 0 && AccessManager::instance()->canWrite(QStringLiteral("ph_person")) && !giveBillNumber())
        return false;
    if (!personStored(registered))
        return false;
    // Read only after the person's write went through. If the stay itself is then refused, the
    // person's registration is not undone, and another try keeps it.
    stay = accommodationDialog->getEntity();
    stay.setAdmin(login->getLoggedUser());
    stay.setPerson(person);
    return write.store(stay);
}

// A draw the server refused (its box has said why) leaves the person without
// a number, as before any draw.
bool AccommodationWidget::giveBillNumber()
{
    // There are three outcomes. A drawn number goes into person and the result is true; a refused
    // draw gives no number but still true, so the stay is stored without one; an untold draw gives
    // false and stops the stay. billNum is left alone here, so a retry can pass this way again and
    // gets the same number.
    const std::optional<int> number = drawnBill.number();
    if (number)
        person.setBillNumber(*number);
    return number || !drawnBill.untold();
}

void AccommodationWidget::editAccommodationEntry(const QModelIndex &index)
{
    accommodationDialog->fetch();
    if (!accommodationDialog->setupFromId(rowId(index))) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Запись о проживании не найдена"));
        refresh();
        return;
    }
    KeptWrite<Accommodation> write(accommodationDialog, stayJournal());
    // Kept outside the lambda because reloadIfChangedElsewhere() needs the last entry tried once
    // the dialog has closed; it is still a default entry if nothing was tried.
    AccommodationEntry stay;
    const bool stored = accommodationDialog->execWriting([this, &stay, &write] {
        stay = accommodationDialog->getEntity();
        return write.store(stay) || accommodationDialog->writeFailed(stay);
    });
    if (!stored) {
        reloadIfChangedElsewhere(stay);
        return;
    }
    refresh();
    emit dataChanged();
}

void AccommodationWidget::removeAccommodationEntry(const QModelIndexList &rows)
{
    // The button may be stale: a payment forbids deleting stays.
    if (!isStored() || paymentsModel->rowCount() > 0 || rows.isEmpty())
        return;
    if (!removeRows(rows, [](int id, const WriteKey &key) { return Accommodation::instance()->removeById(id, key); },
                    stayLocation(), QStringLiteral("Удалена запись о проживании: id = %1")))
        return;
    // With no stays left, the legal unit is dropped from the panel's person only and reaches the
    // card through mergeData() at the next write. The registering user stays, and a later first
    // stay takes the legal unit of the login again.
    if (accommodationModel->rowCount() == 0)
        person.setOrganizationInfo(std::nullopt);
}

// Registers the person with neither a stay nor a bill number. The buttons are updated before the
// write, so registering again is closed meanwhile; a refusal puts their states back through
// personStored().
void AccommodationWidget::registerWithoutAccommodation()
{
    const LoginStateManager *login = LoginStateManager::instance();
    const Person registered = person;
    person.setAdmin(login->getLoggedUser());
    person.setOrganizationInfo(login->getOrganizationInfo());
    updateAccommodationButtonStates();
    personStored(registered);
}

// The conditions are checked again in case the button is stale. The bill number stays with the
// person; only the registering user and the legal unit are taken off.
void AccommodationWidget::cancelAccomodation()
{
    if (!isStored() || !canCancelRegistration())
        return;
    const Person registered = person;
    person.setAdmin(std::nullopt);
    person.setOrganizationInfo(std::nullopt);
    updateAccommodationButtonStates();
    personStored(registered);
}

// A refused write puts back the registration the panel held before, so that no
// later write stores it unasked.
bool AccommodationWidget::personStored(const Person &before)
{
    if (requestWrite())
        return true;
    // This also takes a freshly drawn bill number out of person; drawnBill still holds it for the
    // next try.
    person = before;
    updateAccommodationButtonStates();
    return false;
}

void AccommodationWidget::addPayment()
{
    if (!paymentsOpen())
        return;
    paymentsDialog->clear();
    paymentsDialog->setupFromPersonId(person.getId());
    // Comes after setupFromPersonId(), whose clear() sets the sum to 0.00; true fills in what is
    // still owed.
    paymentsDialog->setLeft(left, true);
    KeptWrite<Payments> write(paymentsDialog, paymentJournal());
    Payment payment;
    const bool stored = paymentsDialog->execWriting([this, &payment, &write] {
        payment = paymentsDialog->getEntity();
        // The person and the cassir are set for a new payment only; editPayment() leaves those of
        // the loaded one.
        payment.setPerson(person);
        payment.setCassir(LoginStateManager::instance()->getLoggedUser());
        return write.store(payment);
    });
    if (stored)
        refresh();
}

void AccommodationWidget::editPayment(const QModelIndex &index)
{
    if (!paymentsOpen())
        return;
    if (!paymentsDialog->setupFromId(rowId(index))) {
        Messages::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Запись об оплате не найдена"));
        refresh();
        return;
    }
    // false keeps the stored sum in the field; left is only handed over for a later change of pay
    // type.
    paymentsDialog->setLeft(left, false);
    KeptWrite<Payments> write(paymentsDialog, paymentJournal());
    Payment payment;
    const bool stored = paymentsDialog->execWriting([this, &payment, &write] {
        payment = paymentsDialog->getEntity();
        return write.store(payment) || paymentsDialog->writeFailed(payment);
    });
    if (!stored) {
        reloadIfChangedElsewhere(payment);
        return;
    }
    refresh();
}

void AccommodationWidget::removePayment(const QModelIndexList &rows)
{
    if (!paymentsOpen() || rows.isEmpty())
        return;
    removeRows(rows, [](int id, const WriteKey &key) { return Payments::instance()->removeById(id, key); },
               paymentLocation(), QStringLiteral("Удалена запись об оплате: id = %1"));
}

void AccommodationWidget::printBill()
{
    // The provider lives as long as the panel, so the person is set anew before handle() runs.
    billProvider->setTarget(person.getId());
    billProvider->handle();
}

void AccommodationWidget::printRoomBill()
{
    billRoomProvider->setTarget(person.getId());
    billRoomProvider->handle();
}
