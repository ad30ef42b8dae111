#pragma once

#include "data/extraservice.h"
#include "data/extraservices.h"
#include "framework/repositorytablemodel.h"

// The extra services of one import mode, optionally only those valid now.
class ExtraServicesTableModel : public RepositoryTableModel<ExtraService>
{
public:
    // The data layer's modes, so that a mode passes to the repository as it is.
    using ImportedMode = ExtraServices::ImportedMode;
    static constexpr ImportedMode NotImported = ExtraServices::NotImported;
    static constexpr ImportedMode Imported = ExtraServices::Imported;
    static constexpr ImportedMode AllServices = ExtraServices::AllServices;

    explicit ExtraServicesTableModel(QObject *parent = nullptr);

    bool getActualOnly() const { return actualOnly; }
    void setActualOnly(bool value) { actualOnly = value; }
    ImportedMode getImportedMode() const { return mode; }
    void setImportedMode(ImportedMode value) { mode = value; }

    void select() override;

private:
    bool actualOnly = false;
    ImportedMode mode = AllServices;
};
