/*
 * Turns a sheet that SheetFile has read into a plan of what importing chapters or commitments
 * would do, without storing anything. Each plan function first finds the wanted columns in the
 * header row. It then reads every later row into a record and keys each record, so that a key on
 * several lines can be found before any line is judged. A line with any problem (OfficeRules,
 * field lengths from TableDefs, repeated key, and for commitments unreadable values, wrong year or
 * unknown chapter) is refused. Any other line is matched by key against the stored register and
 * called added, changed or unchanged. Lines keep file order, and changed records carry the stored
 * id.
 */
#include "import/BudgetImport.h"

#include "core/Money.h"
#include "data/OfficeRules.h"
#include "data/TableDefs.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace BudgetImport {

namespace {

using SheetFile::Cell;
using SheetFile::Row;
using SheetFile::Sheet;
using SheetFile::SheetError;

// A column the import knows: its caption in the file and in the preview, the names under which
// a header may give it (compared as normalise() leaves them), and whether a file must have it.
struct ExpectedColumn
{
    QString caption;
    // Each name must already be in normalise() form (lower case, letters and digits only), or no
    // header can ever match it.
    QStringList names;
    // An optional column that is absent stays at -1 in locateColumns, and cellAt then reads it as
    // a default, empty cell.
    bool required = true;
};

// Letter case, spaces, underscores and dots do not count: "Piano dei conti", "PIANO_DEI_CONTI"
// and "PianoDeiConti" are one name.
QString normalise(const QString &header)
{
    QString out;
    // Hyphens, slashes and accents' neighbours go too: "Piano-dei-conti" and "piano/dei/conti"
    // also give "pianodeiconti"; accented letters are letters and stay.
    for (const QChar c : header)
        if (c.isLetterOrNumber())
            out += c.toLower();
    return out;
}

// Where each wanted column is in the file (-1 when it is not there), from the header row.
QList<int> locateColumns(const Row &header, const QList<ExpectedColumn> &wanted)
{
    // Every wanted column starts at -1; only a header cell whose normalised text is among its
    // names sets it.
    QList<int> at(wanted.size(), -1);
    for (qsizetype col = 0; col < header.cells.size(); ++col) {
        const QString name = normalise(header.cells.at(col).text);
        for (qsizetype s = 0; s < wanted.size(); ++s) {
            if (!wanted.at(s).names.contains(name))
                continue;
            // Two header cells that normalise alike, such as "Capitolo" and "CAPITOLO", refuse the
            // whole file rather than picking one of them.
            if (at.at(s) >= 0)
                throw SheetError(QStringLiteral("La colonna «%1» compare due volte nella prima "
                                                "riga del file: il file non viene importato.")
                                     .arg(wanted.at(s).caption));
            at[s] = int(col);
        }
    }
    // Only required columns can be missing, but the message lists every caption, in the order of
    // `wanted`, so the user sees the whole header expected; e.g. a chapters file without Missione
    // and Titolo gives "Mancano le colonne «Missione», «Titolo»".
    QStringList missing;
    QStringList expected;
    for (qsizetype s = 0; s < wanted.size(); ++s) {
        expected << wanted.at(s).caption;
        if (wanted.at(s).required && at.at(s) < 0)
            missing << QStringLiteral("«%1»").arg(wanted.at(s).caption);
    }
    if (!missing.isEmpty())
        throw SheetError(
            QStringLiteral("%1 nella prima riga del file, che deve dare il nome delle colonne "
                           "(%2): il file non viene importato.")
                .arg(missing.size() == 1
                         ? QStringLiteral("Manca la colonna %1").arg(missing.first())
                         : QStringLiteral("Mancano le colonne %1")
                               .arg(missing.join(QStringLiteral(", "))),
                     expected.join(u';')));
    return at;
}

// SheetFile keeps only rows that hold something, so the header is the first non-blank row of the
// file.
const Row &headerOf(const Sheet &sheet)
{
    if (sheet.rows.isEmpty())
        throw SheetError(QStringLiteral("Il file è vuoto: non c'è niente da importare."));
    return sheet.rows.first();
}

// Both an absent optional column (-1) and a row shorter than the header (trailing cells not
// written) give a default Cell.
Cell cellAt(const Row &row, int column)
{
    return column >= 0 && column < row.cells.size() ? row.cells.at(column) : Cell();
}

// A code written without its leading zeros, as a spreadsheet leaves a number ("1" for "01"),
// takes them back; anything else stays as written, for the rules to judge.
QString padded(const QString &code, int width)
{
    // Width 2: "1" becomes "01", while "12", "123", "1a" and "" come back as they are.
    if (code.isEmpty() || code.size() >= width)
        return code;
    for (const QChar c : code)
        if (!c.isDigit())
            return code;
    return QString(width - code.size(), u'0') + code;
}

// Why a value does not fit its field of the register, empty when it does.
QString lengthProblem(const TableDef &def, const char *field, const QString &caption,
                      const QString &value)
{
    // A field the definition does not know, or one with no positive size, sets no limit. With size
    // 10, an 11-character description gives "Descrizione: più di 10 caratteri".
    const FieldDef *f = def.findField(QString::fromLatin1(field));
    if (!f || f->size <= 0 || value.size() <= f->size)
        return QString();
    return QStringLiteral("%1: più di %2 caratteri").arg(caption).arg(f->size);
}

// A whole number as a cell gives it: a workbook's number cell without decimals, or digits.
std::optional<qint64> wholeNumber(const Cell &cell)
{
    // A number cell is judged by its value: 2024.0 gives 2024, 2024.5 gives nothing; below 1e15
    // the double holds the whole number exactly and it fits qint64.
    if (cell.number) {
        const double n = *cell.number;
        if (n == std::floor(n) && std::abs(n) < 1e15)
            return qint64(n);
        return std::nullopt;
    }
    // Text must be 1 to 15 digits once trimmed, with no sign or separators, so "-5" and "2.024"
    // give nothing; 15 digits always fit qint64.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    const QString text = cell.text.trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text);
}

// "Descrizione: «vecchia» → «nuova»", for each value that differs.
void compare(QStringList &changes, const QString &caption, const QString &was,
             const QString &becomes)
{
    if (was != becomes)
        changes << QStringLiteral("%1: %2 → %3").arg(caption, quoted(was), quoted(becomes));
}

// The rows of the file after its header with the key of each, so that every line of a key on
// more than one line is refused naming the others.
QHash<QString, QList<int>> rowsByKey(const QList<std::pair<QString, int>> &keys)
{
    // Lines with an empty key (no chapter, or a commitment whose year or number could not be read)
    // are left out, so they are never told as repeated.
    QHash<QString, QList<int>> rows;
    for (const auto &[key, row] : keys)
        if (!key.isEmpty())
            rows[key] << row;
    return rows;
}

// Every row of the key but the current one is named: for a key on rows 4, 9 and 12, row 9 reads "…
// compare anche alla riga 4, 12 del file".
QString repeatedProblem(const QString &what, const QList<int> &rows, int row)
{
    QStringList others;
    for (int other : rows)
        if (other != row)
            others << QString::number(other);
    return QStringLiteral("%1 compare anche alla riga %2 del file").arg(what, others.join(", "));
}

// The line is taken by value and the record joins neither `added` nor `changed`, so a refused line
// reaches the ledger only as a line of the preview.
template<typename Record> void refuse(Plan<Record> &plan, Line line, const QStringList &problems)
{
    line.outcome = Outcome::Refused;
    line.note = problems.join(QStringLiteral("; "));
    plan.lines << line;
}

// The unit separator keeps chapter and article apart, so "12"+"3" and "1"+"23" give different
// keys; both the file's lines and the stored chapters are keyed this way.
QString chapterKey(const QString &chapter, const QString &article)
{
    return chapter + QChar(0x1f) + article;
}

} // namespace

