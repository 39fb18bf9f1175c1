/*
 * Turns the text of a report template into a ReportTemplate: a tree of bands holding text,
 * expression, page-break and nested data-band nodes, plus the page setup, the gathered style
 * sheets and the table of SUM and COUNT totals. TemplateParser reads the text in one pass with a
 * stack of open bands, where text, expressions and page breaks go into the band on top, a
 * directive opens or closes a band, and every directive and bracketed expression must close on the
 * line it opens. Only once the whole text is read does it number the nodes in print order, bind
 * each total to the data band whose rows feed it and to the band that resets it, and note what
 * each data band's rows read. The first error throws a Failure carrying its line, which parse
 * turns into a ReportError and a null template.
 */
#include "reports/ReportTemplate.h"

#include <QRegularExpression>
#include <limits>

// A line number above 0 puts both the file name and the line into the text; without one the file
// name alone is given, and with neither only the bare message.
QString ReportError::text() const
{
    if (line > 0)
        return QStringLiteral("Modello «%1», riga %2: %3").arg(file).arg(line).arg(message);
    if (!file.isEmpty())
        return QStringLiteral("Modello «%1»: %2").arg(file, message);
    return message;
}

namespace {

// The name of a band as the template writes it, used in error messages; a data band carries its
// data set name, e.g. {{data righe}}.
QString bandLabel(const TemplateBand &band)
{
    switch (band.kind) {
    case TemplateBand::Kind::Body:
        return QStringLiteral("il documento");
    case TemplateBand::Kind::PageHeader:
        return QStringLiteral("{{page-header}}");
    case TemplateBand::Kind::PageFooter:
        return QStringLiteral("{{page-footer}}");
    case TemplateBand::Kind::Title:
        return QStringLiteral("{{title}}");
    case TemplateBand::Kind::Summary:
        return QStringLiteral("{{summary}}");
    case TemplateBand::Kind::Data:
        return band.dataSet.isEmpty() ? QStringLiteral("{{data}}")
                                      : QStringLiteral("{{data %1}}").arg(band.dataSet);
    case TemplateBand::Kind::Header:
        return QStringLiteral("{{header}}");
    case TemplateBand::Kind::Footer:
        return QStringLiteral("{{footer}}");
    }
    return QString();
}

// The word that may follow {{end}} to name the band it closes; the body can never be closed, so it
// has no word.
QString kindWord(TemplateBand::Kind kind)
{
    switch (kind) {
    case TemplateBand::Kind::PageHeader:
        return QStringLiteral("page-header");
    case TemplateBand::Kind::PageFooter:
        return QStringLiteral("page-footer");
    case TemplateBand::Kind::Title:
        return QStringLiteral("title");
    case TemplateBand::Kind::Summary:
        return QStringLiteral("summary");
    case TemplateBand::Kind::Data:
        return QStringLiteral("data");
    case TemplateBand::Kind::Header:
        return QStringLiteral("header");
    case TemplateBand::Kind::Footer:
        return QStringLiteral("footer");
    case TemplateBand::Kind::Body:
        break;
    }
    return QString();
}

// The walk starts at band itself, so a band counts as inside itself; resolveAggregates uses this
// so a footer can name its own data band.
bool isInside(const TemplateBand *band, const TemplateBand *ancestor)
{
    for (const TemplateBand *b = band; b; b = b->parent)
        if (b == ancestor)
            return true;
    return false;
}

// The data band a header or footer belongs to, or the band itself.
TemplateBand *owningDataBand(TemplateBand *band)
{
    // handle creates a header or footer only while a data band is on top of the stack, and newBand
    // takes that band as parent, so the parent here is always a data band.
    if (band->kind == TemplateBand::Kind::Header || band->kind == TemplateBand::Kind::Footer)
        return band->parent;
    return band;
}

// True for a page header or footer band and for anything below one; totals, {{data}} and
// {{newpage}} are refused there.
bool inPageBand(const TemplateBand *band)
{
    for (const TemplateBand *b = band; b; b = b->parent)
        if (b->kind == TemplateBand::Kind::PageHeader || b->kind == TemplateBand::Kind::PageFooter)
            return true;
    return false;
}

// Thrown at the first error anywhere in the parse and caught only in ReportTemplate::parse, so
// parsing stops at that error with nothing to unwind by hand.
class Failure
{
public:
    Failure(int line, QString message) : line(line), message(std::move(message)) { }
    int line;
    QString message;
};

} // namespace

