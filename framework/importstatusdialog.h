#pragma once

#include <QDialog>

#include <memory>

class QColor;

namespace Ui {
class ImportStatusDialog;
}

// Base of the imports: a log, a progress bar and a cancel button. exec() runs the
// subclass's import, which shows the dialog and lets events through as it works.
class ImportStatusDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImportStatusDialog(QWidget *parent = nullptr);
    ~ImportStatusDialog() override;

    // Accepted whatever the import did: its problems are in the log.
    int exec() override;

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

private:
    void appendLine(const QString &line, const QColor &colour);

    std::unique_ptr<Ui::ImportStatusDialog> ui;
};