QString outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Added:
        return QStringLiteral("Nuovo");
    case Outcome::Changed:
        return QStringLiteral("Modificato");
    case Outcome::Unchanged:
        return QStringLiteral("Invariato");
    case Outcome::Refused:
        return QStringLiteral("Scartato");
    }
    // Reached only for a value outside the four the enum names.
    return QString();
}

std::optional<double> italianAmount(const QString &text)
{
    // Euro signs, spaces and no-break spaces go wherever they are: "€ 1 234,56" becomes "1234,56".
    QString plain = text;
    plain.remove(u'€').remove(u' ').remove(QChar(0x00a0));
    // An optional minus, then either thousands grouped by dots (at least one group) or plain
    // digits, then an optional comma with one or two decimals: "1.234,56" and "1234" match,
    // "1234.56" and "12,345" do not.
    static const QRegularExpression amount(
        QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,(\\d{1,2}))?$"));
    const QRegularExpressionMatch match = amount.match(plain);
    // The integer part, dots included, is held to 15 characters, so a huge text is refused rather
    // than read imprecisely.
    if (!match.hasMatch() || match.captured(2).size() > 15)
        return std::nullopt;
    const QString whole = match.captured(2).remove(u'.');
    // One decimal counts as tenths: "12,5" gives cents "50", so 12 + 50/100 = 12.5.
    const QString cents = match.captured(3).leftJustified(2, u'0');
    const double value = whole.toDouble() + cents.toDouble() / 100.0;
    return match.captured(1).isEmpty() ? value : -value;
}

