#pragma once

#include "reports/ReportValue.h"

#include <QHash>
#include <QStringList>

// The one set of named values every document reads: each document sets the names its template
// prints. A value stays until it is set again or the set is cleared. Names ignore letter case,
// as they do in the templates.
class ReportVariables
{
public:
    void clear();
    void setText(const QString &name, const QString &value) { set(name, ReportValue::text(value)); }
    void setInteger(const QString &name, qint64 value) { set(name, ReportValue::integer(value)); }
    void setNumber(const QString &name, double value) { set(name, ReportValue::number(value)); }
    void setDate(const QString &name, Date value) { set(name, ReportValue::date(value)); }
    void set(const QString &name, const ReportValue &value);

    bool contains(const QString &name) const { return m_values.contains(name.toUpper()); }
    ReportValue value(const QString &name) const; // nothing when not set
    // For whoever reads the set back (the tests of each document's data): in the order first set.
    QStringList names() const { return m_order; }

private:
    QHash<QString, ReportValue> m_values; // by name in capitals
    QStringList m_order;
};
