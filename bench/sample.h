#pragma once

#include <QDate>
#include <QList>
#include <QPageLayout>

#include <memory>

class QTextDocument;

namespace Bench {

// What the measures work on, read from the generated data once and shared by
// every measure, so that each reads the same persons.
struct Sample
{
    int unit = 0;
    QDate today;
    QList<int> persons; // persons with stays
    int formula = 0;    // the formula most stays use
    int rate = 0;       // the busiest rate

    static Sample &get();
    bool load();
    int person(int run) const { return persons.at(run % persons.size()); }
};

// Loads the sample; a measure's prepare step.
bool loadSample();

// Hands a report's document to the preview seam with a report's page (the
// orientation, 10 mm margins), as a report does; the seam takes it and shows nothing.
void toPreview(const std::unique_ptr<QTextDocument> &document, QPageLayout::Orientation orientation);

} // namespace Bench
