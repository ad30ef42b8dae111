#pragma once

#include "data/stream.h"
#include "framework/entitywidget.h"

// The list window of the streams.
class StreamsWidget : public EntityWidget<Stream>
{
public:
    explicit StreamsWidget(QWidget *parent = nullptr);
};
