#pragma once

#include "framework/dialogwithvalidation.h"

#include <QModelIndex>
#include <QString>

// The edit dialog of one entity type. A list window fills it from a row or
// empties it, loads its choice lists with fetch() and reads the entity back.
template<typename T>
class EntityDialog : public DialogWithValidation
{
public:
    using Entity = T;

    explicit EntityDialog(QWidget *parent = nullptr)
        : DialogWithValidation(parent)
    {
    }

    bool validate() const override { return true; }
    QString validationError() const override { return getValidationError(); }

    virtual void fromIndex(const QModelIndex &index) = 0;
    virtual void fromEntity(const T &entity) = 0;
    virtual T toEntity() const = 0;
    virtual void clear() = 0;
    virtual QString getValidationError() const { return QString(); }
    virtual void fetch() {}
};
