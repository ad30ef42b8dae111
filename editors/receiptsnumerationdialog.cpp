/*
 * Shows the number the next receipt gets and stores a changed one by compare and set: the counter
 * is written only while it still holds the number last shown. exec() reads that number before the
 * dialog opens, and accept() compares against it. When the counter turns out to have moved,
 * accept() reads it again and decides whether the new value is the number typed, an earlier try of
 * this dialog whose answer was lost, or someone else's change.
 */
#include "editors/receiptsnumerationdialog.h"

#include "data/commitoutcome.h"
#include "data/writecontent.h"
#include "finance/receipts.h"
#include "framework/keptwrite.h"
#include "login/accessmanager.h"
#include "platform/messages.h"
#include "ui_receiptsnumerationdialog.h"

#include <QIntValidator>

#include <utility>

namespace {
const QString node = QStringLiteral("numeration");

WriteContent numbering(int number)
{
    WriteContent content(QStringLiteral("receipt_num"));
    content.field(QStringLiteral("Номер следующей квитанции"), number);
    return content;
}
}

ReceiptsNumerationDialog::ReceiptsNumerationDialog(QWidget *parent)
    : DialogWithValidation(parent)
    , ui(std::make_unique<Ui_ReceiptsNumerationDialog>())
{
    ui->setupUi(this);
    // The validator filters what is typed; validationError() checks the range again as OK is
    // pressed.
    ui->numberLineEdit->setValidator(new QIntValidator(1, Receipts::lastNumberingStart, ui->numberLineEdit));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ReceiptsNumerationDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ReceiptsNumerationDialog::reject);
}

ReceiptsNumerationDialog::~ReceiptsNumerationDialog() = default;

bool ReceiptsNumerationDialog::validate() const
{
    return validationError().isEmpty();
}

QString ReceiptsNumerationDialog::validationError() const
{
    if (ui->numberLineEdit->text().isEmpty())
        return QStringLiteral("Номер должен быть заполнен!");
    bool number = false;
    // Read as 64 bits, so that a number too long for an int still gets the message about the upper
    // limit. Text that is no number at all gets that message too.
    const qint64 typed = ui->numberLineEdit->text().toLongLong(&number);
    if (number && typed < 1)
        return QStringLiteral("Номер должен быть больше нуля!");
    if (!number || typed > Receipts::lastNumberingStart)
        return QStringLiteral("Номер должен быть не больше %1!").arg(Receipts::lastNumberingStart);
    return QString();
}

// A number that could not be read is never shown (nor offered to store over):
// its box has said why, and the dialog does not open.
int ReceiptsNumerationDialog::exec()
{
    if (!showCurrentNumber())
        return QDialog::Rejected;
    // Without the write right the number can be read but not changed, and OK then just closes the
    // dialog.
    ui->numberLineEdit->setEnabled(AccessManager::instance()->canWrite(node));
    return DialogWithValidation::exec();
}

bool ReceiptsNumerationDialog::showCurrentNumber()
{
    const std::optional<int> current = Receipts::instance()->getAvailableNumber();
    if (!current)
        return false;
    shown = *current;
    ui->numberLineEdit->setText(QString::number(shown));
    return true;
}

// Stores only a changed number, only with the right, and only while the counter
// still holds what the user saw; otherwise the dialog stays open.
void ReceiptsNumerationDialog::accept()
{
    if (!validate()) {
        showError(validationError());
        return;
    }
    // Taken before the store, because showCurrentNumber() replaces the text of the field.
    const int number = ui->numberLineEdit->text().toInt();
    if (number != shown && AccessManager::instance()->canWrite(node)) {
        // The two counts are compared after a failure: if their sum grew, the answer was lost and
        // the number may have been stored all the same.
        const int untoldBefore = CommitOutcome::unknownSoFar() + CommitOutcome::unknownKeptSoFar();
        const Receipts::NumberingStore outcome = Receipts::instance()->setAvailableNumber(number, shown);
        // Taken out before the switch, so that the nested accept() below cannot match the same try
        // twice.
        const std::optional<int> lostTry = std::exchange(untoldTry, std::nullopt);
        switch (outcome) {
        case Receipts::NumberingStore::Stored:
            break;
        case Receipts::NumberingStore::ChangedMeanwhile:
            if (!showCurrentNumber()) {
                reject();
                return;
            }
            // The counter holds the number typed: a try whose answer was lost stored it.
            if (shown == number)
                break;
            // It holds this dialog's earlier try, whose answer was lost: not another's change.
            if (lostTry && shown == *lostTry) {
                // Say 100 was shown, 150 was tried and its answer lost, and 160 is typed now. The
                // store expecting 100 is refused, the counter reads 150, and the user is asked.
                // Yes runs accept() again with 160 against 150; no closes the dialog and leaves
                // 150.
                if (!storeOverOwnTry(number))
                    break;
                ui->numberLineEdit->setText(QString::number(number));
                accept();
                return;
            }
            Messages::warning(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Номер квитанции изменился, пока окно было открыто. "
                                             "Сейчас он %1; проверьте номер и нажмите OK ещё раз.")
                                  .arg(shown),
                              QMessageBox::Ok);
            return;
        case Receipts::NumberingStore::Failed:
            if (CommitOutcome::unknownSoFar() + CommitOutcome::unknownKeptSoFar() != untoldBefore)
                untoldTry = number;
            return;
        }
    }
    QDialog::accept();
}

bool ReceiptsNumerationDialog::storeOverOwnTry(int typed)
{
    return KeptKey::storeOver(this, numbering(shown), numbering(typed));
}
