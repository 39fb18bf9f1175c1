/*
 * Reads vouchers, each with its latest extras row and its supplier, through one shared SQL text
 * that differs only in its filter and order. It then stable-sorts them by coding, so the read
 * order survives within a coding, and collapses runs of equal codings into groups with a running
 * total. describe() afterwards fills each group's descriptions from the Budget registers. Each
 * voucher is copied into its group, so the groups do not refer to the input list.
 */
#include "data/CodingGroups.h"

#include "data/Budget.h"
#include "data/Database.h"

#include <algorithm>

namespace CodingGroups {

namespace {

// Each voucher with the one row of extras it has. Should a file written by hand hold two rows
// for a voucher, the last one counts: a join on every row would count the voucher twice.
const QString kVoucherColumns = QStringLiteral(
    "SELECT b.ID_BUONO, b.id_rendiconto, b.N_Buono, b.Data_B, b.Richiedente, d.RagSoc,"
    " b.N_fattura, b.Totale1, b.flag, b.Imp_Pag, b.Capitolo,"
    " a.CAPITOLO, a.ARTICOLO, a.ANNO_IMPEGNO, a.NUMERO_IMPEGNO, a.MISSIONE, a.PROGRAMMA,"
    " a.TITOLO, a.MACROAGGREGATO, a.PIANO_CONTI"
    " FROM ARCHIVIO_BUONI b"
    " LEFT JOIN BUONI_AGGIUNTIVI a ON a.ID_AGGIUNTIVO = (SELECT MAX(x.ID_AGGIUNTIVO)"
    "   FROM BUONI_AGGIUNTIVI x WHERE x.ID_BUONO = b.ID_BUONO)"
    " LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte");

QList<Voucher> readVouchers(Database &db, const QString &sql, qint64 key)
{
    // ?1 is bound to the statement or fiscal-year id. The column indexes below follow the order of
    // the SELECT list.
    Statement row = db.prepare(sql);
    row.bind(1, key);
    QList<Voucher> vouchers;
    while (row.step()) {
        Voucher v;
        v.id = row.columnInt64(0);
        v.statementId = row.columnInt64(1);
        v.number = row.columnInt64(2);
        v.date = Date::fromIso(row.columnString(3));
        v.requester = row.columnString(4);
        v.supplier = row.columnString(5);
        v.invoice = row.columnString(6);
        v.total = row.columnDouble(7);
        v.flag = row.columnString(8);
        v.paid = row.columnDouble(9);
        v.oldChapter = row.columnString(10);
        Coding &c = v.coding;
        // Codes are kept as typed, without the blanks a hand-edited file may add around them.
        c.chapter = row.columnString(11).trimmed();
        c.article = row.columnString(12).trimmed();
        c.commitmentYear = int(row.columnInt64(13));
        c.commitmentNumber = row.columnInt64(14);
        c.mission = row.columnString(15).trimmed();
        c.programme = row.columnString(16).trimmed();
        c.title = row.columnString(17).trimmed();
        c.macroAggregate = row.columnString(18).trimmed();
        c.accountCode = row.columnString(19).trimmed();
        vouchers.append(v);
    }
    return vouchers;
}

// Chapters are numbers for most offices ("101" after "99"), but may hold letters too.
int compareCodes(const QString &a, const QString &b)
{
    // Numeric codes compare by value, so "99" comes before "101", and a number always comes before
    // a code with letters or an empty one. Otherwise a case-insensitive compare decides, and a
    // case-sensitive one breaks its ties. Equal numbers written differently stay distinct the same
    // way: "007" and "7" fall through to the text compare and so never group together.
    bool aNumber = false;
    bool bNumber = false;
    const qulonglong an = a.toULongLong(&aNumber);
    const qulonglong bn = b.toULongLong(&bNumber);
    if (aNumber && bNumber && an != bn)
        return an < bn ? -1 : 1;
    if (aNumber != bNumber)
        return aNumber ? -1 : 1;
    if (const int c = a.compare(b, Qt::CaseInsensitive))
        return c;
    return a.compare(b);
}

bool codingLess(const Coding &a, const Coding &b)
{
    // Uncoded vouchers sort after every coded one and compare equal among themselves, so the
    // stable sort keeps their read order.
    if (a.isEmpty() || b.isEmpty())
        return !a.isEmpty() && b.isEmpty();
    if (const int c = compareCodes(a.chapter, b.chapter))
        return c < 0;
    if (const int c = compareCodes(a.article, b.article))
        return c < 0;
    if (a.commitmentYear != b.commitmentYear)
        return a.commitmentYear < b.commitmentYear;
    if (a.commitmentNumber != b.commitmentNumber)
        return a.commitmentNumber < b.commitmentNumber;
    // The harmonised codes only break ties between vouchers of the same chapter, article and
    // commitment.
    for (const auto field : {&Coding::mission, &Coding::programme, &Coding::title,
                             &Coding::macroAggregate, &Coding::accountCode})
        if (const int c = compareCodes(a.*field, b.*field))
            return c < 0;
    // Equal codings must give false for the sort's strict ordering.
    return false;
}

} // namespace

QList<Voucher> statementVouchers(Database &ledger, qint64 statementId)
{
    return readVouchers(ledger,
                        kVoucherColumns
                            + QStringLiteral(" WHERE b.id_rendiconto = ?1"
                                             " ORDER BY b.N_Buono, b.ID_BUONO"),
                        statementId);
}

QList<Voucher> yearVouchers(Database &ledger, qint64 fiscalYearId)
{
    return readVouchers(ledger,
                        kVoucherColumns
                            + QStringLiteral(" JOIN Rendiconto r"
                                             " ON r.ID_RENDICONTO = b.id_rendiconto"
                                             " WHERE r.ID_Esercizio = ?1"
                                             " ORDER BY r.N_Rendiconto, r.ID_RENDICONTO,"
                                             " b.N_Buono, b.ID_BUONO"),
                        fiscalYearId);
}

QList<Group> group(const QList<Voucher> &vouchers)
{
    // Pointers are sorted instead of the vouchers themselves, so the sort moves no strings; the
    // list must not change while they are held.
    QList<const Voucher *> sorted;
    sorted.reserve(vouchers.size());
    for (const Voucher &v : vouchers)
        sorted.append(&v);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Voucher *a, const Voucher *b) {
        return codingLess(a->coding, b->coding);
    });
    QList<Group> groups;
    for (const Voucher *v : std::as_const(sorted)) {
        // Whatever codes a voucher without chapter and commitment carries, it has no coding:
        // all such vouchers make one group.
        const Coding coding = v->coding.isEmpty() ? Coding() : v->coding;
        // Grouping relies on the sort placing equal codings next to each other, so comparing with
        // the last group is enough. Uncoded vouchers all sort last; mapping each to an empty
        // Coding makes them compare equal here and form one group.
        if (groups.isEmpty() || !(groups.last().coding == coding)) {
            Group g;
            g.coding = coding;
            groups.append(g);
        }
        Group &g = groups.last();
        // Totals are summed unrounded, in sorted order.
        g.total += v->total;
        g.vouchers.append(*v);
    }
    return groups;
}

void describe(QList<Group> &groups, TDm &dm)
{
    for (Group &g : groups) {
        const Coding &c = g.coding;
        // A lookup runs only for a code that is present. When it gives nothing, the description
        // stays empty.
        if (!c.chapter.isEmpty())
            if (const std::optional<Budget::Chapter> chapter
                = Budget::chapter(dm, c.chapter, c.article))
                g.chapterDescription = chapter->description;
        // A commitment number of 0 means no commitment, so no lookup is made.
        if (c.commitmentNumber != 0)
            if (const std::optional<Budget::Commitment> commitment
                = Budget::commitment(dm, c.commitmentYear, c.commitmentNumber))
                g.commitmentDescription = commitment->description;
    }
}

} // namespace CodingGroups