ChapterPlan planChapters(const Sheet &sheet, const QList<Budget::Chapter> &stored)
{
    // The enumerators index both `wanted` and `at`, so their order must stay that of the list
    // below.
    enum { Chapter, Article, Description, Mission, Programme, Title, Macro, Account };
    const QList<ExpectedColumn> wanted {
        {QStringLiteral("Capitolo"), {QStringLiteral("capitolo")}},
        {QStringLiteral("Articolo"), {QStringLiteral("articolo")}, false},
        {QStringLiteral("Descrizione"), {QStringLiteral("descrizione")}},
        {QStringLiteral("Missione"), {QStringLiteral("missione")}},
        {QStringLiteral("Programma"), {QStringLiteral("programma")}},
        {QStringLiteral("Titolo"), {QStringLiteral("titolo")}},
        {QStringLiteral("Macroaggregato"), {QStringLiteral("macroaggregato")}},
        {QStringLiteral("PianoDeiConti"),
         {QStringLiteral("pianodeiconti"), QStringLiteral("pianoconti")}},
    };
    const QList<int> at = locateColumns(headerOf(sheet), wanted);

    ChapterPlan plan;
    // One caption for each value of a line, in the order line.values is filled below.
    plan.columns = {QStringLiteral("Capitolo"),       QStringLiteral("Articolo"),
                    QStringLiteral("Descrizione"),    QStringLiteral("Missione"),
                    QStringLiteral("Programma"),      QStringLiteral("Titolo"),
                    QStringLiteral("Macroaggregato"), QStringLiteral("Piano dei conti")};

    QList<Budget::Chapter> read;
    QList<std::pair<QString, int>> keys;
    // Row 0 is the header; `row.number` is the file's own row, which can differ from r because
    // blank rows were dropped.
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const Row &row = sheet.rows.at(r);
        const auto text = [&](int which) { return cellAt(row, at.at(which)).text.trimmed(); };
        Budget::Chapter c;
        c.chapter = text(Chapter);
        c.article = text(Article);
        c.description = text(Description);
        // Missione, Programma and Macroaggregato get back leading zeros a spreadsheet drops;
        // Titolo and the account code are taken as written.
        c.mission = padded(text(Mission), 2);
        c.programme = padded(text(Programme), 2);
        c.title = text(Title);
        c.macroAggregate = padded(text(Macro), 2);
        c.accountCode = text(Account);
        read << c;
        // A line without a chapter gets an empty key: it is never counted as repeated and, since
        // stored keys always hold the separator, never matches a stored chapter.
        keys << std::pair(c.chapter.isEmpty() ? QString() : chapterKey(c.chapter, c.article),
                          row.number);
    }
    const QHash<QString, QList<int>> repeated = rowsByKey(keys);
    // Stored chapters with the same key collapse into one; insert keeps the last.
    QHash<QString, Budget::Chapter> register_;
    for (const Budget::Chapter &c : stored)
        register_.insert(chapterKey(c.chapter, c.article), c);

    const TableDef &def = TableDefs::capitoli();
    for (qsizetype i = 0; i < read.size(); ++i) {
        const Budget::Chapter &c = read.at(i);
        const int rowNumber = keys.at(i).second;
        Line line;
        line.row = rowNumber;
        line.values = {c.chapter,   c.article, c.description,    c.mission,
                       c.programme, c.title,   c.macroAggregate, c.accountCode};
        QStringList problems = OfficeRules::chapterProblems(c);
        for (const QString &problem :
             {lengthProblem(def, "CAPITOLO", QStringLiteral("Capitolo"), c.chapter),
              lengthProblem(def, "ARTICOLO", QStringLiteral("Articolo"), c.article),
              lengthProblem(def, "DESCRIZIONE", QStringLiteral("Descrizione"), c.description)})
            if (!problem.isEmpty())
                problems << problem;
        const QString key = keys.at(i).first;
        // Every line of a repeated key is refused, the first one included, so no copy wins
        // silently.
        if (!key.isEmpty() && repeated.value(key).size() > 1)
            problems << repeatedProblem(QStringLiteral("Il capitolo %1").arg(c.key()),
                                        repeated.value(key), rowNumber);
        if (!problems.isEmpty()) {
            refuse(plan, line, problems);
            continue;
        }
        // Only lines free of problems get here; the key holds Capitolo and Articolo, so a
        // different article is a different chapter.
        const auto found = register_.constFind(key);
        if (found == register_.constEnd()) {
            line.outcome = Outcome::Added;
            plan.added << c;
        } else {
            const Budget::Chapter &was = found.value();
            QStringList changes;
            // Capitolo and Articolo are not compared: they are the key and are equal by
            // construction.
            compare(changes, QStringLiteral("Descrizione"), was.description, c.description);
            compare(changes, QStringLiteral("Missione"), was.mission, c.mission);
            compare(changes, QStringLiteral("Programma"), was.programme, c.programme);
            compare(changes, QStringLiteral("Titolo"), was.title, c.title);
            compare(changes, QStringLiteral("Macroaggregato"), was.macroAggregate,
                    c.macroAggregate);
            compare(changes, QStringLiteral("Piano dei conti"), was.accountCode, c.accountCode);
            if (changes.isEmpty()) {
                line.outcome = Outcome::Unchanged;
            } else {
                line.outcome = Outcome::Changed;
                line.note = changes.join(QStringLiteral("; "));
                // The stored id goes with the new values so the ledger changes that record rather
                // than adding one.
                Budget::Chapter changed = c;
                changed.id = was.id;
                plan.changed << changed;
            }
        }
        plan.lines << line;
    }
    return plan;
}

