/*
 * Keys are kept in capitals so that lookups ignore case, while m_order keeps each name once, as
 * first written.
 */
#include "reports/ReportVariables.h"

void ReportVariables::clear()
{
    m_values.clear();
    m_order.clear();
}

void ReportVariables::set(const QString &name, const ReportValue &value)
{
    const QString key = name.toUpper();
    if (!m_values.contains(key))
        m_order << name;
    m_values.insert(key, value);
}

ReportValue ReportVariables::value(const QString &name) const
{
    return m_values.value(name.toUpper());
}
