#pragma once

#include "platform/printpreview.h"

#include <QObject>

class QPrinter;
class QTextDocument;

// The base of every printed document and report: each builds its document in
// handle() and shows it through preview(), which prints it on every paint
// request of the preview dialog.
class Report : public QObject
{
    Q_OBJECT

public:
    explicit Report(QObject *parent = nullptr);

    // Builds the document from the database and shows it; returns when the
    // preview is closed.
    virtual void handle() = 0;

    // Portrait, 10 mm on every side: the page of the one-record documents.
    static PrintPreview::Page documentPage();

protected slots:
    virtual void handleReportPaint(QPrinter *printer);

protected:
    // Lays the finished document out on the page and runs the preview on it.
    void preview(QTextDocument &document, const PrintPreview::Page &page = documentPage());

    // The document of the running preview; null outside one.
    QTextDocument *doc = nullptr;
};
