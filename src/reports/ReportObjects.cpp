/*
 * Builds the shared reporting objects and wires them together. Each named binding points at one of
 * four kinds of source: a data-module table, the data-module query qPayAfter, a coding data set,
 * or one of two in-memory tables whose columns are defined here. frdb1 alone starts unbound. The
 * same ten bindings are registered on each of the four report objects, and fr0 alone gets a main
 * data set. fr1 alone gets ROUND2, which delegates to fr1UserFunction. dataSet() searches only
 * those ten bindings, and it ignores case.
 */
#include "reports/ReportObjects.h"

#include "data/TDm.h"
#include "reports/Round2.h"

ReportObjects::ReportObjects(TDm &dm, const QString &applicationDir, QObject *parent)
    : QObject(parent),
      frdb0(QStringLiteral("frdb0"), &dm.ttRendiconto),
      frdb1(QStringLiteral("frdb1")),
      frdbB(QStringLiteral("frdbB"), &dm.ttBuoni),
      frdbC(QStringLiteral("frdbC"), &dm.ttRimborsi),
      frdbQ(QStringLiteral("frdbQ"), &dm.qPayAfter),
      frdbCapitoli(QStringLiteral("frdbCapitoli"), &coding.groups),
      frdbCapBuoni(QStringLiteral("frdbCapBuoni"), &coding.vouchers),
      frdbRiepilogo(QStringLiteral("frdbRiepilogo"), &coding.summary),
      frdbMesi(QStringLiteral("frdbMesi"), &accountMonths),
      frdbElenco(QStringLiteral("frdbElenco"), &statementList),
      fr0(variables, applicationDir),
      fr1(variables, applicationDir),
      fr2(variables, applicationDir),
      frMio(variables, applicationDir),
      m_applicationDir(applicationDir)
{
    setObjectName(QStringLiteral("ReportObjects"));
    fr0.setObjectName(QStringLiteral("fr0"));
    fr1.setObjectName(QStringLiteral("fr1"));
    fr2.setObjectName(QStringLiteral("fr2"));
    frMio.setObjectName(QStringLiteral("frMio"));

    accountMonths.setObjectName(QStringLiteral("mtMesi"));
    // The month label and the two text columns are strings, the counts and voucher range are
    // integers, and the money columns are floats.
    for (const char *name : {"Mese", "Buoni", "Discarichi"})
        accountMonths.addField(QString::fromLatin1(name), FieldType::String);
    for (const char *name : {"Numero", "NumRimborsi", "NumBuoni", "DalBuono", "AlBuono"})
        accountMonths.addField(QString::fromLatin1(name), FieldType::Integer);
    for (const char *name : {"Anticipazione", "Rimborsi", "Riscossioni", "Pagamenti", "Saldo"})
        accountMonths.addField(QString::fromLatin1(name), FieldType::Float);
    // Each table is opened only after all its fields are added.
    accountMonths.open();
    statementList.setObjectName(QStringLiteral("mtElenco"));
    statementList.addField(QStringLiteral("Rendiconto"), FieldType::Integer);
    statementList.addField(QStringLiteral("Buoni"), FieldType::Integer);
    statementList.addField(QStringLiteral("Importo"), FieldType::Float);
    for (const char *name : {"Registrato", "Discarico", "DataDiscarico"})
        statementList.addField(QString::fromLatin1(name), FieldType::String);
    statementList.open();

    // The query of the vouchers paid after registration is opened the first time a document
    // reads it; from then on it follows the current statement by itself.
    frdbQ.setBeforeUse([](DataSet &ds) {
        // This hook is set only on frdbQ, whose binding is the data module's qPayAfter, which the
        // cast takes as a Query.
        auto &query = static_cast<Query &>(ds);
        // The query opens on the first read only; later reads find it active and leave it alone.
        if (!query.isActive())
            query.open();
    });

    // These bindings are not owned by the report objects, and a repeated one is skipped. Bindings
    // an object adds under its own name are put first, so they win a lookup by the same name.
    for (ReportObject *report : {&fr0, &fr1, &fr2, &frMio})
        for (ReportDataSet *ds : {&frdb0, &frdb1, &frdbB, &frdbC, &frdbQ, &frdbCapitoli,
                                  &frdbCapBuoni, &frdbRiepilogo, &frdbMesi, &frdbElenco})
            report->addDataSet(ds);
    // Only fr0 has a main data set. On fr1, fr2 and frMio a band without a name does not resolve,
    // and preparing such a document fails.
    fr0.setMainDataSet(&frdb0);
    // The name is stored upper-case with exactly one argument allowed, and only fr1's templates
    // can call it.
    fr1.addFunction(QStringLiteral("ROUND2"), 1, 1,
                    [this](const QString &name, const QList<ReportValue> &args) {
                        return fr1UserFunction(name, args);
                    });

    // The RTF goes out as laid out, blank lines and all.
    frRTFExport1.setScale(1.0);
    frRTFExport1.setEmptyLines(true);
}

ReportObjects::~ReportObjects() = default;

ReportDataSet *ReportObjects::dataSet(const QString &name)
{
    // Only the ten shared bindings are searched; a report object's own bindings are not found
    // here.
    for (ReportDataSet *ds : {&frdb0, &frdb1, &frdbB, &frdbC, &frdbQ, &frdbCapitoli, &frdbCapBuoni,
                              &frdbRiepilogo, &frdbMesi, &frdbElenco})
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

ReportValue ReportObjects::fr1UserFunction(const QString &name, const QList<ReportValue> &args)
{
    // Any other name or argument count gives an empty value. ROUND2(3.14159) gives 3.14.
    if (name.compare(QLatin1String("ROUND2"), Qt::CaseInsensitive) == 0 && args.size() == 1)
        return ReportValue::number(round2(args.first().toNumber()));
    return ReportValue();
}
