/*
 * Checks expense coding, commitments, CIGs, cash payments and ceilings, and returns refusal or
 * warning texts, with empty meaning none. Each check depends only on its arguments. Money
 * comparisons all go through cents(), so the rounding error of a double cannot tip a boundary.
 */
#include "data/OfficeRules.h"

#include "core/Money.h"

#include <QRegularExpression>
#include <cmath>

namespace OfficeRules {

// Rounds to the nearest cent. For example, 0.1 + 0.2 is 0.30000000000000004 as a double and
// becomes 30 cents.
qint64 cents(double amount)
{
    return std::llround(amount * 100.0);
}

namespace {
QString euro(double amount)
{
    return QStringLiteral("€ ") + formatMoney(amount);
}

// A code needs both the exact length and only digits. For example, "7" fails for length 2 and "7a"
// fails for any length.
bool allDigits(const QString &code, int length)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return code.size() == length && digits.match(code).hasMatch();
}

// A blank or whitespace-only code counts as missing. Any other code is checked untrimmed, so " 01"
// fails as three characters. For example, programme "1" gives "Programma "1" non valido: servono 2
// cifre". `feminine` only sets the ending of the adjective.
QString digitsProblem(const QString &code, const char *name, int length, bool feminine = false)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("%1 mancante").arg(QLatin1String(name));
    if (allDigits(code, length))
        return {};
    return QStringLiteral("%1 \"%2\" non %3: %4")
        .arg(QLatin1String(name), code,
             feminine ? QStringLiteral("valida") : QStringLiteral("valido"),
             length == 1 ? QStringLiteral("serve una cifra")
                         : QStringLiteral("servono %1 cifre").arg(length));
}
} // namespace

QString missionProblem(const QString &code)
{
    return digitsProblem(code, "Missione", 2, true);
}

QString programmeProblem(const QString &code)
{
    return digitsProblem(code, "Programma", 2);
}

QString titleProblem(const QString &code)
{
    return digitsProblem(code, "Titolo", 1);
}

QString macroAggregateProblem(const QString &code)
{
    return digitsProblem(code, "Macroaggregato", 2);
}

// A blank code is reported as missing. Anything else must match the whole pattern, so a
// fourth-level code, lowercase "u" or trailing spaces are all rejected.
QString accountCodeProblem(const QString &code)
{
    if (code.trimmed().isEmpty())
        return QStringLiteral("Piano dei conti mancante");
    // Spending codes of the fifth level: U, then one, two, two, two and three digits.
    static const QRegularExpression shape(
        QStringLiteral("^U\\.[0-9]\\.[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\.[0-9]{3}$"));
    if (shape.match(code).hasMatch())
        return {};
    return QStringLiteral("Piano dei conti \"%1\" non valido: serve il quinto livello nella forma "
                          "U.1.03.01.02.001")
        .arg(code);
}

// Problems are listed as chapter, description, then each code check in turn. Every failing check
// adds its own line, so a chapter can collect up to seven problems.
QStringList chapterProblems(const Budget::Chapter &c)
{
    QStringList problems;
    if (c.chapter.trimmed().isEmpty())
        problems << QStringLiteral("Capitolo mancante");
    if (c.description.trimmed().isEmpty())
        problems << QStringLiteral("Descrizione mancante");
    for (const QString &problem :
         {missionProblem(c.mission), programmeProblem(c.programme), titleProblem(c.title),
          macroAggregateProblem(c.macroAggregate), accountCodeProblem(c.accountCode)})
        if (!problem.isEmpty())
            problems << problem;
    return problems;
}

// Years from 2000 to 9999 are both accepted. The amount is judged in cents, so 0.004 rounds to
// zero and is refused.
QStringList commitmentProblems(const Budget::Commitment &c)
{
    QStringList problems;
    if (c.year < 2000 || c.year > 9999)
        problems << QStringLiteral("Anno non valido");
    if (c.number <= 0)
        problems << QStringLiteral("Numero d'impegno non valido");
    if (c.chapter.trimmed().isEmpty())
        problems << QStringLiteral("Capitolo mancante");
    if (cents(c.amount) <= 0)
        problems << QStringLiteral("L'importo dell'impegno deve essere maggiore di zero");
    return problems;
}

// There is no trimming and no case folding, so lowercase letters or a surrounding space make the
// CIG invalid.
QString cigProblem(const QString &cig)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]{10}$"));
    if (shape.match(cig).hasMatch())
        return {};
    return QStringLiteral("Il CIG \"%1\" non è valido: sono dieci caratteri, lettere maiuscole e "
                          "cifre.")
        .arg(cig);
}

double amountToPayee(double amount, const Budget::VoucherExtras &extras)
{
    // For example, 122.00 with 22.00 of retained VAT under split payment gives 100.00. Without
    // split payment the amount passes through unchanged.
    return extras.splitPayment ? amount - extras.retainedVat : amount;
}

// Only cash is refused, and only at the threshold or above. For example, with a threshold of 5000,
// 4999.99 is 499999 cents and passes, while 5000.00 is refused.
QString cashRefusal(Budget::PaymentMeans means, double amount, double threshold)
{
    if (means != Budget::PaymentMeans::Cash || cents(amount) < cents(threshold))
        return {};
    return QStringLiteral("Non è possibile pagare in contanti %1: il pagamento in contanti a uno "
                          "stesso beneficiario deve restare sotto %2 (art. 49 D.Lgs 231/2007).\n"
                          "Scegliere un altro mezzo di pagamento.")
        .arg(euro(amount), euro(threshold));
}

