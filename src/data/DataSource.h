#pragma once

#include <QObject>

class DataSet;

// What a window binds its grids and editors to: a name for one data set of the data module.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(DataSet *dataSet, QObject *parent = nullptr)
        : QObject(parent), m_dataSet(dataSet)
    {
    }
    DataSet *dataSet() const { return m_dataSet; }

private:
    DataSet *m_dataSet;
};