// Builds the band tree into the template it was given; run must be called once, on the whole text,
// since the resolving steps at its end need every node in place.
class TemplateParser
{
public:
    TemplateParser(ReportTemplate &t, const QHash<QString, ExprParseHooks::Function> &functions)
        : m_t(t)
    {
        m_hooks.extraFunctions = functions;
        // For each total the expression parser reports, the next slot of m_aggregates is made and
        // its index returned, and a PendingAggregate goes into the same slot of
        // m_pendingAggregates. nodeIndex is the current size of the open band's node list, which
        // is exactly where expression() pushes the node once parse returns, because it flushes
        // pending text before parsing.
        m_hooks.aggregate
            = [this](bool isCount, ExprPtr argument, const QString &band, QString *error) {
                  Q_UNUSED(error)
                  PendingAggregate pending;
                  pending.scope = m_stack.back();
                  pending.nodeIndex = int(m_stack.back()->nodes.size());
                  pending.bandName = band;
                  pending.line = m_line;
                  m_pendingAggregates.push_back(pending);
                  // The target stays null here; resolveAggregates fills it once the whole tree is
                  // known.
                  m_t.m_aggregates.push_back({isCount, std::move(argument), nullptr});
                  return int(m_t.m_aggregates.size()) - 1;
              };
    }

    void run(QString text)
    {
        // Style blocks go first so the scan never reads their brackets (e.g. an attribute
        // selector) as expressions.
        extractStyles(text);
        m_t.m_body = newBand(TemplateBand::Kind::Body, 0);
        m_stack.push_back(m_t.m_body);

        const int n = int(text.size());
        int i = 0;
        while (i < n) {
            const QChar c = text.at(i);
            // Doubled brackets are tested before single ones, so "[[x]]" prints "[x]" and only a
            // lone "[" starts an expression; a single "{" is plain text.
            if (c == QLatin1Char('{') && i + 1 < n && text.at(i + 1) == QLatin1Char('{')) {
                i = directive(text, i);
            } else if (c == QLatin1Char('[') && i + 1 < n && text.at(i + 1) == QLatin1Char('[')) {
                m_pendingText += QLatin1Char('[');
                i += 2;
            } else if (c == QLatin1Char(']') && i + 1 < n && text.at(i + 1) == QLatin1Char(']')) {
                m_pendingText += QLatin1Char(']');
                i += 2;
            } else if (c == QLatin1Char('[')) {
                i = expression(text, i);
            } else if (c == QLatin1Char(']')) {
                throw Failure(m_line,
                              QStringLiteral("parentesi quadra chiusa senza essere stata aperta "
                                             "(per stampare «]» scrivere «]]»)"));
            } else {
                // Directives and expressions end before a line break, so apart from directive's
                // own case, line breaks are counted only here.
                if (c == QLatin1Char('\n'))
                    ++m_line;
                m_pendingText += c;
                ++i;
            }
        }
        // Text after the last directive still belongs to the band on top; any band other than the
        // body left open is an error at the line where it was opened.
        flushText();
        if (m_stack.size() > 1) {
            const TemplateBand *open = m_stack.back();
            throw Failure(
                open->line,
                QStringLiteral("la banda %1 non è chiusa da {{end}}").arg(bandLabel(*open)));
        }
        // Both steps run after parsing ends, when no node list grows any more, so the node
        // addresses kept as keys in m_nodeOrder stay valid.
        resolveAggregates();
        analyseRows();
    }

private:
    // Where a total was written: scope together with nodeIndex finds its expression node once
    // parsing is over.
    struct PendingAggregate
    {
        TemplateBand *scope = nullptr;
        int nodeIndex = 0;
        QString bandName;
        int line = 0;
    };

