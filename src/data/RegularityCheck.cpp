#include "data/RegularityCheck.h"

#include "core/Money.h"
#include "data/TDm.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace RegularityCheck {

namespace {

// The year's vouchers with everything the check reads of them, in one statement: the
// statements in their table's order, each voucher once per item (once with NULLs when it has
// none), its items in their order, with its supplier and its extras (at most one row). The
// commitments and the kinds of expense are registers of the other connection: they are read on
// their own and joined in memory.
const QString kYearRows = QStringLiteral(
    "SELECT r.ID_RENDICONTO, r.N_Rendiconto,"
    " b.rowid, b.ID_BUONO, b.N_Buono, b.Data_B, b.Data_pag, b.Totale1, b.Imp_Pag, b.flag,"
    " b.Id_Ditte, d.RagSoc,"
    " a.rowid, a.CAPITOLO, a.ARTICOLO, a.ANNO_IMPEGNO, a.NUMERO_IMPEGNO, a.MISSIONE,"
    " a.PROGRAMMA, a.TITOLO, a.MACROAGGREGATO, a.PIANO_CONTI, a.DA_COMPLETARE, a.CIG,"
    " a.ESENZIONE_CIG, a.ID_TIPO_SPESA, a.DOCUMENTATA, a.MEZZO_PAGAMENTO,"
    " v.rowid, v.Prodotto"
    " FROM Rendiconto r"
    " JOIN ARCHIVIO_BUONI b ON b.id_rendiconto = r.ID_RENDICONTO"
    " LEFT JOIN Ditte d ON d.Id_Ditta = b.Id_Ditte"
    " LEFT JOIN BUONI_AGGIUNTIVI a ON a.ID_BUONO = b.ID_BUONO"
    " LEFT JOIN buoni_items v ON v.ID_BUONO = b.ID_BUONO"
    " WHERE r.ID_Esercizio = ?1 ORDER BY r.ID_Esercizio, r.rowid, b.rowid, v.rowid");

enum Column {
    StatementId,
    StatementNumber,
    VoucherRow,
    VoucherId,
    VoucherNumber,
    IssuedOn,
    PaidOn,
    Total,
    Paid,
    PaidFlag,
    SupplierId,
    SupplierName,
    ExtrasRow,
    Chapter,
    Article,
    CommitmentYear,
    CommitmentNumber,
    Mission,
    Programme,
    Title,
    MacroAggregate,
    AccountCode,
    ToComplete,
    Cig,
    CigExemption,
    KindId,
    Documented,
    Means,
    ItemRow,
    Product,
};

// The texts of a year repeat: a handful of codes, the office's exemption, the same products and
// suppliers. Each text is made a QString once and given again to every row that holds it.
class Texts
{
public:
    QString read(const Statement &row, int column)
    {
        const std::optional<QByteArrayView> utf8 = row.columnUtf8(column);
        if (!utf8)
            return row.columnString(column); // a number where a text was expected
        if (utf8->isNull())
            return QString();
        const std::string_view key(utf8->data(), size_t(utf8->size()));
        if (const auto found = m_known.find(key); found != m_known.end())
            return found->second;
        QString text = QString::fromUtf8(*utf8);
        // A text met once (a CIG) is not worth keeping; the map stays small on a long year.
        if (m_known.size() < kKept)
            m_known.emplace(std::string(key), text);
        return text;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view text) const
        {
            return std::hash<std::string_view> {}(text);
        }
    };
    static constexpr size_t kKept = 4096;
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_known;
};

Date dateAt(const Statement &row, int column)
{
    if (const std::optional<QByteArrayView> utf8 = row.columnUtf8(column))
        return Date::fromIsoUtf8(*utf8);
    return Date::fromIso(row.columnString(column));
}

