#pragma once

#include "data/session.h"

#include <QDialog>

#include <functional>

class VersionedRow;

// A dialog whose OK closes it only when the input is valid; otherwise the
// error is shown and everything typed stays in place. Run with a write, OK
// also closes it only once the write has stored the input: a write that fails
// (its box has said why) leaves the dialog open as it was, so that the same OK
// can be pressed again, after a commit nobody could tell about too when the
// write's key is kept for the run (its same OK stores once or finds it
// stored); a write without one closes it then, its input perhaps stored (its
// box says to check first).
class DialogWithValidation : public QDialog
{
    Q_OBJECT

public:
    explicit DialogWithValidation(QWidget *parent = nullptr);

    virtual bool validate() const = 0;
    virtual QString validationError() const = 0;

    // Runs the dialog, OK writing through `write`; true once it has stored. A
    // write that gives the input up (a row changed elsewhere, to be read anew)
    // rejects the dialog itself.
    using Write = std::function<bool()>;
    bool execWriting(const Write &write);
    // For a write that did not store the row: false, the dialog left open, or
    // rejected when another workstation changed the row meanwhile.
    bool writeFailed(const VersionedRow &row);

signals:
    // A write run by execWriting failed (its box has said why) and the dialog
    // closed without storing: what the write touched may not be as the window
    // that opened it shows it, and is to be read as the server holds it.
    void writeMissed();
    // Of those, a write whose COMMIT nobody could tell about (its box has said
    // so), whatever came of a later try of the run: the row may be stored, and
    // the window that opened the dialog reads its rows anew.
    void writeUntold();

public slots:
    void accept() override;

protected:
    // The error box of every validating dialog.
    void showError(const QString &text);
    // After a password's check: accepts when it passed, says the refusal when
    // the server refused the password, and stays for another try, saying
    // nothing more, when the server did not check it (its box has said why).
    void acceptChecked(Session::Check checked, const QString &refusal);

private:
    Write pendingWrite;
    // Whether a write of the run failed, and whether nobody could tell.
    bool missed = false;
    bool untold = false;
};
