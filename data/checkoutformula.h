#pragma once

#include "data/columntable.h"
#include "data/object.h"
#include "data/versionedrow.h"

// A named rule by which the server prices a stay near its check-in and
// check-out times; its periods are CheckoutFormulaPeriod rows.
class CheckoutFormula : public Object, public VersionedRow
{
public:
    enum Column { Id, Name, Comment, ColumnCount };
    static const ColumnTable &columns();

    CheckoutFormula();
    explicit CheckoutFormula(int id);
    CheckoutFormula(const QString &name, const QString &comment, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QString getComment() const { return comment; }
    void setComment(const QString &value) { comment = value; }

private:
    int id = -1;
    QString name;
    QString comment;
};
