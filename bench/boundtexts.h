#pragma once

#include "measure.h"

// The generated data with every text the persons list and the card read at
// the bound the server holds it to (db/schema/86_texts.sql): each person's
// names, notes, address, phone and document, and the names of the users,
// regions, streams and rooms the list shows beside them, each filled up to its
// bound after what it held. Planted by the benchmark's superuser before a
// measure and taken back after it, so that the other measures meet the data as
// generated.
namespace Bench {

// The measure (or reading) run on the planted texts, under its name with the
// planting told.
Measure withBoundTexts(Measure measure);
Reading withBoundTexts(Reading reading);

} // namespace Bench
