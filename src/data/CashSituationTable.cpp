/*
 * Presents a CashSituation as a read-only DataSet of seven float fields whose rows carry only a
 * bookmark key. storedValue reads each figure straight from the situation by row and field index.
 * showAll replaces all rows, and showFrom grows or shrinks the row list to the situation's size
 * and signals the kept rows that may differ. close forgets the situation. A post always throws,
 * and deleting a row does nothing.
 */
#include "data/CashSituationTable.h"

#include "data/DbError.h"

CashSituationTable::CashSituationTable(QObject *parent) : DataSet(parent)
{
    QVector<FieldInfo> fields;
    for (const QString &name : fieldNames())
        fields << FieldInfo {name, FieldType::Float, 0, false};
    setFields(fields);
}

const QStringList &CashSituationTable::fieldNames()
{
    static const QStringList names {QStringLiteral("Disponibilita"), QStringLiteral("ImpPag"),
                                    QStringLiteral("Residuo"),       QStringLiteral("TotImpegni"),
                                    QStringLiteral("DiffPagImp"),    QStringLiteral("Cassa"),
                                    QStringLiteral("Rendicontate")};
    return names;
}

void CashSituationTable::showAll(const CashSituation &situation)
{
    m_situation = &situation;
    QVector<Row> rows(situation.rows.size());
    for (Row &row : rows)
        row.key = m_nextKey++;
    setState(DataSetState::Browse);
    setRows(std::move(rows));
}

void CashSituationTable::showFrom(const CashSituation &situation, int first)
{
    m_situation = &situation;
    const int wanted = int(situation.rows.size());
    const bool wasEmpty = isEmpty();
    while (recordCount() > wanted)
        removeRow(recordCount() - 1);
    // Only rows kept from before can need a changed signal, since the appended rows announce
    // themselves through insertRow. For example, shrinking from 10 rows to 8 with first 5 signals
    // rows 5 to 7.
    const int changedUpTo = recordCount() - 1;
    while (recordCount() < wanted)
        insertRow(recordCount(), Row {m_nextKey++, {}});
    if (first <= changedUpTo && !controlsDisabled())
        emit rowsChanged(first, changedUpTo);
    // When rows appear in a table that was empty, the cursor goes to the first row. When the table
    // empties or the current row fell off the end, it goes to the last row.
    if (wasEmpty != isEmpty() || recNo() >= recordCount())
        wasEmpty ? this->first() : last();
}

void CashSituationTable::close()
{
    m_situation = nullptr;
    if (isActive())
        clearAll();
}

QVariant CashSituationTable::storedValue(int row, int field) const
{
    if (!m_situation || row < 0 || row >= m_situation->rows.size())
        return QVariant();
    const CashRow &r = m_situation->rows.at(row);
    switch (field) {
    case 0:
        return r.disponibilita;
    case 1:
        return r.impPag;
    case 2:
        return r.residuo;
    case 3:
        return r.totImpegni;
    case 4:
        return r.diffPagImp;
    case 5:
        return r.cassa;
    case 6:
        return r.rendicontate;
    }
    return QVariant();
}

void CashSituationTable::storeRow(Row &, bool)
{
    // Any post from a grid ends here, so the computed figures can never be edited through the
    // table.
    throw DataSetError(QStringLiteral("La situazione di cassa si calcola, non si modifica."));
}
