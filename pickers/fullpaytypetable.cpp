/*
 * Reads the pay types and keeps, by pay type id, the text of each one's kind and the name of its
 * payer. select() rebuilds that map after each read, and data() answers from it, so painting a
 * cell runs no query for the payer. Raw values are read through the base class's data(), since the
 * override here returns the texts.
 */
#include "pickers/fullpaytypetable.h"

#include "data/paytype.h"
#include "data/safesqlquery.h"
#include "framework/modelselection.h"
#include "framework/sqlfetch.h"

namespace {
// Where a column of the pay types lies in the raw table's rows.
int stored(PayType::Column column)
{
    return PayType::columns().position(column);
}
}

FullPayTypeTable::FullPayTypeTable(QObject *parent)
    : QSqlRelationalTableModel(parent)
{
    ModelSelection::setTable(*this, QStringLiteral("pay_type"));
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
    const bool result = ModelSelection::run(*this, [this] { return QSqlRelationalTableModel::select(); });
    // Where the driver reports no result size, rowCount() counts only the rows fetched so far, and
    // the loop below has to reach them all.
    if (result)
        SqlFetch::all(*this);

    // One lookup per pay type: a missing payer, NULL included, finds no row.
    const int typeColumn = stored(PayType::Type);
    const int payerColumn = stored(PayType::Payer);
    const int idColumn = stored(PayType::Id);
    SafeSqlQuery payer;
    payer.prepare(QStringLiteral("select name from orgs where id = :id"));
    for (int row = 0; row < rowCount(); ++row) {
        entry_info info;
        info.typeText = typeText(QSqlRelationalTableModel::data(index(row, typeColumn)).toInt());
        payer.bindValue(QStringLiteral(":id"), QSqlRelationalTableModel::data(index(row, payerColumn)).toInt());
        // Without a match the name stays empty and the entry is still stored, so the cell is blank
        // and does not show the payer's id.
        if (payer.safeExec() && payer.next())
            info.payerName = payer.value(0).toString();
        infoById.insert(QSqlRelationalTableModel::data(index(row, idColumn)).toInt(), info);
    }
    return result;
}

QVariant FullPayTypeTable::data(const QModelIndex &index, int role) const
{
    // The base model holds nothing under the user role, so the number is taken from the display
    // role: kind 1 gives 1 under the user role and "Оплата" under the display role.
    const QVariant raw = QSqlRelationalTableModel::data(index, role == Qt::UserRole ? Qt::DisplayRole : role);
    const int column = index.column();
    const bool typeOrPayer = column == stored(PayType::Type) || column == stored(PayType::Payer);
    if (role == Qt::UserRole)
        return typeOrPayer ? QVariant(raw.toInt()) : QSqlRelationalTableModel::data(index, role);
    const int idColumn = stored(PayType::Id);
    if (role != Qt::DisplayRole || column == idColumn)
        return raw;
    const auto info = infoById.constFind(QSqlRelationalTableModel::data(index.siblingAtColumn(idColumn)).toInt());
    // A row whose id was not there at the last select() shows its raw values.
    if (info == infoById.cend())
        return raw;
    if (column == stored(PayType::Type))
        return info->typeText;
    if (column == stored(PayType::Payer))
        return info->payerName;
    if (column == stored(PayType::ContractCost))
        return raw.toString();
    return raw;
}
