#include "core/XmlScan.h"

#include <QList>

namespace {

bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The name of the attribute whose "=" is at `equals`.
QStringView attributeName(QStringView text, qsizetype equals)
{
    qsizetype end = equals;
    while (end > 0 && isXmlSpace(text.at(end - 1)))
        --end;
    qsizetype begin = end;
    while (begin > 0) {
        const QChar c = text.at(begin - 1);
        if (isXmlSpace(c) || c == u'"' || c == u'\'' || c == u'=' || c == u'<')
            break;
        --begin;
    }
    return text.sliced(begin, end - begin);
}

// A start tag as the scan sees it.
struct StartTag
{
    int attributes = 0;
    int namespaces = 0; // xmlns and xmlns:prefix among the attributes
    bool empty = false; // "<a/>", which opens no level
    qsizetype end = -1; // just past its ">"; -1 when the text ends inside it
};

StartTag scanStartTag(QStringView text, qsizetype start)
{
    StartTag tag;
    for (qsizetype k = start + 1; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c == u'"' || c == u'\'') {
            // A value may hold ">" and "=": skipped whole.
            k = text.indexOf(c, k + 1);
            if (k < 0)
                return tag;
        } else if (c == u'=') {
            ++tag.attributes;
            const QStringView name = attributeName(text, k);
            if (name == u"xmlns" || name.startsWith(u"xmlns:"))
                ++tag.namespaces;
        } else if (c == u'>') {
            tag.empty = text.at(k - 1) == u'/';
            tag.end = k + 1;
            return tag;
        } else if (c == u'<') {
            return tag; // not well-formed: the reader stops here
        }
    }
    return tag;
}

// Just past the first `end` from `from`; -1 when the text ends first.
qsizetype after(QStringView text, qsizetype from, QStringView end)
{
    const qsizetype at = text.indexOf(end, from);
    return at < 0 ? -1 : at + end.size();
}

XmlExcess excess(XmlExcess::Kind kind, QStringView text, qsizetype at)
{
    return XmlExcess {kind, at, int(text.first(at).count(u'\n')) + 1};
}

} // namespace

XmlExcess scanXml(QStringView text, const XmlBounds &bounds)
{
    QList<int> open; // the namespaces each open element declares, outermost first
    int namespaces = 0; // declared by the open elements together
    qint64 elements = 0;
    qsizetype i = 0;
    while (i >= 0 && (i = text.indexOf(u'<', i)) >= 0) {
        const QStringView markup = text.sliced(i);
        if (markup.startsWith(u"<!--")) {
            i = after(text, i + 4, u"-->");
        } else if (markup.startsWith(u"<![CDATA[")) {
            i = after(text, i + 9, u"]]>");
        } else if (markup.startsWith(u"<?")) {
            i = after(text, i + 2, u"?>");
        } else if (markup.startsWith(u"<!DOCTYPE")) {
            return excess(XmlExcess::Doctype, text, i);
        } else if (markup.startsWith(u"<!")) {
            i = after(text, i + 2, u">"); // not XML: the reader stops at it
        } else if (markup.startsWith(u"</")) {
            if (!open.isEmpty())
                namespaces -= open.takeLast();
            i = after(text, i + 2, u">");
        } else {
            if (++elements > bounds.elements)
                return excess(XmlExcess::Elements, text, i);
            if (open.size() >= bounds.depth)
                return excess(XmlExcess::Depth, text, i);
            const StartTag tag = scanStartTag(text, i);
            if (tag.attributes > bounds.attributes)
                return excess(XmlExcess::Attributes, text, i);
            if (namespaces + tag.namespaces > bounds.namespaces)
                return excess(XmlExcess::Namespaces, text, i);
            if (!tag.empty) {
                open << tag.namespaces;
                namespaces += tag.namespaces;
            }
            i = tag.end;
        }
    }
    return XmlExcess {};
}