// A yes/no letter of the extras: "S" is yes.
bool yes(const QString &code)
{
    return code.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// The harmonised coding's fields that are missing or wrong, in their order, as the detail of a
// finding names them: "mancano la missione e il piano dei conti".
QString codingProblems(const Budget::VoucherExtras &x)
{
    QStringList missing;
    QStringList wrong;
    const auto check
        = [&](const QString &value, const char *name, QString (*problem)(const QString &)) {
              if (value.trimmed().isEmpty())
                  missing << QString::fromUtf8(name);
              else if (problem)
                  if (const QString why = problem(value); !why.isEmpty())
                      wrong << why;
          };
    check(x.chapter, "il capitolo", nullptr);
    check(x.mission, "la missione", &OfficeRules::missionProblem);
    check(x.programme, "il programma", &OfficeRules::programmeProblem);
    check(x.title, "il titolo", &OfficeRules::titleProblem);
    check(x.macroAggregate, "il macroaggregato", &OfficeRules::macroAggregateProblem);
    check(x.accountCode, "il piano dei conti", &OfficeRules::accountCodeProblem);
    QStringList parts;
    if (missing.size() == 1) {
        parts << QStringLiteral("manca ") + missing.first();
    } else if (!missing.isEmpty()) {
        const QString last = missing.takeLast();
        parts << QStringLiteral("mancano ") + missing.join(QStringLiteral(", "))
                + QStringLiteral(" e ") + last;
    }
    parts << wrong;
    return parts.join(QStringLiteral("; "));
}

QString commitmentName(int year, qint64 number)
{
    return QStringLiteral("n. %1/%2").arg(number).arg(year);
}

Budget::Commitment commitmentOf(const CheckedVoucher &v)
{
    Budget::Commitment c;
    c.year = v.extras.commitmentYear;
    c.number = v.extras.commitmentNumber;
    c.chapter = v.extras.chapter;
    c.article = v.extras.article;
    c.amount = v.commitmentAmount.value_or(0.0);
    return c;
}

bool namesCommitment(const CheckedVoucher &v)
{
    return v.hasExtras && v.extras.commitmentNumber != 0;
}

// The vouchers that take a commitment beyond its amount, with the warning: each commitment's
// vouchers are added up in the order of their numbers.
QHash<qsizetype, QString> commitmentsExceeded(const QVector<CheckedVoucher> &vouchers)
{
    QVector<qsizetype> charged;
    for (qsizetype i = 0; i < vouchers.size(); ++i)
        if (namesCommitment(vouchers.at(i)) && vouchers.at(i).commitmentAmount)
            charged.append(i);
    std::stable_sort(charged.begin(), charged.end(), [&](qsizetype a, qsizetype b) {
        const CheckedVoucher &x = vouchers.at(a);
        const CheckedVoucher &y = vouchers.at(b);
        return std::tie(x.extras.commitmentYear, x.extras.commitmentNumber, x.number)
            < std::tie(y.extras.commitmentYear, y.extras.commitmentNumber, y.number);
    });
    QHash<qsizetype, QString> exceeded;
    qint64 used = 0;
    for (qsizetype k = 0; k < charged.size(); ++k) {
        const CheckedVoucher &v = vouchers.at(charged.at(k));
        if (k == 0
            || v.extras.commitmentYear != vouchers.at(charged.at(k - 1)).extras.commitmentYear
            || v.extras.commitmentNumber != vouchers.at(charged.at(k - 1)).extras.commitmentNumber)
            used = 0;
        const QString warning
            = OfficeRules::commitmentWarning(commitmentOf(v), double(used) / 100.0, v.total);
        if (!warning.isEmpty())
            exceeded.insert(charged.at(k), warning);
        used += OfficeRules::cents(v.total);
    }
    return exceeded;
}

// The cash payments of a supplier on one day that together reach the threshold, with the
// warning. The day is the payment's, or the voucher's when it has not been paid yet.
QHash<qsizetype, QString> cashSplits(const QVector<CheckedVoucher> &vouchers, double threshold)
{
    QHash<QPair<qint64, qint64>, QVector<qsizetype>> days;
    for (qsizetype i = 0; i < vouchers.size(); ++i) {
        const CheckedVoucher &v = vouchers.at(i);
        if (!v.hasExtras || v.extras.means != Budget::PaymentMeans::Cash || v.supplierId == 0)
            continue;
        const Date day = v.paidOn.isSet() ? v.paidOn : v.date;
        days[qMakePair(v.supplierId, day.serial())].append(i);
    }
    QHash<qsizetype, QString> split;
    for (const QVector<qsizetype> &same : std::as_const(days)) {
        if (same.size() < 2)
            continue;
        for (const qsizetype i : same) {
            QList<double> others;
            for (const qsizetype j : same)
                if (j != i)
                    others.append(payment(vouchers.at(j)));
            const QString warning
                = OfficeRules::splitCashWarning(payment(vouchers.at(i)), others, threshold);
            if (!warning.isEmpty())
                split.insert(i, warning);
        }
    }
    return split;
}

QString quoted(const QString &text)
{
    return QStringLiteral("«%1»").arg(text.trimmed());
}

} // namespace

double payment(const CheckedVoucher &voucher)
{
    // What the supplier receives, as the payment window weighs it.
    return OfficeRules::amountToPayee(voucher.isPaid ? voucher.paid : voucher.total,
                                      voucher.extras);
}

