#pragma once

#include "framework/textformatdelegate.h"

#include <QMap>

// Shows a small integer code by its name; a code without a name shows nothing.
class CodeNameDelegate : public TextFormatDelegate
{
public:
    CodeNameDelegate(const QMap<int, QString> &names, QObject *parent);

protected:
    std::optional<QString> textOf(const QVariant &value) const override;

private:
    QMap<int, QString> names;
};
