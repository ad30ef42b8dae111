#pragma once

#include "data/curriculums.h"
#include "framework/importstatusdialog.h"

// Brings the programme list of the outside system, a ";"-separated file, into
// the programmes in one transaction: a programme known by its external id gets
// the line's name and volume, an unknown one is created. One dialog per run.
class CurriculumsImportDialog : public ImportStatusDialog
{
    Q_OBJECT

public:
    explicit CurriculumsImportDialog(QWidget *parent = nullptr);

    void cancel() override;
    void import() override;

private:
    // Stores the lines after the header; false when the run cannot go on.
    bool importLines(const QStringList &lines, Curriculums::ImportQueries &queries);
    // One line under its own savepoint; false when even undoing it failed.
    bool importLine(const QString &line, int &stored, Curriculums::ImportQueries &queries);
    // A savepoint statement; keeps the driver's text when it fails.
    bool execute(const QString &statement);
    void reportFailure(const QString &reason);

    bool cancelled = false;
    QString failure;
};
