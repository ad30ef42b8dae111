/*
 * Runs a dialog whose OK first validates the input and then, under execWriting(), calls the write
 * given for that run. accept() notes failed and untold writes in two flags, and execWriting()
 * turns them into signals once the dialog has closed without storing.
 */
#include "framework/dialogwithvalidation.h"

#include "data/commitoutcome.h"
#include "data/versionedrow.h"
#include "platform/messages.h"

#include <utility>

DialogWithValidation::DialogWithValidation(QWidget *parent)
    : QDialog(parent)
{
}

bool DialogWithValidation::execWriting(const Write &write)
{
    // The run's state is swapped in and put back after exec(), so a nested run leaves the outer
    // one intact and a later plain exec() finds no write.
    Write outer = std::exchange(pendingWrite, write);
    const bool outerMissed = std::exchange(missed, false);
    const bool outerUntold = std::exchange(untold, false);
    const bool stored = exec() == QDialog::Accepted;
    pendingWrite = std::move(outer);
    const bool wasMissed = std::exchange(missed, outerMissed);
    const bool wasUntold = std::exchange(untold, outerUntold);
    // Emitted after the state is restored, so a slot may run the dialog again. A failed try
    // followed by a stored one emits nothing.
    if (!stored && wasMissed)
        emit writeMissed();
    if (!stored && wasUntold)
        emit writeUntold();
    return stored;
}

bool DialogWithValidation::writeFailed(const VersionedRow &row)
{
    if (row.isChangedElsewhere())
        reject();
    // The constant false lets a write return this call as its own result.
    return false;
}

void DialogWithValidation::accept()
{
    if (!validate()) {
        showError(validationError());
        return;
    }
    if (pendingWrite) {
        // Comparing the counts around the write tells whether this very write ended unknown: 2
        // before and 3 after means it did.
        const int untoldBefore = CommitOutcome::unknownSoFar();
        const int keptBefore = CommitOutcome::unknownKeptSoFar();
        if (!pendingWrite()) {
            missed = true;
            // A write whose key the window keeps stays open for its same OK;
            // input that may be stored otherwise is not offered to be stored again.
            untold = untold || CommitOutcome::unknownKeptSoFar() != keptBefore;
            if (CommitOutcome::unknownSoFar() != untoldBefore) {
                untold = true;
                reject();
            }
            return;
        }
    }
    QDialog::accept();
}

void DialogWithValidation::showError(const QString &text)
{
    Messages::critical(this, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
}

void DialogWithValidation::acceptChecked(Session::Check checked, const QString &refusal)
{
    switch (checked) {
    case Session::Check::Passed:
        // The qualified call skips a subclass's override of accept(), which may be what started
        // the check.
        DialogWithValidation::accept();
        break;
    case Session::Check::Refused:
        showError(refusal);
        break;
    case Session::Check::Unchecked:
        break;
    }
}