    // The template owns each band through m_bands, so the raw pointers held in the tree, the stack
    // and the hashes stay valid as the vector grows. The parent is the band open at creation; the
    // body, made on an empty stack, gets none.
    TemplateBand *newBand(TemplateBand::Kind kind, int line)
    {
        auto band = std::make_unique<TemplateBand>();
        band->kind = kind;
        band->line = line;
        band->parent = m_stack.empty() ? nullptr : m_stack.back();
        m_t.m_bands.push_back(std::move(band));
        return m_t.m_bands.back().get();
    }

    // Style sheets apply to the whole document, page header and footer included, wherever they
    // stand; they leave their lines behind so the line numbers stay those of the file.
    void extractStyles(QString &text)
    {
        // The match is non-greedy, so each block ends at its own closing tag instead of the last
        // one in the file.
        static const QRegularExpression style(QStringLiteral("<style[^>]*>(.*?)</style\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
        QRegularExpressionMatch match;
        int from = 0;
        while ((match = style.match(text, from)).hasMatch()) {
            m_t.m_styleSheet += match.captured(1) + QLatin1Char('\n');
            // A block spread over three lines holds two line breaks and leaves "\n\n" behind.
            const int lines = int(match.captured(0).count(QLatin1Char('\n')));
            const QString filler(lines, QLatin1Char('\n'));
            text.replace(match.capturedStart(0), match.capturedLength(0), filler);
            // The search resumes right after the filler, which can hold no further style block.
            from = int(match.capturedStart(0)) + lines;
        }
    }

    // The line recorded is the one current at flush time, where the text ends.
    void flushText()
    {
        if (m_pendingText.isEmpty())
            return;
        TemplateNode node;
        node.kind = TemplateNode::Kind::Text;
        node.text = m_pendingText;
        node.line = m_line;
        m_stack.back()->nodes.push_back(std::move(node));
        m_pendingText.clear();
    }

    // A quote stays open until the same quote character appears again, so "[a ']' b]" ends at the
    // last bracket; there are no escapes inside quotes.
    int expression(const QString &text, int start)
    {
        // Up to the matching "]" on the same line; brackets inside quotes do not count.
        int i = start + 1;
        QChar quote;
        for (; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n'))
                break;
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char(']')) {
                break;
            }
        }
        // Reaching a line break or the end of the text without "]" is an error.
        if (i >= text.size() || text.at(i) != QLatin1Char(']'))
            throw Failure(m_line,
                          QStringLiteral("parentesi quadra aperta e non chiusa sulla stessa riga "
                                         "(per stampare «[» scrivere «[[»)"));
        const QString source = text.mid(start + 1, i - start - 1);
        // Pending text must become its node before parsing, since the aggregate hook counts the
        // band's nodes to learn where this expression will stand.
        flushText();
        QString error;
        ExprPtr expr = Expression::parse(source, m_hooks, &error);
        if (!expr)
            throw Failure(m_line, QStringLiteral("[%1]: %2").arg(source.trimmed(), error));
        TemplateNode node;
        node.kind = TemplateNode::Kind::Expression;
        node.expression = std::move(expr);
        node.line = m_line;
        m_stack.back()->nodes.push_back(std::move(node));
        return i + 1;
    }

    // Returns the position where scanning resumes: after "}}", or after the whole line when the
    // directive stands alone on it.
    int directive(const QString &text, int start)
    {
        const int close = int(text.indexOf(QLatin1String("}}"), start + 2));
        const int newline = int(text.indexOf(QLatin1Char('\n'), start));
        // "{{data" with "}}" only on the next line fails here, even though a close exists further
        // on.
        if (close < 0 || (newline >= 0 && newline < close))
            throw Failure(m_line, QStringLiteral("«{{» non chiusa da «}}» sulla stessa riga"));
        const QString content = text.mid(start + 2, close - start - 2).trimmed();
        int next = close + 2;

        // A directive alone on its line takes the line with it, so the HTML keeps its shape.
        const int lineEnd = newline < 0 ? int(text.size()) : newline;
        const bool blankAfter = text.mid(next, lineEnd - next).trimmed().isEmpty();
        // Only blanks lie between line start and "{{", and pending text since the last flush that
        // holds no line break is all such blanks, so truncating to after its last line break drops
        // exactly the directive's indentation.
        if (blankAfter && precededByLineStart(text, start)) {
            const int lineStart = int(m_pendingText.lastIndexOf(QLatin1Char('\n'))) + 1;
            m_pendingText.truncate(lineStart);
            if (newline >= 0) {
                next = newline + 1;
                handle(content);
                // The newline skipped here never reaches run's loop, so it is counted here, after
                // handle, so the directive's bands and errors keep the directive's own line.
                ++m_line;
                return next;
            }
            // On a last line with no line break, the blanks after "}}" are skipped to the end of
            // the text.
            next = int(text.size());
        }
        handle(content);
        return next;
    }

    // True when only blanks stand between the previous line break (or the start) and `pos`.
    static bool precededByLineStart(const QString &text, int pos)
    {
        for (int i = pos - 1; i >= 0; --i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n'))
                return true;
            if (!c.isSpace())
                return false;
        }
        return true;
    }

    void handle(const QString &content)
    {
        // The content is already trimmed, so "{{ # note }}" is a comment as well.
        if (content.startsWith(QLatin1Char('#')))
            return; // a comment for whoever adapts the template
        const QStringList words
            = content.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.isEmpty())
            throw Failure(m_line, QStringLiteral("direttiva vuota «{{}}»"));
        const QString keyword = words.first().toLower();
        TemplateBand *top = m_stack.back();

        if (keyword == QLatin1String("end")) {
            if (m_stack.size() == 1)
                throw Failure(m_line, QStringLiteral("{{end}} senza una banda aperta"));
            // In "{{end data}}" the second word must name the kind of band on top; words after it
            // are not checked.
            if (words.size() > 1 && words.at(1).toLower() != kindWord(top->kind))
                throw Failure(m_line,
                              QStringLiteral("{{%1}} chiude invece %2 (riga %3)")
                                  .arg(content, bandLabel(*top))
                                  .arg(top->line));
            // Text written before {{end}} is flushed first so it stays in the band being closed.
            flushText();
            m_stack.pop_back();
            return;
        }
        if (keyword == QLatin1String("page")) {
            if (top != m_t.m_body)
                throw Failure(m_line, QStringLiteral("{{page}} va scritta fuori da ogni banda"));
            pageSetup(words.mid(1));
            return;
        }
        if (keyword == QLatin1String("newpage")) {
            if (inPageBand(top))
                throw Failure(
                    m_line, QStringLiteral("{{newpage}} non è ammessa in %1").arg(bandLabel(*top)));
            flushText();
            TemplateNode node;
            node.kind = TemplateNode::Kind::PageBreak;
            node.line = m_line;
            top->nodes.push_back(std::move(node));
            return;
        }

        // These four bands are kept in the template's own slots, not as nodes of the body, so they
        // never print within the body's flow.
        static const QHash<QString, TemplateBand::Kind> topLevel {
            {QStringLiteral("page-header"), TemplateBand::Kind::PageHeader},
            {QStringLiteral("page-footer"), TemplateBand::Kind::PageFooter},
            {QStringLiteral("title"), TemplateBand::Kind::Title},
            {QStringLiteral("summary"), TemplateBand::Kind::Summary}};
        if (topLevel.contains(keyword)) {
            if (top != m_t.m_body)
                throw Failure(m_line,
                              QStringLiteral("{{%1}} va scritta fuori da ogni banda, non dentro %2")
                                  .arg(keyword, bandLabel(*top)));
            const TemplateBand::Kind kind = topLevel.value(keyword);
            TemplateBand **slot = kind == TemplateBand::Kind::PageHeader ? &m_t.m_pageHeader
                : kind == TemplateBand::Kind::PageFooter                 ? &m_t.m_pageFooter
                : kind == TemplateBand::Kind::Title                      ? &m_t.m_title
                                                                         : &m_t.m_summary;
            if (*slot)
                throw Failure(
                    m_line,
                    QStringLiteral("{{%1}} c'è già alla riga %2").arg(keyword).arg((*slot)->line));
            if (words.size() > 1)
                throw Failure(m_line, QStringLiteral("{{%1}} non vuole altro").arg(keyword));
            flushText();
            *slot = newBand(kind, m_line);
            m_stack.push_back(*slot);
            return;
        }
        // A header or footer is stored on its data band rather than among its nodes;
        // numberInPrintOrder reaches it through those two pointers.
        if (keyword == QLatin1String("header") || keyword == QLatin1String("footer")) {
            if (top->kind != TemplateBand::Kind::Data)
                throw Failure(
                    m_line,
                    QStringLiteral("{{%1}} va scritta dentro una banda {{data}}").arg(keyword));
            const bool header = keyword == QLatin1String("header");
            TemplateBand *&slot = header ? top->header : top->footer;
            if (slot)
                throw Failure(m_line,
                              QStringLiteral("%1 ha già {{%2}} alla riga %3")
                                  .arg(bandLabel(*top), keyword)
                                  .arg(slot->line));
            if (words.size() > 1)
                throw Failure(m_line, QStringLiteral("{{%1}} non vuole altro").arg(keyword));
            flushText();
            slot
                = newBand(header ? TemplateBand::Kind::Header : TemplateBand::Kind::Footer, m_line);
            m_stack.push_back(slot);
            return;
        }
        if (keyword == QLatin1String("data")) {
            if (inPageBand(top))
                throw Failure(
                    m_line,
                    QStringLiteral("una banda {{data}} non può stare in %1").arg(bandLabel(*top)));
            flushText();
            TemplateBand *band = newBand(TemplateBand::Kind::Data, m_line);
            // "newpage" sets the flag wherever it stands; the first identifier names the data set
            // and any other word fails, so "{{data righe newpage}}" sets both while "{{data a b}}"
            // fails on b. With no name the band keeps an empty name, the main data set.
            for (const QString &word : words.mid(1)) {
                if (word.compare(QLatin1String("newpage"), Qt::CaseInsensitive) == 0)
                    band->newPagePerRow = true;
                else if (band->dataSet.isEmpty()
                         && QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"))
                                .match(word)
                                .hasMatch())
                    band->dataSet = word;
                else
                    throw Failure(
                        m_line,
                        QStringLiteral("{{data}}: «%1» non è un nome di archivio").arg(word));
            }
            // A data band, unlike a header or footer, is also a node of its enclosing band, so it
            // prints at that point in its parent's flow.
            TemplateNode node;
            node.kind = TemplateNode::Kind::Band;
            node.band = band;
            node.line = m_line;
            top->nodes.push_back(std::move(node));
            m_stack.push_back(band);
            return;
        }
        throw Failure(m_line, QStringLiteral("direttiva sconosciuta «{{%1}}»").arg(content));
    }

