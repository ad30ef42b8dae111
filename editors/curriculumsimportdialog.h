#pragma once

#include "data/curriculums.h"
#include "data/ownconnection.h"
#include "framework/importstatusdialog.h"

#include <QSqlError>

#include <optional>

class CurriculumsFileLines;
class QFile;
class WriteKey;

// Brings the programme list of the outside system, a ";"-separated file, into
// the programmes in one transaction: a programme known by its external id gets
// the line's name and volume, an unknown one is created. A line the server
// refuses is undone under its own savepoint and logged; the others are stored
// together at the end, or none of them when the run is cancelled or the commit
// fails. A line another workstation's open import of the same programme holds
// waits for it, visibly, until it ends or the run is cancelled. The transaction
// is on a connection of the run's own: what other windows store meanwhile is
// never part of it. One dialog per run.
class CurriculumsImportDialog : public ImportStatusDialog
{
    Q_OBJECT

public:
    explicit CurriculumsImportDialog(QWidget *parent = nullptr);

    void cancel() override;
    void import() override;
    // Escape and the window's close button: while the run goes on, they cancel
    // it, and the window stays until the run has ended and said so.
    void reject() override;

    // The largest file the import reads: far above any programme list, and small
    // enough that its bytes and each of its lines fit in memory as one piece.
    static constexpr qint64 largestFile = qint64(1) << 29;

private:
    // The lines after the header read and stored so far.
    struct Counts
    {
        int read = 0;
        int stored = 0;
    };

    // How the run's transaction ended.
    enum class Outcome { Stored, Cancelled, Failed, Unknown };

    // Every byte of the file, or false after the box that says why not.
    static bool readWhole(QFile &file, QByteArray &bytes);
    // The box that refuses the file before anything is imported; the sentence says why.
    static void refuseFile(const QString &sentence);
    // Runs the lines in one transaction on the run's connection and ends it.
    // Imports the lines in one transaction, under a key of the run's own whose
    // digest names the file (`file`, its SHA-256).
    Outcome importAll(CurriculumsFileLines &lines, const QByteArray &file, Counts &counts);
    // Commits the run's transaction and says how it ended.
    Outcome commitRun(const WriteKey &key);
    // Stores the lines after the header; false when the run cannot go on.
    bool importLines(CurriculumsFileLines &lines, Curriculums::ImportQueries &queries, Counts &counts);
    // One line under its own savepoint; false when even undoing it failed.
    bool importLine(const QString &line, Curriculums::ImportQueries &queries, Counts &counts);
    // Undoes a line that gave up waiting for another workstation's import, so that
    // it can run again, says so on the first turn and lets "Отмена" through; false
    // when undoing it failed.
    bool waitForOtherImport(bool first);
    // A savepoint statement; keeps the driver's text when it fails.
    bool execute(const QString &statement);
    void reportEnd(Outcome outcome, const Counts &counts);

    bool cancelled = false;
    QString failure;
    // Why nobody can tell whether an Unknown run is stored (CommitOutcome::reportUnknown).
    QSqlError untold;
    // Open while the run goes on.
    std::optional<OwnConnection> connection;
};
