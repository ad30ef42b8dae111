#pragma once

#include <QDateTime>
#include <QDialog>

#include <memory>

class Ui_PropertyReceiveDialog;

// Whether and when a rented item came back; the panel stores the answer.
class PropertyReceiveDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PropertyReceiveDialog(QWidget *parent = nullptr);
    ~PropertyReceiveDialog() override;

    // False, with the fields left as they were, when the receipt row is gone.
    bool setTarget(int receiptId);
    QDateTime getDateTime() const;
    bool isReceived() const;

private:
    std::unique_ptr<Ui_PropertyReceiveDialog> ui;
};
