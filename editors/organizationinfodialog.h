/*
 * Declares the dialog for a legal unit, whose widgets sit behind a pointer so that users of the
 * header need not include the generated form class.
 */
#pragma once

#include "data/organizationinfo.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_OrganizationInfoDialog;

// The edit dialog of one of the institution's own legal units.
class OrganizationInfoDialog : public EntityDialog<OrganizationInfo>
{
public:
    explicit OrganizationInfoDialog(QWidget *parent = nullptr);
    ~OrganizationInfoDialog() override;

    bool validate() const override;
    QString getValidationError() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const OrganizationInfo &unit) override;
    // The result carries -1 in place of an id, as the form holds none.
    OrganizationInfo toEntity() const override;
    void clear() override;

private:
    std::unique_ptr<Ui_OrganizationInfoDialog> ui;
};
