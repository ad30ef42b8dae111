#pragma once

// How a period of a checkout formula charges. Stored as the texts "checkout",
// "hourly" and "half-day" (see CheckoutFormulaPeriod::typeToString).
enum CheckoutFormulaType {
    Checkout = 0, // the checkout hour: the start of the period is the time of check-out
    Hourly = 1,   // a window of the day charged by the hour
    HalfDay = 2   // a window of the day charged as half a day
};
