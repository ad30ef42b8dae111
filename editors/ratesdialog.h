#pragma once

#include "data/rate.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_RatesDialog;

// The edit dialog of a rate, with its checkout formula chosen from all formulas.
class RatesDialog : public EntityDialog<Rate>
{
public:
    explicit RatesDialog(QWidget *parent = nullptr);
    ~RatesDialog() override;

    bool validate() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Rate &rate) override;
    Rate toEntity() const override;
    void clear() override;
    QString getValidationError() const override;
    void fetch() override;

private:
    std::unique_ptr<Ui_RatesDialog> ui;
};
