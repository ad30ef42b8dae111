#pragma once

#include <QMap>
#include <QSqlRelationalTableModel>

// The pay types with their kind and payer organisation as text; the raw kind
// and payer id stay under the user role.
class FullPayTypeTable : public QSqlRelationalTableModel
{
    Q_OBJECT

public:
    struct entry_info
    {
        QString typeText;
        QString payerName;
    };

    explicit FullPayTypeTable(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool select() override;

    // The kind of a pay type as the office names it; empty for an unknown kind.
    static QString typeText(int type);

private:
    QMap<int, entry_info> infoById;
};
