#include "reports/Round2.h"

#include <QByteArray>
#include <cmath>

double round2(double value)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? 0.0 : value;
    // 15 significant digits in scientific form, independent of the C locale:
    // "-1.23456700000000e+03".
    const QByteArray text = QByteArray::number(std::fabs(value), 'e', 14);
    const int e = text.indexOf('e');
    const int exponent = text.mid(e + 1).toInt();
    QByteArray digits = text.left(e);
    digits.remove(1, 1); // the 15 digits without the point
    // The first `keep` digits reach the second decimal; the one after decides.
    const int keep = exponent + 3;
    if (keep >= digits.size())
        return std::copysign(text.toDouble(), value); // nothing beyond the second decimal
    if (keep < 0)
        return 0.0;
    qint64 hundredths = keep == 0 ? 0 : digits.left(keep).toLongLong();
    if (digits.at(keep) >= '5')
        ++hundredths;
    if (hundredths == 0)
        return 0.0; // never -0
    // An exact integer divided once: the double nearest to the decimal result.
    return std::copysign(double(hundredths) / 100.0, value);
}
