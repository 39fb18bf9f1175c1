/*
 * acquire() runs the before-use hook only when a data set is bound, then returns that data set or
 * null.
 */
#include "reports/ReportDataSet.h"

#include "data/DataSet.h"

ReportDataSet::ReportDataSet(const QString &name, DataSet *dataSet)
    : m_name(name), m_dataSet(dataSet)
{
}

DataSet *ReportDataSet::acquire()
{
    if (m_dataSet && m_beforeUse)
        m_beforeUse(*m_dataSet);
    return m_dataSet;
}
