#pragma once

#include "data/user.h"
#include "framework/repositorytablemodel.h"

#include <optional>

// The users (never the reserved user 0): all of them, or those bound (inverted:
// not bound) to one legal unit. Editable, it takes the three numbers in place.
class UsersTableModel : public RepositoryTableModel<User>
{
public:
    explicit UsersTableModel(QObject *parent = nullptr);

    void setOrgId(int id) { orgId = id; }
    void clearOrgId() { orgId.reset(); }
    void setInverted(bool value) { inverted = value; }
    void setEditable(bool value) { editable = value; }

    void select() override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stores the user with the new number at once; an empty value clears it,
    // a text that is no number stores 0. A failed store keeps the row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    // In place only with the write right on the users, checked at every call.
    bool canEditInPlace(const QModelIndex &index) const;

    std::optional<int> orgId;
    bool inverted = false;
    bool editable = false;
};
