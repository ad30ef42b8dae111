#pragma once

#include "framework/cells.h"
#include "framework/entitydialog.h"

#include <QLineEdit>

// The edit dialog of a record that is nothing but a name. The concrete dialog
// builds its form and hands over the name field.
template<typename T>
class NamedEntityDialog : public EntityDialog<T>
{
public:
    bool validate() const override { return !nameEdit->text().isEmpty(); }
    QString getValidationError() const override { return QStringLiteral("Имя должно быть заполнено!"); }

    void fromIndex(const QModelIndex &index) override { nameEdit->setText(Cells::text(index, NameColumn)); }
    void fromEntity(const T &entity) override { nameEdit->setText(entity.getName()); }
    T toEntity() const override { return T(nameEdit->text(), -1); }
    void clear() override { nameEdit->clear(); }

protected:
    explicit NamedEntityDialog(QWidget *parent)
        : EntityDialog<T>(parent)
    {
    }

    void setNameEdit(QLineEdit *edit) { nameEdit = edit; }

private:
    static constexpr int NameColumn = 1;

    QLineEdit *nameEdit = nullptr; // a child of the form
};