QVector<CheckedVoucher> readYear(TDm &dm, qint64 yearId)
{
    Statement row = dm.DataBase.prepare(kYearRows);
    row.bind(1, yearId);
    Texts texts;
    QVector<CheckedVoucher> vouchers;
    QHash<qint64, QString> suppliers;
    qint64 statementRow = 0;
    qint64 statementNumber = 0;
    qint64 voucherRow = 0;
    bool first = true;
    while (row.step()) {
        if (first || row.columnInt64(StatementId) != statementRow) {
            statementRow = row.columnInt64(StatementId);
            statementNumber = row.columnInt64(StatementNumber);
        }
        if (first || row.columnInt64(VoucherRow) != voucherRow) {
            first = false;
            voucherRow = row.columnInt64(VoucherRow);
            CheckedVoucher &v = vouchers.emplaceBack();
            v.statementId = statementRow;
            v.statementNumber = statementNumber;
            v.id = row.columnInt64(VoucherId);
            v.number = row.columnInt64(VoucherNumber);
            v.date = dateAt(row, IssuedOn);
            v.paidOn = dateAt(row, PaidOn);
            v.total = row.columnDouble(Total);
            v.paid = row.columnDouble(Paid);
            v.isPaid = texts.read(row, PaidFlag) == QLatin1String("E");
            v.supplierId = row.columnInt64(SupplierId);
            v.supplier = texts.read(row, SupplierName);
            v.hasExtras = !row.columnIsNull(ExtrasRow);
            if (v.hasExtras) {
                Budget::VoucherExtras &x = v.extras;
                x.voucherId = v.id;
                x.chapter = texts.read(row, Chapter);
                x.article = texts.read(row, Article);
                x.commitmentYear = int(row.columnInt64(CommitmentYear));
                x.commitmentNumber = row.columnInt64(CommitmentNumber);
                x.mission = texts.read(row, Mission);
                x.programme = texts.read(row, Programme);
                x.title = texts.read(row, Title);
                x.macroAggregate = texts.read(row, MacroAggregate);
                x.accountCode = texts.read(row, AccountCode);
                x.codingToComplete = yes(texts.read(row, ToComplete));
                x.cig = texts.read(row, Cig);
                x.cigExemption = texts.read(row, CigExemption);
                x.expenseKindId = row.columnInt64(KindId);
                // A voucher is documented unless it says it is not.
                x.documented
                    = texts.read(row, Documented).compare(QLatin1String("N"), Qt::CaseInsensitive)
                    != 0;
                x.means = Budget::meansFromCode(texts.read(row, Means));
            }
        }
        if (!row.columnIsNull(ItemRow))
            vouchers.last().items.append(texts.read(row, Product));
    }

    // The commitments of the years the vouchers name, and the catalogue of the kinds.
    QSet<int> years;
    for (const CheckedVoucher &v : std::as_const(vouchers))
        if (v.hasExtras && v.extras.commitmentNumber != 0)
            years.insert(v.extras.commitmentYear);
    QHash<QPair<int, qint64>, double> commitments;
    for (const int year : std::as_const(years))
        for (const Budget::Commitment &c : Budget::commitments(dm, year))
            commitments.insert(qMakePair(c.year, c.number), c.amount);
    QHash<qint64, Budget::ExpenseKind> kinds;
    for (const Budget::ExpenseKind &kind : Budget::expenseKinds(dm))
        kinds.insert(kind.id, kind);
    for (CheckedVoucher &v : vouchers) {
        if (!v.hasExtras)
            continue;
        const auto commitment
            = commitments.constFind(qMakePair(v.extras.commitmentYear, v.extras.commitmentNumber));
        if (commitment != commitments.cend())
            v.commitmentAmount = *commitment;
        const auto kind = kinds.constFind(v.extras.expenseKindId);
        if (kind != kinds.cend())
            v.kind = *kind;
    }
    return vouchers;
}

