#pragma once

// The persons list's debt marker, computed by person_view and only carried and
// painted by the program. Any other value is shown without a mark.
enum class PayMark {
    NoDebt = 1,
    DebtOnCheckoutDay = 2,
    ImportedPerson = 3,
    WithoutAccommodation = 4,
};
