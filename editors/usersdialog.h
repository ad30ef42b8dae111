#pragma once

#include "data/user.h"
#include "framework/entitydialog.h"

#include <memory>
#include <optional>

class Ui_UsersDialog;

// The edit dialog of a program user. The password is typed hidden and never
// filled in: empty on an edit keeps the stored one. Whether a run edits a
// stored user or makes a new one is told by the window, since both fill the
// dialog from a row alike.
class UsersDialog : public EntityDialog<User>
{
public:
    explicit UsersDialog(QWidget *parent = nullptr);
    ~UsersDialog() override;

    bool validate() const override;
    QString getValidationError() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const User &user) override;
    User toEntity() const override;
    void clear() override;

    // The stored user this run edits: the password may stay empty, and the
    // user keeps the three numbers the dialog was filled with.
    void setEditedUser(int id);
    // This run makes a new user: a password is needed and the numbers start empty.
    void setNewUser();

private:
    std::unique_ptr<Ui_UsersDialog> ui;
    std::optional<int> editedId;
    std::optional<int> rv;
    std::optional<int> rv0;
    std::optional<int> tu;
};