QList<Finding> findings(const QVector<CheckedVoucher> &vouchers, int year,
                        const Budget::Settings &settings, qint64 statementId)
{
    using F = OfficeRules::Finding;
    const QHash<qsizetype, QString> exceeded = commitmentsExceeded(vouchers);
    const QHash<qsizetype, QString> split = cashSplits(vouchers, settings.cashThreshold);
    // The same products come back all year: each text is judged once.
    QHash<QString, bool> generic;
    const auto isGeneric = [&](const QString &text) {
        auto found = generic.find(text);
        if (found == generic.end())
            found = generic.insert(text,
                                   OfficeRules::genericDescription(text, settings.genericWords));
        return *found;
    };

    // The list goes by statement, in the order they were given, and by voucher number in each.
    QVector<qsizetype> order;
    QVector<int> statementOrdinal(vouchers.size());
    for (qsizetype i = 0; i < vouchers.size(); ++i) {
        statementOrdinal[i] = i > 0 && vouchers.at(i).statementId == vouchers.at(i - 1).statementId
            ? statementOrdinal.at(i - 1)
            : (i > 0 ? statementOrdinal.at(i - 1) + 1 : 0);
        if (statementId == 0 || vouchers.at(i).statementId == statementId)
            order.append(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return std::make_pair(statementOrdinal.at(a), vouchers.at(a).number)
            < std::make_pair(statementOrdinal.at(b), vouchers.at(b).number);
    });

    QList<Finding> found;
    for (const qsizetype i : std::as_const(order)) {
        const CheckedVoucher &v = vouchers.at(i);
        const auto add = [&](F finding, const QString &detail) {
            found.append(Finding {v.statementId, v.statementNumber, v.id, v.number, v.date,
                                  v.supplier, v.total, finding, detail});
        };
        const Budget::VoucherExtras &x = v.extras;

        // The coding: none, incomplete, or knowingly left to complete; a commitment the
        // register does not hold cannot be checked, so it is as good as missing.
        QStringList coding;
        const bool complete = v.hasExtras && x.codingComplete();
        if (!v.hasExtras)
            coding << QStringLiteral("nessuna codifica");
        else if (!complete)
            coding << codingProblems(x);
        if (namesCommitment(v) && !v.commitmentAmount)
            coding << QStringLiteral("impegno %1 assente dall'elenco degli impegni")
                          .arg(commitmentName(x.commitmentYear, x.commitmentNumber));
        coding.removeAll(QString());
        if (x.codingToComplete)
            add(F::CodingToComplete, coding.join(QStringLiteral("; ")));
        else if (!complete || !coding.isEmpty())
            add(F::CodingMissing,
                coding.isEmpty() ? QStringLiteral("codifica incompleta")
                                 : coding.join(QStringLiteral("; ")));

        if (const auto warning = exceeded.constFind(i); warning != exceeded.cend())
            add(F::CommitmentExceeded, *warning);
        if (v.kind)
            if (const QString refusal = OfficeRules::ceilingRefusal(*v.kind, x.documented, v.total);
                !refusal.isEmpty())
                add(F::CeilingExceeded, refusal);
        if (v.hasExtras)
            if (const QString refusal
                = OfficeRules::cashRefusal(x.means, payment(v), settings.cashThreshold);
                !refusal.isEmpty())
                add(F::CashOverThreshold, refusal);
        if (const auto warning = split.constFind(i); warning != split.cend())
            add(F::CashSplit, *warning);
        if (x.cig.trimmed().isEmpty() && x.cigExemption.trimmed().isEmpty())
            add(F::CigMissing, QString());

        // A voucher says what it buys through its items: it is vague when every one of them is.
        if (v.items.isEmpty())
            add(F::GenericDescription, QStringLiteral("il buono non ha voci"));
        else if (std::all_of(v.items.cbegin(), v.items.cend(), isGeneric)) {
            QStringList texts;
            for (const QString &item : v.items)
                texts << quoted(item);
            texts.removeDuplicates();
            add(F::GenericDescription, texts.join(QStringLiteral(", ")));
        }

        if (!v.date.isSet())
            add(F::DateOutsideYear, QStringLiteral("il buono non ha data"));
        else if (v.date.year() != year)
            add(F::DateOutsideYear,
                QStringLiteral("buono del %1, esercizio %2").arg(v.date.toText()).arg(year));
        if (v.paidOn.isSet() && v.date.isSet() && v.paidOn < v.date)
            add(F::PaidBeforeIssued,
                QStringLiteral("pagato il %1, emesso il %2")
                    .arg(v.paidOn.toText(), v.date.toText()));
    }
    return found;
}

namespace {
int yearNumber(TDm &dm, qint64 yearId)
{
    Statement row
        = dm.DataBase.prepare(QStringLiteral("SELECT ANNO FROM Esercizi WHERE ID_ESERCIZIO = ?1"));
    row.bind(1, yearId);
    return row.step() ? int(row.columnInt64(0)) : 0;
}
} // namespace

Result checkYear(TDm &dm, qint64 yearId)
{
    return checkStatement(dm, yearId, 0);
}

Result checkStatement(TDm &dm, qint64 yearId, qint64 statementId)
{
    const QVector<CheckedVoucher> vouchers = readYear(dm, yearId);
    Result result;
    result.findings = findings(vouchers, yearNumber(dm, yearId), Budget::settings(dm), statementId);
    result.vouchers = statementId == 0
        ? vouchers.size()
        : std::count_if(vouchers.cbegin(), vouchers.cend(),
                        [&](const CheckedVoucher &v) { return v.statementId == statementId; });
    return result;
}

} // namespace RegularityCheck
