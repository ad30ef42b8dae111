#include "pickers/fullpaytypetable.h"

#include "data/safesqlquery.h"
#include "framework/sqlfetch.h"

namespace {
enum Column { Id = 0, Type = 2, Payer = 3, ContractCost = 6 };
}

FullPayTypeTable::FullPayTypeTable(QObject *parent)
    : QSqlRelationalTableModel(parent)
{
    setTable(QStringLiteral("pay_type"));
}

QString FullPayTypeTable::typeText(int type)
{
    switch (type) {
    case 0: return QStringLiteral("Ожидает оплаты");
    case 1: return QStringLiteral("Оплата");
    case -1: return QStringLiteral("Возврат");
    default: return QString();
    }
}

bool FullPayTypeTable::select()
{
    infoById.clear();
    const bool result = QSqlRelationalTableModel::select();
    if (result)
        SqlFetch::all(*this);

    // One lookup per pay type: a missing payer, NULL included, finds no row.
    SafeSqlQuery payer;
    payer.prepare(QStringLiteral("select name from orgs where id = :id"));
    for (int row = 0; row < rowCount(); ++row) {
        entry_info info;
        info.typeText = typeText(QSqlRelationalTableModel::data(index(row, Type)).toInt());
        payer.bindValue(QStringLiteral(":id"), QSqlRelationalTableModel::data(index(row, Payer)).toInt());
        if (payer.safeExec() && payer.next())
            info.payerName = payer.value(0).toString();
        infoById.insert(QSqlRelationalTableModel::data(index(row, Id)).toInt(), info);
    }
    return result;
}

QVariant FullPayTypeTable::data(const QModelIndex &index, int role) const
{
    const QVariant raw = QSqlRelationalTableModel::data(index, role == Qt::UserRole ? Qt::DisplayRole : role);
    const int column = index.column();
    if (role == Qt::UserRole)
        return column == Type || column == Payer ? QVariant(raw.toInt()) : QSqlRelationalTableModel::data(index, role);
    if (role != Qt::DisplayRole || column == Id)
        return raw;
    const auto info = infoById.constFind(QSqlRelationalTableModel::data(index.siblingAtColumn(Id)).toInt());
    if (info == infoById.cend())
        return raw;
    switch (column) {
    case Type: return info->typeText;
    case Payer: return info->payerName;
    case ContractCost: return raw.toString();
    default: return raw;
    }
}
