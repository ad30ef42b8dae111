#pragma once

#include <QColor>
#include <QDialog>
#include <QTimer>
#include <QVector>

#include <memory>
#include <optional>

namespace Ui {
class ImportStatusDialog;
}

// Base of the imports: a log, a progress bar and a cancel button. exec() runs the
// subclass's import, which shows the dialog and lets events through as it works.
// Log lines and progress reach the widgets when events are next let through (or,
// with a showing interval, that long after the first of them), or at
// showPending(): writing them one by one would cost an import of many lines more
// than its statements, and nobody sees them before the next paint anyway.
class ImportStatusDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportStatusDialog(QWidget *parent = nullptr);
    ~ImportStatusDialog() override;

    // Accepted whatever the import did: its problems are in the log.
    int exec() override;

    // How long after the first line or value given the widgets show them; 0, the
    // default, at the next pass of events. For an import that lets events through
    // after every line, so that "Отмена" is taken at once, but should not repaint
    // the log that often.
    void setShowingInterval(int milliseconds);

signals:
    void canceled();

public slots:
    void updateProgress(int value);
    void setMaximumProgress(int value);
    // Log lines are taken as plain text, whatever markup they hold.
    void addInfo(const QString &line);
    void addError(const QString &line);
    void addWarning(const QString &line);
    virtual void cancel();
    virtual void import() = 0;
    // Writes the lines and the progress given since the last call into the widgets.
    void showPending();

private:
    struct LogLine
    {
        QString text;
        QColor colour;
    };

    void appendLine(const QString &line, const QColor &colour);
    void scheduleShowing();

    std::unique_ptr<Ui::ImportStatusDialog> ui;
    QVector<LogLine> pendingLines;
    std::optional<int> pendingProgress;
    QTimer showing;
};
