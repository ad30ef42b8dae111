/*
 * Installs itself as the runner of print previews and turns each one into a stored record with a
 * cloned document. The glyph check comes first, then the record is stored, then the test's
 * callback runs. Tests read the records by index afterwards.
 */
#include "previewcapture.h"

#include "documentreader.h"
#include "glyphcheck.h"

#include <QtTest>

PreviewCapture::PreviewCapture()
{
    PrintPreview::setRunner([this](const PrintPreview::Preview &preview) {
        Shown shown;
        shown.document.reset(preview.document.clone());
        shown.document->setPageSize(preview.document.pageSize());
        shown.page = preview.page;
        shown.twoThirdsOfScreen = preview.twoThirdsOfScreen;
        shown.zoom = preview.zoom;
        shown.paintsThroughItsOwner = preview.paintContext && preview.paint;
        // Every document shown must print every one of its characters.
        const QString missing = GlyphCheck::missing(*shown.document);
        // A failure is only recorded here and does not leave the lambda: the preview is still
        // stored and the callback still runs.
        QTest::qVerify(missing.isEmpty(), "GlyphCheck::missing(document).isEmpty()",
                       qPrintable(QStringLiteral("no glyph for \"%1\"").arg(missing)), __FILE__, __LINE__);
        // Stored before the callback, which therefore finds this preview already in count().
        m_shown.push_back(std::move(shown));
        if (m_onShow)
            m_onShow(preview);
    });
}

PreviewCapture::~PreviewCapture()
{
    // The runner holds this object's address, so it must not outlive it.
    PrintPreview::setRunner(nullptr);
}

void PreviewCapture::setOnShow(std::function<void(const PrintPreview::Preview &)> onShow)
{
    m_onShow = std::move(onShow);
}

int PreviewCapture::count() const
{
    return int(m_shown.size());
}

const PreviewCapture::Shown &PreviewCapture::shown(int index) const
{
    return m_shown.at(size_t(index));
}

QStringList PreviewCapture::lines(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return DocumentReader::lines(*m_shown.at(size_t(index)).document);
}
