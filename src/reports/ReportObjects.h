#pragma once

#include "data/MemoryTable.h"
#include "reports/CodingDataSets.h"
#include "reports/ReportDataSet.h"
#include "reports/ReportObject.h"
#include "reports/ReportVariables.h"
#include "reports/RtfExport.h"

#include <QObject>

class TDm;

// The report objects every document of the data module goes through: one variable set shared by
// all; the data sets by the names the templates use; the report objects; the RTF export.
//
//   frdb0  the statements of the open fiscal year (fr0's main data set)
//   frdbB  the vouchers of the current statement      frdbC  its reimbursements
//   frdbQ  its vouchers paid after its registration (the data module's qPayAfter)
//   frdb1  whatever table the document points it at (the items, the vouchers)
//   frdbCapitoli, frdbCapBuoni, frdbRiepilogo  the groups by chapter and commitment of the
//          grouped printouts, the vouchers of the current group, the year's groups (coding)
//   frdbMesi    the months of the judicial account (accountMonths)
//   frdbElenco  the year's statements with their discharge acts (statementList)
//
// fr1 offers ROUND2 to its templates. The objects read the data module's tables for as long as
// they live, so they must go before it.
class ReportObjects : public QObject
{
    Q_OBJECT
public:
    // applicationDir: the program's folder with its trailing separator, where the templates are.
    ReportObjects(TDm &dm, const QString &applicationDir, QObject *parent = nullptr);
    ~ReportObjects() override;

    QString applicationDir() const { return m_applicationDir; }
    ReportDataSet *dataSet(const QString &name);

    // ROUND2(x): x rounded to two decimals, halves away from zero (round2()).
    ReportValue fr1UserFunction(const QString &name, const QList<ReportValue> &args);

    ReportVariables variables;

    ReportDataSet frdb0;
    ReportDataSet frdb1;
    ReportDataSet frdbB;
    ReportDataSet frdbC;
    ReportDataSet frdbQ;

    CodingDataSets coding;
    ReportDataSet frdbCapitoli;
    ReportDataSet frdbCapBuoni;
    ReportDataSet frdbRiepilogo;

    // Filled by the documents that print them, from figures computed at that moment.
    MemoryTable accountMonths;
    MemoryTable statementList;
    ReportDataSet frdbMesi;
    ReportDataSet frdbElenco;

    ReportObject fr0;
    ReportObject fr1;
    ReportObject fr2;
    ReportObject frMio;

    RtfExport frRTFExport1;

private:
    QString m_applicationDir;
};
