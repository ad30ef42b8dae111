#pragma once

#include "data/property.h"
#include "framework/repositorytablemodel.h"

#include <optional>

// Property items: all of them, or those bound or not bound to one service.
class PropertyTableModel : public RepositoryTableModel<Property>
{
public:
    explicit PropertyTableModel(QObject *parent = nullptr);

    void setService(int serviceId) { service = serviceId; }
    void resetService() { service.reset(); }
    void setInverted(bool value) { inverted = value; }
    bool getActualOnly() const { return actualOnly; }
    void setActualOnly(bool value) { actualOnly = value; }

    // For a service, actual-only leaves the archived items out, bound or not.
    void select() override;

private:
    std::optional<int> service;
    bool inverted = false;
    bool actualOnly = true;
};
