#pragma once

#include "platform/printpreview.h"

#include <QStringList>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <vector>

// Takes every print preview while it lives: the preview's page and options and
// a copy of its document (laid out on the page), instead of the modal dialog.
// A document with a character that no font draws fails the running test.
class PreviewCapture
{
public:
    struct Shown
    {
        std::unique_ptr<QTextDocument> document;
        PrintPreview::Page page;
        bool twoThirdsOfScreen = false;
        qreal zoom = 0;
        bool paintsThroughItsOwner = false;
    };

    PreviewCapture();
    ~PreviewCapture();

    PreviewCapture(const PreviewCapture &) = delete;
    PreviewCapture &operator=(const PreviewCapture &) = delete;

    // Runs while the preview would be open, with the preview as it is.
    void setOnShow(std::function<void(const PrintPreview::Preview &)> onShow);

    int count() const;
    const Shown &shown(int index = 0) const;
    // The document of a preview as DocumentReader lines; empty when there was none.
    QStringList lines(int index = 0) const;

private:
    std::vector<Shown> m_shown;
    std::function<void(const PrintPreview::Preview &)> m_onShow;
};
