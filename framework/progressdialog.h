#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ProgressDialog;
}

// One progress bar, shown while a download runs.
class ProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

public slots:
    void setProgress(int value, int maximum);

private:
    std::unique_ptr<Ui::ProgressDialog> ui;
};
