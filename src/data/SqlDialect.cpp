/*
 * Rewrites statements of the earlier engine's SQL into SQLite's dialect and splits scripts into
 * statements. translate first rewrites every ROUND(... TO n), then drops NOAUTOINC, then turns a
 * DATE column type into TEXT in ALTER TABLE ... ADD. splitScript cuts at semicolons and line ends
 * that fall outside quotes.
 */
#include "data/SqlDialect.h"

#include <QRegularExpression>

namespace {

// Rewrites every ROUND( expr TO n ) into ROUND( expr, n ), minding nested brackets and quotes.
QString translateRound(const QString &sql)
{
    static const QRegularExpression roundOpen(QStringLiteral("\\bROUND\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression toKeyword(QStringLiteral("^\\s+TO\\s+"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch m = roundOpen.match(out, from);
        if (!m.hasMatch())
            break;
        // Scanning starts just after "ROUND(" at depth 1. Quoted text is skipped, so brackets or
        // TO inside a string are ignored. Only a TO at depth 1 is replaced. Example: in
        // ROUND(SUM(a) TO 2) the space after ")" is at depth 1, " TO " matches, and the text
        // becomes ROUND(SUM(a), 2).
        int depth = 1;
        QChar quote;
        const qsizetype start = m.capturedEnd();
        for (qsizetype i = start; i < out.size() && depth > 0; ++i) {
            const QChar c = out.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            } else if (c == QLatin1Char(')')) {
                --depth;
            } else if (depth == 1 && c.isSpace()) {
                const QRegularExpressionMatch to
                    = toKeyword.match(out.mid(i), 0, QRegularExpression::NormalMatch,
                                      QRegularExpression::AnchorAtOffsetMatchOption);
                if (to.hasMatch()) {
                    // Only the first top-level TO of each ROUND is replaced; the scan of this
                    // ROUND then ends.
                    out.replace(i, to.capturedLength(), QStringLiteral(", "));
                    break;
                }
            }
        }
        // The next search starts right after this ROUND's opening bracket, so a ROUND nested in
        // its arguments is found too. The replacement changed text only after that point.
        from = start;
    }
    return out;
}

} // namespace

namespace SqlDialect {

QString translate(const QString &sql)
{
    static const QRegularExpression noAutoInc(QStringLiteral("\\s*\\bNOAUTOINC\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alterAddDate(
        QStringLiteral("^(\\s*ALTER\\s+TABLE\\s+\\S+\\s+ADD\\s+(?:COLUMN\\s+)?\\S+\\s+)DATE\\b"),
        QRegularExpression::CaseInsensitiveOption);

    QString out = translateRound(sql);
    out.replace(noAutoInc, QString());
    // The pattern is anchored at the start, so only a statement that begins with ALTER TABLE is
    // changed. \1 keeps the table, the optional COLUMN and the column name.
    out.replace(alterAddDate, QStringLiteral("\\1TEXT"));
    return out;
}

QStringList splitScript(const QString &script)
{
    QStringList statements;
    QString current;
    QChar quote;
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    // Inside quotes, a ";" or a line break stays in the statement. Example: "UPDATE t SET x='a;b';
    // DELETE FROM t" gives two statements.
    for (const QChar c : script) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            flush();
        } else {
            current += c;
        }
    }
    // Keeps a final statement that has no closing ";" or line break.
    flush();
    return statements;
}

} // namespace SqlDialect
