#pragma once

#include "data/organization.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_OrganizationsDialog;

// The edit dialog of a payer organisation. It has no fields for the full name
// and address, so it carries them over from the record it was filled from.
class OrganizationsDialog : public EntityDialog<Organization>
{
public:
    explicit OrganizationsDialog(QWidget *parent = nullptr);
    ~OrganizationsDialog() override;

    bool validate() const override;
    QString getValidationError() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Organization &organization) override;
    Organization toEntity() const override;
    void clear() override;

private:
    // A region that names no stored one (id below 0) is no pick.
    bool hasRegion() const;

    std::unique_ptr<Ui_OrganizationsDialog> ui;
    QString fullName;
    QString addr;
};