CommitmentPlan planCommitments(const Sheet &sheet, int year,
                               const QList<Budget::Commitment> &stored,
                               const QList<Budget::Chapter> &chapters)
{
    // The enumerators index both `wanted` and `at`, so their order must stay that of the list
    // below.
    enum { Year, Number, Chapter, Article, Amount, Description };
    const QList<ExpectedColumn> wanted {
        {QStringLiteral("Anno"), {QStringLiteral("anno")}},
        {QStringLiteral("Numero"), {QStringLiteral("numero")}},
        {QStringLiteral("Capitolo"), {QStringLiteral("capitolo")}},
        {QStringLiteral("Articolo"), {QStringLiteral("articolo")}, false},
        {QStringLiteral("Importo"), {QStringLiteral("importo")}},
        {QStringLiteral("Descrizione"), {QStringLiteral("descrizione")}, false},
    };
    const QList<int> at = locateColumns(headerOf(sheet), wanted);

    CommitmentPlan plan;
    // Five captions, not six: Articolo is shown inside Capitolo through chapterKey().
    plan.columns = {QStringLiteral("Anno"), QStringLiteral("Numero"), QStringLiteral("Capitolo"),
                    QStringLiteral("Importo"), QStringLiteral("Descrizione")};

    // The known chapters by the same key as the file's, so an article must match as well.
    QSet<QString> known;
    for (const Budget::Chapter &c : chapters)
        known.insert(chapterKey(c.chapter, c.article));
    QHash<QString, Budget::Commitment> register_;
    for (const Budget::Commitment &c : stored)
        register_.insert(QStringLiteral("%1/%2").arg(c.year).arg(c.number), c);

    // Lines are kept whole until every row has been read, for repeats can be told only then.
    struct Read
    {
        Line line;
        Budget::Commitment commitment;
        QStringList problems;
        QString key;
    };
    QList<Read> read;
    QList<std::pair<QString, int>> keys;
    const TableDef &def = TableDefs::impegni();
    for (qsizetype r = 1; r < sheet.rows.size(); ++r) {
        const Row &row = sheet.rows.at(r);
        const auto cell = [&](int which) { return cellAt(row, at.at(which)); };
        const auto text = [&](int which) { return cell(which).text.trimmed(); };
        Read item;
        item.line.row = row.number;
        Budget::Commitment &c = item.commitment;
        // A value that cannot be read is told as such; the rules then judge the others, with a
        // stand-in for it so that it is not told a second time as missing.
        Budget::Commitment judged;
        QStringList &problems = item.problems;

        // An empty year is not told here but left at 0 for OfficeRules; only text that is there
        // and is no whole number is unreadable.
        const std::optional<qint64> y = wholeNumber(cell(Year));
        if (!text(Year).isEmpty() && !y)
            problems << QStringLiteral("Anno non valido: %1").arg(quoted(text(Year)));
        c.year = int(y.value_or(0));
        const std::optional<qint64> n = wholeNumber(cell(Number));
        if (!text(Number).isEmpty() && !n)
            problems << QStringLiteral("Numero non valido: %1").arg(quoted(text(Number)));
        c.number = n.value_or(0);

        c.chapter = text(Chapter);
        c.article = text(Article);
        // Only without an Articolo column: "123/4" gives chapter "123" and article "4"; everything
        // after the first slash is the article, so "123/4/5" gives "4/5".
        if (at.at(Article) < 0 && c.chapter.contains(u'/')) {
            c.article = c.chapter.section(u'/', 1).trimmed();
            c.chapter = c.chapter.section(u'/', 0, 0).trimmed();
        }

        const Cell amount = cell(Amount);
        // A number cell is taken as is; text must be written the Italian way.
        std::optional<double> value
            = amount.number ? amount.number : italianAmount(amount.text.trimmed());
        if (!text(Amount).isEmpty() && !value) {
            problems << QStringLiteral("Importo non leggibile: %1").arg(quoted(text(Amount)));
        } else if (value && std::abs(*value * 100 - std::round(*value * 100)) > 1e-6) {
            problems
                << QStringLiteral("Importo con più di due decimali: %1").arg(quoted(text(Amount)));
            value.reset();
        }
        // Rounded to cents, so an amount read from a number cell as 12.3000000001 is stored as
        // 12.30.
        c.amount = value ? std::round(*value * 100) / 100 : 0.0;
        c.description = text(Description);

        judged = c;
        if (!text(Year).isEmpty() && !y)
            judged.year = year > 0 ? year : 2000;
        if (!text(Number).isEmpty() && !n)
            judged.number = 1;
        if (!text(Amount).isEmpty() && !value)
            judged.amount = 1.0;
        problems << OfficeRules::commitmentProblems(judged);
        // Told only when an open year is given and the file's year was read and is above 0; an
        // empty or 0 year is left to OfficeRules.
        if (year > 0 && y && c.year != year && c.year > 0)
            problems << QStringLiteral("L'impegno è dell'anno %1, non dell'esercizio aperto (%2)")
                            .arg(c.year)
                            .arg(year);
        // An empty chapter is not looked up here but left to the rules.
        if (!c.chapter.isEmpty() && !known.contains(chapterKey(c.chapter, c.article)))
            problems << QStringLiteral("Il capitolo %1 non è nell'elenco dei capitoli")
                            .arg(c.chapterKey());
        for (const QString &problem :
             {lengthProblem(def, "DESCRIZIONE", QStringLiteral("Descrizione"), c.description)})
            if (!problem.isEmpty())
                problems << problem;

        // Anno and Numero as written, the amount formatted once read or else its text, so a
        // refused line shows what the file holds.
        item.line.values = {text(Year), text(Number), c.chapterKey(),
                            value ? formatMoney(c.amount) : text(Amount), c.description};
        // Keyed only when both year and number were read, e.g. "2024/15"; otherwise it can be
        // neither repeated nor matched.
        item.key = y && n ? QStringLiteral("%1/%2").arg(c.year).arg(c.number) : QString();
        keys << std::pair(item.key, row.number);
        read << item;
    }

    const QHash<QString, QList<int>> repeated = rowsByKey(keys);
    // Second pass: repeats are now known, so every line can be judged.
    for (Read &item : read) {
        const Budget::Commitment &c = item.commitment;
        if (!item.key.isEmpty() && repeated.value(item.key).size() > 1)
            item.problems << repeatedProblem(
                QStringLiteral("L'impegno %1/%2").arg(c.year).arg(c.number),
                repeated.value(item.key), item.line.row);
        if (!item.problems.isEmpty()) {
            refuse(plan, item.line, item.problems);
            continue;
        }
        const auto found = register_.constFind(item.key);
        if (found == register_.constEnd()) {
            item.line.outcome = Outcome::Added;
            plan.added << c;
        } else {
            const Budget::Commitment &was = found.value();
            QStringList changes;
            // Chapter and article are compared together, as the chapterKey() text shown in the
            // preview.
            compare(changes, QStringLiteral("Capitolo"), was.chapterKey(), c.chapterKey());
            // Amounts are compared through OfficeRules::cents rather than as doubles, and
            // formatted only when they differ.
            if (OfficeRules::cents(was.amount) != OfficeRules::cents(c.amount))
                compare(changes, QStringLiteral("Importo"), formatMoney(was.amount),
                        formatMoney(c.amount));
            compare(changes, QStringLiteral("Descrizione"), was.description, c.description);
            if (changes.isEmpty()) {
                item.line.outcome = Outcome::Unchanged;
            } else {
                item.line.outcome = Outcome::Changed;
                item.line.note = changes.join(QStringLiteral("; "));
                Budget::Commitment changed = c;
                changed.id = was.id;
                plan.changed << changed;
            }
        }
        plan.lines << item.line;
    }
    return plan;
}

} // namespace BudgetImport
