/*
 * Carries a program user between a table row or entity and the fields of the edit dialog, with a
 * separate mark for whether a stored user is edited. That mark decides if a password is required
 * and if the three numbers without a field are passed on. clear() drops the mark, so
 * setEditedUser() has to come after it.
 */
#include "editors/usersdialog.h"

#include "data/utils.h"
#include "framework/cells.h"
#include "ui_usersdialog.h"

namespace {
std::optional<int> numberIn(const QModelIndex &index, int column)
{
    return Utils::qVariantToOptional<int>(Cells::value(index, column));
}
}

UsersDialog::UsersDialog(QWidget *parent)
    : EntityDialog<User>(parent)
    , ui(std::make_unique<Ui_UsersDialog>())
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &UsersDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &UsersDialog::reject);
}

UsersDialog::~UsersDialog() = default;

// A password another user holds is the server's to refuse as the user is
// stored: asked here as well, it would count as a second guess.
bool UsersDialog::validate() const
{
    // An empty password passes only while editedId is set; the name is needed either way.
    return !ui->fioLineEdit->text().isEmpty() && (editedId || !ui->passwordLineEdit->text().isEmpty());
}

QString UsersDialog::getValidationError() const
{
    return QStringLiteral("Имя и пароль должны быть заполнены!");
}

void UsersDialog::fromIndex(const QModelIndex &index)
{
    ui->fioLineEdit->setText(Cells::text(index, User::Fio));
    // Emptied at every fill, so that nothing typed for another user remains.
    ui->passwordLineEdit->clear();
    ui->positionLineEdit->setText(Cells::text(index, User::Position));
    // No field shows these three; they are kept here for toEntity() to hand back unchanged.
    rv = numberIn(index, User::Rv);
    rv0 = numberIn(index, User::Rv0);
    tu = numberIn(index, User::Tu);
}

void UsersDialog::fromEntity(const User &user)
{
    ui->fioLineEdit->setText(user.getFio());
    ui->passwordLineEdit->clear();
    ui->positionLineEdit->setText(user.getPosition());
    rv = user.getRv();
    rv0 = user.getRv0();
    tu = user.getTu();
}

User UsersDialog::toEntity() const
{
    // A run for a new user may have been filled from an existing row, as when copying, so the
    // numbers read from there are left out.
    if (!editedId)
        return User(ui->fioLineEdit->text(), ui->passwordLineEdit->text(), ui->positionLineEdit->text(),
                    std::nullopt, std::nullopt, std::nullopt, -1);
    return User(ui->fioLineEdit->text(), ui->passwordLineEdit->text(), ui->positionLineEdit->text(), rv, rv0, tu,
                -1);
}

void UsersDialog::clear()
{
    ui->fioLineEdit->clear();
    ui->passwordLineEdit->clear();
    ui->positionLineEdit->clear();
    rv.reset();
    rv0.reset();
    tu.reset();
    setNewUser();
}

void UsersDialog::setEditedUser(int id)
{
    editedId = id;
}

void UsersDialog::setNewUser()
{
    editedId.reset();
}
