#pragma once

#include "data/stream.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_StreamsDialog;

// The edit dialog of a stream: name, period, programme and external id. The
// price of a paid programme is shown for reading only.
class StreamsDialog : public EntityDialog<Stream>
{
    Q_OBJECT

public:
    explicit StreamsDialog(QWidget *parent = nullptr);
    ~StreamsDialog() override;

    bool validate() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Stream &stream) override;
    Stream toEntity() const override;
    void clear() override;
    QString getValidationError() const override;

public slots:
    void updateCostLabel();

private:
    bool namedAndDated() const;
    bool hasProgram() const;

    std::unique_ptr<Ui_StreamsDialog> ui;
};
