/*
 * Reads the office's budget registers (chapters, commitments, expense kinds, settings) through
 * TDm::Registers and each voucher's extras through TDm::DataBase, using prepared statements with
 * numbered parameters. Each register has a fixed column list shared by its SELECTs and a row
 * reader that takes the columns by position, so the two must change together. Payment means go
 * through one table that links the enum, the stored letter and the Italian name. Settings keep the
 * defaults of Settings unless a row supplies a usable value.
 */
#include "data/Budget.h"

#include "data/TDm.h"

namespace Budget {

namespace {
// An empty article leaves the chapter alone: ("123", "4") gives "123/4", ("123", "") gives "123".
QString keyOf(const QString &chapter, const QString &article)
{
    return article.isEmpty() ? chapter : chapter + QLatin1Char('/') + article;
}

// A NULL column gives no value instead of 0, so a kind with no ceiling is told apart from a
// ceiling of zero.
std::optional<double> optionalReal(const Statement &row, int column)
{
    if (row.columnIsNull(column))
        return std::nullopt;
    return row.columnDouble(column);
}

// chapterFrom reads these by position (0 is ID_CAPITOLO, 8 is PIANO_CONTI), so a column added or
// moved here must be matched there.
const char *const kChapterColumns = "ID_CAPITOLO, CAPITOLO, ARTICOLO, DESCRIZIONE, MISSIONE, "
                                    "PROGRAMMA, TITOLO, MACROAGGREGATO, PIANO_CONTI";

Chapter chapterFrom(const Statement &row)
{
    Chapter c;
    c.id = row.columnInt64(0);
    c.chapter = row.columnString(1);
    c.article = row.columnString(2);
    c.description = row.columnString(3);
    c.mission = row.columnString(4);
    c.programme = row.columnString(5);
    c.title = row.columnString(6);
    c.macroAggregate = row.columnString(7);
    c.accountCode = row.columnString(8);
    return c;
}

// Matched by position in commitmentFrom, as kChapterColumns is in chapterFrom.
const char *const kCommitmentColumns
    = "ID_IMPEGNO, ANNO, NUMERO, CAPITOLO, ARTICOLO, IMPORTO, DESCRIZIONE";

Commitment commitmentFrom(const Statement &row)
{
    Commitment c;
    c.id = row.columnInt64(0);
    c.year = int(row.columnInt64(1));
    c.number = row.columnInt64(2);
    c.chapter = row.columnString(3);
    c.article = row.columnString(4);
    c.amount = row.columnDouble(5);
    c.description = row.columnString(6);
    return c;
}

// Expects ID_TIPO_SPESA, DESCRIZIONE, MASSIMALE and MASSIMALE_NON_DOC in columns 0 to 3, as both
// TIPI_SPESA queries select them.
ExpenseKind kindFrom(const Statement &row)
{
    ExpenseKind k;
    k.id = row.columnInt64(0);
    k.description = row.columnString(1);
    k.ceiling = optionalReal(row, 2);
    k.undocumentedCeiling = optionalReal(row, 3);
    return k;
}
} // namespace

QString Chapter::key() const
{
    return keyOf(chapter, article);
}

QString Commitment::chapterKey() const
{
    return keyOf(chapter, article);
}

namespace {
// Each means with the letter MEZZO_PAGAMENTO stores and the words the office reads.
struct MeansEntry
{
    PaymentMeans means;
    const char *code;
    const char *name;
};
// PaymentMeans::Unknown has no entry, so meansCode and meansName give an empty string for it and
// an unmatched letter reads back as Unknown.
constexpr MeansEntry kMeans[] = {{PaymentMeans::Cash, "C", "contanti"},
                                 {PaymentMeans::PrepaidCard, "P", "carta prepagata"},
                                 {PaymentMeans::BankTransfer, "B", "bonifico"},
                                 {PaymentMeans::PagoPa, "A", "pagoPA"},
                                 {PaymentMeans::Other, "X", "altro"}};

const MeansEntry *entryOf(PaymentMeans means)
{
    for (const MeansEntry &entry : kMeans)
        if (entry.means == means)
            return &entry;
    return nullptr; // Unknown
}
} // namespace

QString meansCode(PaymentMeans means)
{
    const MeansEntry *entry = entryOf(means);
    return entry ? QString::fromLatin1(entry->code) : QString();
}

// The letter is compared without regard to case, so "c" reads as Cash; an empty or unlisted letter
// gives Unknown.
PaymentMeans meansFromCode(const QString &code)
{
    for (const MeansEntry &entry : kMeans)
        if (code.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0)
            return entry.means;
    return PaymentMeans::Unknown;
}

QString meansName(PaymentMeans means)
{
    const MeansEntry *entry = entryOf(means);
    return entry ? QString::fromUtf8(entry->name) : QString();
}

void VoucherExtras::takeCoding(const Chapter &from)
{
    chapter = from.chapter;
    article = from.article;
    mission = from.mission;
    programme = from.programme;
    title = from.title;
    macroAggregate = from.macroAggregate;
    accountCode = from.accountCode;
}

// The article is not checked, since a chapter may have none; a field holding only spaces counts as
// missing.
bool VoucherExtras::codingComplete() const
{
    for (const QString *field :
         {&chapter, &mission, &programme, &title, &macroAggregate, &accountCode})
        if (field->trimmed().isEmpty())
            return false;
    return true;
}

QList<Chapter> chapters(TDm &dm)
{
    Statement row
        = dm.Registers.prepare(QStringLiteral("SELECT %1 FROM CAPITOLI ORDER BY CAPITOLO, ARTICOLO")
                                   .arg(QLatin1String(kChapterColumns)));
    QList<Chapter> result;
    while (row.step())
        result << chapterFrom(row);
    return result;
}

std::optional<Chapter> chapter(TDm &dm, const QString &chapter, const QString &article)
{
    Statement row
        = dm.Registers.prepare(QStringLiteral("SELECT %1 FROM CAPITOLI WHERE CAPITOLO = ?1 AND "
                                              "IFNULL(ARTICOLO, '') = ?2 LIMIT 1")
                                   .arg(QLatin1String(kChapterColumns)));
    row.bind(1, chapter);
    // A null article is bound as an empty string, the value IFNULL gives a stored NULL, so a
    // chapter without article is found whether its ARTICOLO is NULL or ''.
    row.bind(2, article.isNull() ? QString(QLatin1String("")) : article);
    if (!row.step())
        return std::nullopt;
    return chapterFrom(row);
}

QList<Commitment> commitments(TDm &dm, int year)
{
    // The same parameter serves both tests: year 0 makes ?1 = 0 true for every row, any other year
    // keeps that year's rows only.
    Statement row
        = dm.Registers.prepare(QStringLiteral("SELECT %1 FROM IMPEGNI WHERE ?1 = 0 OR ANNO = ?1 "
                                              "ORDER BY ANNO, NUMERO")
                                   .arg(QLatin1String(kCommitmentColumns)));
    row.bind(1, year);
    QList<Commitment> result;
    while (row.step())
        result << commitmentFrom(row);
    return result;
}

std::optional<Commitment> commitment(TDm &dm, int year, qint64 number)
{
    Statement row = dm.Registers.prepare(
        QStringLiteral("SELECT %1 FROM IMPEGNI WHERE ANNO = ?1 AND NUMERO = ?2 LIMIT 1")
            .arg(QLatin1String(kCommitmentColumns)));
    row.bind(1, year);
    row.bind(2, number);
    if (!row.step())
        return std::nullopt;
    return commitmentFrom(row);
}

double commitmentUsed(TDm &dm, int year, qint64 number, qint64 exceptVoucherId)
{
    // TOTAL gives 0.0 over no rows, so an unused commitment reads as 0; leaving out the voucher
    // being changed keeps its old total from counting against its new one: vouchers of 300 and
    // 200, editing the second, gives 300.
    Statement row = dm.DataBase.prepare(QStringLiteral(
        "SELECT TOTAL(b.Totale1) FROM BUONI_AGGIUNTIVI a JOIN ARCHIVIO_BUONI b "
        "ON b.ID_BUONO = a.ID_BUONO WHERE a.ANNO_IMPEGNO = ?1 AND a.NUMERO_IMPEGNO = ?2 "
        "AND a.ID_BUONO <> ?3"));
    row.bind(1, year);
    row.bind(2, number);
    row.bind(3, exceptVoucherId);
    return row.step() ? row.columnDouble(0) : 0.0;
}

QList<ExpenseKind> expenseKinds(TDm &dm)
{
    Statement row = dm.Registers.prepare(
        QStringLiteral("SELECT ID_TIPO_SPESA, DESCRIZIONE, MASSIMALE, MASSIMALE_NON_DOC FROM "
                       "TIPI_SPESA ORDER BY DESCRIZIONE"));
    QList<ExpenseKind> result;
    while (row.step())
        result << kindFrom(row);
    return result;
}

std::optional<ExpenseKind> expenseKind(TDm &dm, qint64 id)
{
    Statement row = dm.Registers.prepare(
        QStringLiteral("SELECT ID_TIPO_SPESA, DESCRIZIONE, MASSIMALE, MASSIMALE_NON_DOC FROM "
                       "TIPI_SPESA WHERE ID_TIPO_SPESA = ?1"));
    row.bind(1, id);
    if (!row.step())
        return std::nullopt;
    return kindFrom(row);
}

// A voucher has one row; should a file edited by hand hold two, the last one counts, as in the
// grouped printouts.
VoucherExtras extrasOf(TDm &dm, qint64 voucherId)
{
    // Ordering by ID_AGGIUNTIVO descending with LIMIT 1 picks the row written last.
    Statement row = dm.DataBase.prepare(QStringLiteral(
        "SELECT CAPITOLO, ARTICOLO, ANNO_IMPEGNO, NUMERO_IMPEGNO, MISSIONE, PROGRAMMA, TITOLO, "
        "MACROAGGREGATO, PIANO_CONTI, DA_COMPLETARE, CIG, ESENZIONE_CIG, ID_TIPO_SPESA, "
        "DOCUMENTATA, SCISSIONE, IVA_TRATTENUTA, MEZZO_PAGAMENTO, AVVISO_PAGOPA "
        "FROM BUONI_AGGIUNTIVI WHERE ID_BUONO = ?1 ORDER BY ID_AGGIUNTIVO DESC LIMIT 1"));
    row.bind(1, voucherId);
    VoucherExtras e;
    e.voucherId = voucherId;
    // With no row, only voucherId is set and every other field keeps its default.
    if (!row.step())
        return e;
    // "S" in either case is yes; anything else, an empty column included, is no.
    const auto yes = [&row](int column) {
        return row.columnString(column).compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
    };
    e.chapter = row.columnString(0);
    e.article = row.columnString(1);
    e.commitmentYear = int(row.columnInt64(2));
    e.commitmentNumber = row.columnInt64(3);
    e.mission = row.columnString(4);
    e.programme = row.columnString(5);
    e.title = row.columnString(6);
    e.macroAggregate = row.columnString(7);
    e.accountCode = row.columnString(8);
    e.codingToComplete = yes(9);
    e.cig = row.columnString(10);
    e.cigExemption = row.columnString(11);
    e.expenseKindId = row.columnInt64(12);
    // Only an explicit "N" says the expense has no receipt: a row written without the field
    // keeps the default.
    e.documented = row.columnString(13).compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
    e.splitPayment = yes(14);
    e.retainedVat = row.columnDouble(15);
    e.means = meansFromCode(row.columnString(16));
    e.pagoPaNotice = row.columnString(17);
    return e;
}

namespace {
// *found tells a missing key from an empty value, so a stored empty value still replaces the
// default; among rows with one key, the highest ID_IMPOSTAZIONE wins.
QString settingValue(TDm &dm, const char *key, bool *found)
{
    Statement row = dm.Registers.prepare(
        QStringLiteral("SELECT VALORE FROM IMPOSTAZIONI WHERE CHIAVE = ?1 ORDER BY "
                       "ID_IMPOSTAZIONE DESC LIMIT 1"));
    row.bind(1, QString::fromLatin1(key));
    *found = row.step();
    return *found ? row.columnString(0) : QString();
}
} // namespace

Settings settings(TDm &dm)
{
    Settings s;
    bool found = false;
    const QString threshold = settingValue(dm, "SogliaContanti", &found);
    bool ok = false;
    const double value = threshold.toDouble(&ok);
    // The threshold changes only when it is present, readable and positive: "abc" or "0" keep
    // 5000.
    if (found && ok && value > 0)
        s.cashThreshold = value;
    const QString exemption = settingValue(dm, "EsenzioneCIG", &found);
    if (found)
        s.cigExemption = exemption;
    const QString words = settingValue(dm, "DescrizioniGeneriche", &found);
    // Empty lines are dropped, so "varie\n\nspese" gives two words; a key stored empty gives no
    // generic words at all.
    if (found)
        s.genericWords = words.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return s;
}

QList<std::pair<QString, QString>> settingsRows(const Settings &s)
{
    return {{QStringLiteral("SogliaContanti"), QString::number(s.cashThreshold, 'f', 2)},
            {QStringLiteral("EsenzioneCIG"), s.cigExemption},
            {QStringLiteral("DescrizioniGeneriche"), s.genericWords.join(QLatin1Char('\n'))}};
}

} // namespace Budget