// There is no warning without other payments that day, nor when this payment reaches the threshold
// by itself, which cashRefusal already covers. The other payments are added without checking each
// one. For example, 3000 plus 2500 against 5000 is 550000 cents, giving a warning about two
// payments.
QString splitCashWarning(double amount, const QList<double> &sameDayCash, double threshold)
{
    if (sameDayCash.isEmpty() || cents(amount) >= cents(threshold))
        return {};
    qint64 together = cents(amount);
    for (double other : sameDayCash)
        together += cents(other);
    if (together < cents(threshold))
        return {};
    return QStringLiteral("Con questo pagamento i pagamenti in contanti allo stesso fornitore "
                          "nello stesso giorno sono %1 in tutto (%2 pagamenti), non meno di %3: "
                          "può trattarsi di un pagamento frazionato.")
        .arg(euro(double(together) / 100.0))
        .arg(sameDayCash.size() + 1)
        .arg(euro(threshold));
}

QString commitmentWarning(const Budget::Commitment &c, double usedByOthers, double voucherTotal)
{
    // `left` goes negative when others have already used more than the commitment, so any positive
    // voucher then warns. For example, 1000 with 800 used leaves 200.00, which fits exactly, and
    // 200.01 warns.
    const qint64 left = cents(c.amount) - cents(usedByOthers);
    if (cents(voucherTotal) <= left)
        return {};
    return QStringLiteral("Il buono supera quanto resta dell'impegno n. %1/%2.\n\n"
                          "Importo del buono: %3\nResiduo dell'impegno: %4")
        .arg(c.number)
        .arg(c.year)
        .arg(euro(voucherTotal), euro(double(left) / 100.0));
}

QString ceilingRefusal(const Budget::ExpenseKind &kind, bool documented, double voucherTotal)
{
    // An unset ceiling means the kind has no limit for that case. Equal to the ceiling in cents
    // still passes.
    const std::optional<double> &ceiling = documented ? kind.ceiling : kind.undocumentedCeiling;
    if (!ceiling || cents(voucherTotal) <= cents(*ceiling))
        return {};
    return QStringLiteral("Il buono supera il massimale del regolamento per \"%1\"%2.\n\n"
                          "Importo del buono: %3\nMassimale: %4")
        .arg(kind.description, documented ? QString() : QStringLiteral(" (spesa non documentata)"),
             euro(voucherTotal), euro(*ceiling));
}

QString extrasRefusal(const Budget::VoucherExtras &extras)
{
    // Coding comes first: incomplete coding without the "to complete" mark stops here, before the
    // CIG is looked at.
    if (!extras.codingComplete() && !extras.codingToComplete)
        return QStringLiteral("La codifica del buono è incompleta: scegliere il capitolo con la "
                              "sua codifica armonizzata, oppure segnare \"codifica da "
                              "completare\".");
    // An empty CIG raises no refusal here; only a non-empty one is checked for shape.
    if (!extras.cig.isEmpty())
        return cigProblem(extras.cig);
    return {};
}

QString findingText(Finding finding)
{
    switch (finding) {
    case Finding::CodingMissing:
        return QStringLiteral("Codifica mancante o incompleta");
    case Finding::CodingToComplete:
        return QStringLiteral("Codifica da completare");
    case Finding::CommitmentExceeded:
        return QStringLiteral("Impegno superato");
    case Finding::CeilingExceeded:
        return QStringLiteral("Massimale del tipo di spesa superato");
    case Finding::CashOverThreshold:
        return QStringLiteral("Contanti oltre la soglia");
    case Finding::CashSplit:
        return QStringLiteral("Pagamento in contanti frazionato");
    case Finding::CigMissing:
        return QStringLiteral("CIG ed esenzione mancanti");
    case Finding::GenericDescription:
        return QStringLiteral("Descrizione generica");
    case Finding::DateOutsideYear:
        return QStringLiteral("Data fuori dall'esercizio");
    case Finding::PaidBeforeIssued:
        return QStringLiteral("Pagamento anteriore al buono");
    }
    // Reached only by a value outside the listed enumerators, which gets empty text.
    return {};
}

namespace {
// Letters and digits only, lower case, words separated by one space.
QString plainWords(const QString &text)
{
    // `space` marks a run of separators, and the single space is written only before the next
    // letter or digit. So leading and trailing punctuation leave nothing, and "  Spese, diverse."
    // becomes "spese diverse".
    QString out;
    bool space = false;
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
            if (space && !out.isEmpty())
                out += QLatin1Char(' ');
            out += c;
            space = false;
        } else {
            space = true;
        }
    }
    return out;
}
} // namespace

bool genericDescription(const QString &description, const QStringList &genericWords)
{
    const QString plain = plainWords(description);
    if (plain.isEmpty())
        return true;
    // A generic word that reduces to nothing is skipped. Otherwise an empty or punctuation-only
    // entry would never match, because an empty description has already returned true above.
    for (const QString &word : genericWords)
        if (!plainWords(word).isEmpty() && plain == plainWords(word))
            return true;
    return false;
}

} // namespace OfficeRules
