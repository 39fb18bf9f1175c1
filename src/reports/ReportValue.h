#pragma once

#include "core/Date.h"

#include <QString>

// A value of a report expression: what a variable holds, what a field reads, what an operator
// gives. Nothing (an unknown name, an empty field) is a value of its own, so that it prints as
// empty text and still counts as 0 in a sum.
class ReportValue
{
public:
    enum class Kind { Null, Text, Integer, Number, Date, Bool };

    ReportValue() = default;
    static ReportValue text(const QString &text);
    static ReportValue integer(qint64 value);
    static ReportValue number(double value);
    static ReportValue date(Date value);
    static ReportValue boolean(bool value);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isText() const { return m_kind == Kind::Text; }
    bool isNumeric() const { return m_kind == Kind::Integer || m_kind == Kind::Number; }

    // As printed: texts as they are, integers plainly, numbers in their shortest form with the
    // locale's decimal separator, dates "dd/mm/yyyy" (day zero too), nothing as empty text.
    QString toText() const;
    double toNumber() const; // texts are read as numbers, in the locale's form or in C's
    qint64 toInteger() const;
    bool toBool() const;
    Date toDate() const; // texts "dd/mm/yyyy" or "yyyy-mm-dd"; numbers as day counts

    bool operator==(const ReportValue &other) const;

private:
    Kind m_kind = Kind::Null;
    QString m_text;
    qint64 m_integer = 0;
    double m_number = 0;
};

// The shortest decimal form of a number with at most 15 significant digits, no exponent, no
// thousands separator, the locale's decimal separator: 12.5 gives "12,5", 0.1 + 0.2 gives "0,3".
QString shortestNumberText(double value);
