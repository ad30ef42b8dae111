#pragma once

#include <QDialog>

// The meta-object of the entity pickers, which are templates: it carries their
// signal and starts their modal loop.
class SelectorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SelectorDialog(QWidget *parent = nullptr);

    // Announces the run, then runs the modal loop.
    int exec() override;

signals:
    // The rows are loaded and sorted; the user has not acted yet.
    void opened();
};
