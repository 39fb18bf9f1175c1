#pragma once

#include "data/DataSet.h"

#include <QPointer>
#include <QString>
#include <functional>

// A data set as the templates name it ("frdbB"): a name bound to one of the data module's
// tables or queries. The binding can change between documents (frdb1 is pointed at the items or
// at the vouchers); a name bound to nothing gives bands without rows.
class ReportDataSet
{
public:
    explicit ReportDataSet(const QString &name, DataSet *dataSet = nullptr);

    QString name() const { return m_name; }
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    // Runs before a document reads the data set: a query is opened there, so it follows its
    // master from then on.
    void setBeforeUse(std::function<void(DataSet &)> beforeUse)
    {
        m_beforeUse = std::move(beforeUse);
    }
    DataSet *acquire();

private:
    QString m_name;
    QPointer<DataSet> m_dataSet;
    std::function<void(DataSet &)> m_beforeUse;
};
