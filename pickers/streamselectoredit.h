#pragma once

#include "data/stream.h"
#include "pickers/selectoredit.h"

// The stream field; its picker opens on the stream that starts nearest to now.
class StreamSelectorEdit : public SelectorEdit<Stream>
{
public:
    explicit StreamSelectorEdit(QWidget *parent = nullptr);

    // The name with the period, "Имя (01.09.2024 - 30.06.2025)".
    QString getResultString() const override;
    // Selects the row of the stream whose start day is nearest to now, of those
    // the picker loaded, when its search lets the row show; of equally near ones,
    // the lower id.
    void selectNearestStream();
};
