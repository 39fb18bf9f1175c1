/*
 * Fills the in-memory tables that the grouped printouts read, using voucher groups by chapter and
 * commitment. fillGroupRows writes one row per group in the field order that addGroupFields
 * defines, for the groups table and the summary alike. Each time CodingGroupTable's current row
 * moves, it refills the vouchers table with that group's vouchers. CodingDataSets owns the three
 * tables. showStatement fills them once for a statement. followYear caches the groups of every
 * statement of a year and hooks the statements table, so that each move there swaps in the cached
 * groups until stopFollowing.
 */
#include "reports/CodingDataSets.h"

#include "data/TDm.h"

namespace {

// Each field here must keep the position of its value in fillGroupRows' row, because the rows are
// plain lists of values. Adding, removing or moving a field means changing that row in step.
void addGroupFields(MemoryTable &table)
{
    for (const char *name :
         {"GRUPPO", "CODIFICA", "CODIFICATO", "CAPITOLO", "ARTICOLO", "DESCR_CAPITOLO"})
        table.addField(QString::fromLatin1(name), FieldType::String, 200);
    table.addField(QStringLiteral("ANNO_IMPEGNO"), FieldType::Integer);
    table.addField(QStringLiteral("NUMERO_IMPEGNO"), FieldType::Integer);
    for (const char *name :
         {"DESCR_IMPEGNO", "MISSIONE", "PROGRAMMA", "TITOLO", "MACROAGGREGATO", "PIANO_CONTI"})
        table.addField(QString::fromLatin1(name), FieldType::String, 200);
    table.addField(QStringLiteral("IMPORTO"), FieldType::Float);
    table.addField(QStringLiteral("BUONI"), FieldType::Integer);
}

// A number the group does not have is no number at all: the template prints nothing there.
QVariant wholeOrNull(qint64 value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

// Chapter 1010 with article 2 gives 1010/2; with no article, the chapter stands alone.
QString chapterKey(const CodingGroups::Coding &coding)
{
    return coding.article.isEmpty() ? coding.chapter
                                    : coding.chapter + QLatin1Char('/') + coding.article;
}

} // namespace

// setRecords replaces whatever rows the table held, so an empty list empties it. CODIFICATO is N
// when the group's coding is empty and S otherwise. A commitment year or number of 0 goes in as
// null, and BUONI is the group's count of vouchers.
void fillGroupRows(MemoryTable &table, const QList<CodingGroups::Group> &groups)
{
    QVector<QVector<QVariant>> rows;
    rows.reserve(groups.size());
    for (const CodingGroups::Group &g : groups) {
        const CodingGroups::Coding &c = g.coding;
        rows.append({CodingDataSets::heading(g), CodingDataSets::codesText(c),
                     c.isEmpty() ? QStringLiteral("N") : QStringLiteral("S"), c.chapter, c.article,
                     g.chapterDescription, wholeOrNull(c.commitmentYear),
                     wholeOrNull(c.commitmentNumber), g.commitmentDescription, c.mission,
                     c.programme, c.title, c.macroAggregate, c.accountCode, g.total,
                     qint64(g.vouchers.size())});
    }
    table.setRecords(std::move(rows));
}

CodingGroupTable::CodingGroupTable(MemoryTable &vouchers, QObject *parent)
    : MemoryTable(parent), m_vouchers(vouchers)
{
    addGroupFields(*this);
}

void CodingGroupTable::setGroups(const QList<CodingGroups::Group> &groups)
{
    // The groups first: filling the rows makes the first one current, which shows its vouchers.
    m_groups = groups;
    fillGroupRows(*this, groups);
}

// This runs after the base class has moved, so recNo() is the new row. A row outside the groups,
// such as -1 on an empty table, leaves the vouchers table empty rather than showing an earlier
// group's vouchers. An unset date goes in as null and a set one as ISO text.
void CodingGroupTable::currentMoved()
{
    MemoryTable::currentMoved();
    const int row = recNo();
    QVector<QVector<QVariant>> rows;
    if (row >= 0 && row < m_groups.size()) {
        const QList<CodingGroups::Voucher> &vouchers = m_groups.at(row).vouchers;
        rows.reserve(vouchers.size());
        for (const CodingGroups::Voucher &v : vouchers)
            rows.append({v.id, v.number, v.date.isSet() ? QVariant(v.date.toIso()) : QVariant(),
                         v.requester, v.supplier, v.invoice, v.total, v.flag, v.paid,
                         v.oldChapter});
    }
    m_vouchers.setRecords(std::move(rows));
}

// groups takes vouchers by reference before the body runs. Members are built in declaration order
// and vouchers is declared first, so it already exists. The tables are opened only after their
// fields are added.
CodingDataSets::CodingDataSets(QObject *parent) : QObject(parent), groups(vouchers)
{
    setObjectName(QStringLiteral("CodingDataSets"));
    // The voucher fields by the names the statement's template gives them in frdb1.
    vouchers.addField(QStringLiteral("ID_BUONO"), FieldType::Integer);
    vouchers.addField(QStringLiteral("N_Buono"), FieldType::Integer);
    vouchers.addField(QStringLiteral("Data_B"), FieldType::Date);
    vouchers.addField(QStringLiteral("Richiedente"), FieldType::String, 30);
    vouchers.addField(QStringLiteral("lkDitte"), FieldType::String, 60);
    vouchers.addField(QStringLiteral("N_fattura"), FieldType::String, 20);
    vouchers.addField(QStringLiteral("Totale1"), FieldType::Float);
    vouchers.addField(QStringLiteral("flag"), FieldType::String, 1);
    vouchers.addField(QStringLiteral("Imp_Pag"), FieldType::Float);
    vouchers.addField(QStringLiteral("Capitolo"), FieldType::String, 10);
    addGroupFields(summary);
    for (MemoryTable *table : {static_cast<MemoryTable *>(&groups), &vouchers, &summary})
        table->open();
}

// Following stops first, so a later move of the statements table cannot replace these groups. The
// summary gets the same groups as the groups table.
void CodingDataSets::showStatement(TDm &dm, qint64 statementId)
{
    stopFollowing();
    QList<CodingGroups::Group> found
        = CodingGroups::group(CodingGroups::statementVouchers(dm.DataBase, statementId));
    CodingGroups::describe(found, dm);
    groups.setGroups(found);
    fillGroupRows(summary, found);
}

// Each statement's vouchers are grouped and described on their own. The summary groups the whole
// year again, so a chapter spread over several statements is one row there.
void CodingDataSets::followYear(TDm &dm, qint64 fiscalYearId)
{
    Table &statements = dm.ttRendiconto;
    const QList<CodingGroups::Voucher> year = CodingGroups::yearVouchers(dm.DataBase, fiscalYearId);
    QHash<qint64, QList<CodingGroups::Voucher>> byStatement;
    for (const CodingGroups::Voucher &v : year)
        byStatement[v.statementId].append(v);
    m_byStatement.clear();
    for (auto it = byStatement.cbegin(); it != byStatement.cend(); ++it) {
        QList<CodingGroups::Group> found = CodingGroups::group(it.value());
        CodingGroups::describe(found, dm);
        m_byStatement.insert(it.key(), found);
    }
    QList<CodingGroups::Group> all = CodingGroups::group(year);
    CodingGroups::describe(all, dm);
    fillGroupRows(summary, all);

    // A follower is added only when this table is not the one already followed, so calling
    // followYear twice on the same table adds just one. Each follower checks that it belongs to
    // the table now followed, so one left on an earlier table does nothing.
    if (m_statements != &statements) {
        m_statements = &statements;
        Table *followed = &statements;
        statements.addFollower(this, [this, followed] {
            if (m_following && m_statements == followed)
                showCurrentStatement();
        });
    }
    m_following = true;
    showCurrentStatement();
}

void CodingDataSets::stopFollowing()
{
    m_following = false;
    m_byStatement.clear();
}

// With no statements table, or an inactive or empty one, the id is 0. value() gives an empty list
// for an id with no cached groups, so the groups and vouchers tables then empty.
void CodingDataSets::showCurrentStatement()
{
    Table *statements = m_statements;
    const qint64 id = statements && statements->isActive() && !statements->isEmpty()
        ? statements->field(QStringLiteral("ID_RENDICONTO")).asInteger()
        : 0;
    groups.setGroups(m_byStatement.value(id));
}

// Chapter 300 with no article, no description and commitment number 0 gives "Capitolo 300 - senza
// impegno". A commitment's description is added only when the commitment has a number.
QString CodingDataSets::heading(const CodingGroups::Group &group)
{
    const CodingGroups::Coding &c = group.coding;
    if (c.isEmpty())
        return QStringLiteral("Senza codifica");
    QStringList parts;
    if (!c.chapter.isEmpty())
        parts << QStringLiteral("Capitolo ") + chapterKey(c);
    if (!group.chapterDescription.isEmpty())
        parts << group.chapterDescription;
    if (c.commitmentNumber != 0) {
        parts << QStringLiteral("Impegno n. %1/%2").arg(c.commitmentNumber).arg(c.commitmentYear);
        if (!group.commitmentDescription.isEmpty())
            parts << group.commitmentDescription;
    } else {
        parts << QStringLiteral("senza impegno");
    }
    return parts.join(QStringLiteral(" - "));
}

// An empty coding gives empty text. Otherwise all five codes are printed, with each empty one
// shown as "da completare".
QString CodingDataSets::codesText(const CodingGroups::Coding &coding)
{
    if (coding.isEmpty())
        return QString();
    // A code missing from the voucher's coding shows as missing, not as nothing.
    const auto code = [](const QString &value) {
        return value.isEmpty() ? QStringLiteral("da completare") : value;
    };
    return QStringLiteral("Missione %1, Programma %2, Titolo %3, Macroaggregato %4, "
                          "Piano dei conti %5")
        .arg(code(coding.mission), code(coding.programme), code(coding.title),
             code(coding.macroAggregate), code(coding.accountCode));
}
