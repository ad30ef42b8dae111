#pragma once

#include "data/curriculum.h"
#include "framework/repositorytablemodel.h"

// The programmes, all of them or only the paid or the not archived ones.
class CurriculumsTableModel : public RepositoryTableModel<Curriculum>
{
public:
    explicit CurriculumsTableModel(QObject *parent = nullptr);

    bool getPaidOnly() const { return paidOnly; }
    void setPaidOnly(bool value) { paidOnly = value; }
    bool getActualOnly() const { return actualOnly; }
    void setActualOnly(bool value) { actualOnly = value; }

    void select() override;

private:
    bool paidOnly = false;
    bool actualOnly = false;
};
