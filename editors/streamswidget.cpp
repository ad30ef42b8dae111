/*
 * Sets up the stream list window over the Streams repository, with StreamsDialog as its editor.
 */
#include "editors/streamswidget.h"

#include "data/streams.h"
#include "editors/streamsdialog.h"

StreamsWidget::StreamsWidget(QWidget *parent)
    : EntityWidget<Stream>(parent, Streams::instance(), new StreamsDialog)
{
    setWindowTitle(QStringLiteral("Потоки"));
    setPermissionNode(QStringLiteral("streams"));
}
