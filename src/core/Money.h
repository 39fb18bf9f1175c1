#pragma once

#include <QString>

// Amounts in euro are doubles summed with all their decimals; only their display is rounded.
// ",0.00": grouped thousands and two decimals, with the separators of the user's locale
// (QLocale's default), e.g. "1.234,50" on an Italian system.
QString formatMoney(double amount);
