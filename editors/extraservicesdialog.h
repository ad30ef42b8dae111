#pragma once

#include "data/extraservice.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_ExtraServiceDialog;

// The edit dialog of an extra service, with its VAT switch.
class ExtraServicesDialog : public EntityDialog<ExtraService>
{
    Q_OBJECT

public:
    explicit ExtraServicesDialog(QWidget *parent = nullptr);
    ~ExtraServicesDialog() override;

    bool validate() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const ExtraService &service) override;
    ExtraService toEntity() const override;
    void clear() override;
    QString getValidationError() const override;

    bool hasNds() const;

public slots:
    // The VAT field and its label are open only while "Без НДС" is unchecked.
    void refreshNds();

private:
    void setParam(int code);
    void setExternalId(std::optional<int> externalId);
    void setNds(std::optional<double> nds);

    std::unique_ptr<Ui_ExtraServiceDialog> ui;
};