    // Each word is key=value with optional quotes round the value; a word with no "=" becomes a
    // key with an empty value, which every key refuses.
    void pageSetup(const QStringList &settings)
    {
        PageSetup &page = m_t.m_page;
        for (const QString &setting : settings) {
            const int eq = int(setting.indexOf(QLatin1Char('=')));
            const QString key = setting.left(eq).toLower();
            QString value = eq < 0 ? QString() : setting.mid(eq + 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"'))
                && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            // Builds the error for the caller to throw.
            const auto bad = [&] {
                return Failure(m_line,
                               QStringLiteral("{{page}}: valore non valido «%1»").arg(setting));
            };
            if (key == QLatin1String("paper")) {
                static const QHash<QString, QPageSize::PageSizeId> papers {
                    {QStringLiteral("a3"), QPageSize::A3},
                    {QStringLiteral("a4"), QPageSize::A4},
                    {QStringLiteral("a5"), QPageSize::A5},
                    {QStringLiteral("letter"), QPageSize::Letter},
                    {QStringLiteral("legal"), QPageSize::Legal}};
                if (!papers.contains(value.toLower()))
                    throw bad();
                page.paper = papers.value(value.toLower());
            } else if (key == QLatin1String("orientation")) {
                if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0)
                    page.orientation = QPageLayout::Landscape;
                else if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0)
                    page.orientation = QPageLayout::Portrait;
                else
                    throw bad();
            } else if (key == QLatin1String("margins")) {
                // As in CSS: one value for all sides, or top,right,bottom,left.
                QList<double> mm;
                for (const QString &part : value.split(QLatin1Char(','))) {
                    bool ok = false;
                    const double v = part.trimmed().toDouble(&ok);
                    if (!ok || v < 0 || v > 100)
                        throw bad();
                    mm << v;
                }
                // "margins=10,15,20,25" gives top 10, right 15, bottom 20, left 25; QMarginsF
                // takes left, top, right, bottom, hence the reordering, and two or three values
                // are refused.
                if (mm.size() == 1)
                    page.margins = QMarginsF(mm[0], mm[0], mm[0], mm[0]);
                else if (mm.size() == 4)
                    page.margins = QMarginsF(mm[3], mm[0], mm[1], mm[2]);
                else
                    throw bad();
            } else if (key == QLatin1String("font")) {
                if (value.isEmpty())
                    throw bad();
                page.fontFamily = value;
            } else if (key == QLatin1String("fontsize")) {
                bool ok = false;
                const double size = value.toDouble(&ok);
                // Font sizes from 4 to 72 are accepted.
                if (!ok || size < 4 || size > 72)
                    throw bad();
                page.fontSize = size;
            } else {
                throw Failure(
                    m_line, QStringLiteral("{{page}}: impostazione sconosciuta «%1»").arg(setting));
            }
        }
    }

    // The order in which the document prints: title, body, summary; in a data band the header,
    // the rows (with the bands inside them), the end of the rows, the footer.
    void numberInPrintOrder(const TemplateBand *band, int &order)
    {
        if (!band)
            return;
        if (band->kind == TemplateBand::Kind::Data)
            numberInPrintOrder(band->header, order);
        for (const TemplateNode &node : band->nodes) {
            m_nodeOrder[&node] = order++;
            if (node.kind == TemplateNode::Kind::Band)
                numberInPrintOrder(node.band, order);
        }
        if (band->kind == TemplateBand::Kind::Data) {
            // The end of a band's rows gets its own number before the footer. For body [text, data
            // D, SUM] with D holding header H, node X and footer F: text 0, D's node 1, H 2, X 3,
            // rows end of D 4, F 5, SUM 6.
            m_rowsEnd[band] = order++;
            numberInPrintOrder(band->footer, order);
        }
    }

    void resolveAggregates()
    {
        // Page header and footer are never numbered; totals there are refused just below.
        int order = 0;
        numberInPrintOrder(m_t.m_title, order);
        numberInPrintOrder(m_t.m_body, order);
        numberInPrintOrder(m_t.m_summary, order);

        // The same slot indexes both vectors, since the hook pushes into both together.
        for (size_t slot = 0; slot < m_pendingAggregates.size(); ++slot) {
            const PendingAggregate &p = m_pendingAggregates[slot];
            TemplateAggregate &aggregate = m_t.m_aggregates[slot];
            const QString what
                = aggregate.isCount ? QStringLiteral("COUNT") : QStringLiteral("SUM");
            TemplateBand *scope = p.scope;
            if (inPageBand(scope))
                throw Failure(
                    p.line,
                    QStringLiteral("%1 non è ammessa nell'intestazione o nel piede di pagina")
                        .arg(what));
            // A total with no band named is only allowed directly in a footer: it sums the rows of
            // the footer's data band and is reset when that band starts.
            if (p.bandName.isEmpty()) {
                if (scope->kind == TemplateBand::Kind::Header)
                    throw Failure(
                        p.line,
                        QStringLiteral(
                            "%1 nell'intestazione di una banda: i totali si conoscono solo "
                            "nel piede ({{footer}})")
                            .arg(what));
                if (scope->kind != TemplateBand::Kind::Footer)
                    throw Failure(
                        p.line,
                        QStringLiteral("%1 fuori dal piede di una banda: va indicata la banda, "
                                       "per esempio %1(...; frdbB)")
                            .arg(what));
                aggregate.target = scope->parent;
                scope->parent->resetAtStart.push_back(int(slot));
                scope->parent->fedByRows.push_back(int(slot));
                continue;
            }
            // The print position of the total's own node.
            const int position
                = m_nodeOrder.value(&scope->nodes.at(p.nodeIndex), std::numeric_limits<int>::max());
            TemplateBand *found = nullptr;
            for (const auto &owned : m_t.m_bands) {
                TemplateBand *band = owned.get();
                if (band->kind != TemplateBand::Kind::Data
                    || band->dataSet.compare(p.bandName, Qt::CaseInsensitive) != 0)
                    continue;
                // From a data band the named band must lie strictly inside it; from a header or
                // footer, inside or equal to their data band; from title, body or summary,
                // anywhere.
                bool contained = true;
                if (scope->kind == TemplateBand::Kind::Data)
                    contained = band != scope && isInside(band, scope);
                else if (scope->kind == TemplateBand::Kind::Header
                         || scope->kind == TemplateBand::Kind::Footer)
                    contained = isInside(band, scope->parent);
                // Among candidates whose rows end before the total, the one ending last wins. From
                // a header none can qualify, since every band inside its data band ends after the
                // header.
                if (contained && m_rowsEnd.value(band, std::numeric_limits<int>::max()) < position)
                    if (!found || m_rowsEnd.value(band) > m_rowsEnd.value(found))
                        found = band;
            }
            if (!found)
                throw Failure(p.line,
                              QStringLiteral("%1: nessuna banda «%2» termina prima di questo punto")
                                  .arg(what, p.bandName));
            aggregate.target = found;
            found->fedByRows.push_back(int(slot));
            // A total in a data band's rows restarts with each row, one in a header or footer
            // restarts when its data band starts.
            TemplateBand *owner = owningDataBand(scope);
            if (scope->kind == TemplateBand::Kind::Data)
                scope->resetEachRow.push_back(int(slot));
            else if (owner->kind == TemplateBand::Kind::Data)
                owner->resetAtStart.push_back(int(slot));
            // Anywhere else the total runs over the whole document: it starts at 0 once.
        }
    }

    // For each data band, records whether its rows hold nested data bands and gathers into
    // rowDataSets what collectDataSets finds in the band's own expression nodes and in the
    // arguments of the totals its rows feed; header, footer and nested bands are not searched.
    void analyseRows()
    {
        for (const auto &owned : m_t.m_bands) {
            TemplateBand *band = owned.get();
            if (band->kind != TemplateBand::Kind::Data)
                continue;
            for (const TemplateNode &node : band->nodes) {
                if (node.kind == TemplateNode::Kind::Band)
                    band->hasNestedData = true;
                else if (node.kind == TemplateNode::Kind::Expression)
                    node.expression->collectDataSets(band->rowDataSets);
            }
            for (const int slot : band->fedByRows)
                if (const ExprPtr &argument = m_t.m_aggregates[size_t(slot)].argument)
                    argument->collectDataSets(band->rowDataSets);
        }
    }

    ReportTemplate &m_t;
    ExprParseHooks m_hooks;
    // The open bands, the body at the bottom; the top one receives new nodes.
    std::vector<TemplateBand *> m_stack;
    // Kept in step with m_t.m_aggregates, slot for slot.
    std::vector<PendingAggregate> m_pendingAggregates;
    // Both filled by numberInPrintOrder: a print position for each node, and the position where
    // each data band's rows end.
    QHash<const TemplateNode *, int> m_nodeOrder;
    QHash<const TemplateBand *, int> m_rowsEnd;
    // Text read since the last node was made, waiting to become a Text node.
    QString m_pendingText;
    // Counted from 1, the line the scan is on.
    int m_line = 1;
};

// Only a Failure is caught: on one, the error is filled in when the caller gave somewhere to put
// it, and null is returned.
std::unique_ptr<ReportTemplate>
ReportTemplate::parse(const QString &text, const QString &fileName,
                      const QHash<QString, ExprParseHooks::Function> &extraFunctions,
                      ReportError *error)
{
    auto t = std::unique_ptr<ReportTemplate>(new ReportTemplate);
    t->m_fileName = fileName;
    try {
        TemplateParser parser(*t, extraFunctions);
        parser.run(text);
    } catch (const Failure &failure) {
        if (error)
            *error = ReportError {fileName, failure.line, failure.message};
        return nullptr;
    }
    return t;
}

// Bands are created in the order their {{data}} directives appear, so nested bands come after
// their enclosing band.
std::vector<const TemplateBand *> ReportTemplate::dataBands() const
{
    std::vector<const TemplateBand *> out;
    for (const auto &band : m_bands)
        if (band->kind == TemplateBand::Kind::Data)
            out.push_back(band.get());
    return out;
}
