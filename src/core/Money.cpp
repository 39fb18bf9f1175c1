/*
 * Formats an amount with two decimals and grouped thousands in the default locale, never showing a
 * negative zero.
 */
#include "core/Money.h"

#include <QLocale>

QString formatMoney(double amount)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString text = locale.toString(amount, 'f', 2);
    // -0.004 must not show as "-0,00".
    const QString zero = locale.toString(0.0, 'f', 2);
    // Both an ASCII minus and the locale's own negative sign are checked.
    if (text == QLatin1Char('-') + zero || text == locale.negativeSign() + zero)
        return zero;
    return text;
}
