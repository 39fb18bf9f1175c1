#include "einvoice/XmlLimits.h"

#include "einvoice/EInvoiceError.h"

#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The encoding named by an XML declaration at the start of the bytes, empty without one.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    if (!bytes.startsWith("<?xml"))
        return QByteArray();
    const QByteArray start = bytes.left(1024);
    const qsizetype end = start.indexOf("?>");
    if (end < 0)
        return QByteArray();
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    return encoding.match(QString::fromLatin1(start.left(end))).captured(2).toLatin1();
}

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

[[noreturn]] void refuse(EInvoiceError::Reason reason, const QString &what, QStringView text,
                         qsizetype at)
{
    throw EInvoiceError(reason,
                        QStringLiteral("%1 (alla riga %2): una fattura elettronica non ne ha "
                                       "tanti, e il file non viene letto.")
                            .arg(what)
                            .arg(text.first(at).count(u'\n') + 1));
}

} // namespace

void refuseDoctype()
{
    // Refused before the declaration is looked at: no entity it declares is ever expanded.
    throw EInvoiceError(EInvoiceError::Reason::Doctype,
                        QStringLiteral("Il file contiene una dichiarazione DOCTYPE, che una "
                                       "fattura elettronica non prevede: per sicurezza non "
                                       "viene letto."));
}

QString decodeInvoiceXml(const QByteArray &bytes)
{
    QStringDecoder decoder;
    if (const auto marked = QStringConverter::encodingForData(bytes, u'<')) {
        decoder = QStringDecoder(*marked);
    } else {
        const QByteArray declared = declaredEncoding(bytes);
        decoder = declared.isEmpty() ? QStringDecoder(QStringConverter::Utf8)
                                     : QStringDecoder(declared.constData());
        if (!decoder.isValid())
            throw EInvoiceError(EInvoiceError::Reason::MalformedXml,
                                QStringLiteral("Il file dichiara la codifica dei caratteri «%1», "
                                               "che non si può leggere.")
                                    .arg(QString::fromLatin1(declared)));
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw EInvoiceError(EInvoiceError::Reason::MalformedXml,
                            QStringLiteral("Il file non è un documento XML ben formato: contiene "
                                           "byte che non sono testo nella codifica %1.")
                                .arg(QString::fromLatin1(decoder.name())));
    return text;
}

void checkXmlLimits(QStringView text)
{
    QList<int> open; // the namespaces each open element declares, outermost first
    int namespaces = 0; // declared by the open elements together
    int elements = 0;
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
            refuseDoctype();
        } else if (markup.startsWith(u"<!")) {
            i = after(text, i + 2, u">"); // not XML: the reader stops at it
        } else if (markup.startsWith(u"</")) {
            if (!open.isEmpty())
                namespaces -= open.takeLast();
            i = after(text, i + 2, u">");
        } else {
            if (++elements > kMaxXmlElements)
                refuse(EInvoiceError::Reason::TooManyElements,
                       QStringLiteral("Il file contiene più di %1 elementi XML")
                           .arg(QLocale().toString(kMaxXmlElements)),
                       text, i);
            if (open.size() >= kMaxXmlDepth)
                refuse(EInvoiceError::Reason::TooDeep,
                       QStringLiteral("Il file contiene elementi annidati su più di %1 livelli")
                           .arg(kMaxXmlDepth),
                       text, i);
            const StartTag tag = scanStartTag(text, i);
            if (tag.attributes > kMaxXmlAttributes)
                refuse(EInvoiceError::Reason::TooManyAttributes,
                       QStringLiteral("Un elemento del file ha più di %1 attributi")
                           .arg(kMaxXmlAttributes),
                       text, i);
            if (namespaces + tag.namespaces > kMaxXmlNamespaces)
                refuse(EInvoiceError::Reason::TooManyAttributes,
                       QStringLiteral("Il file dichiara più di %1 spazi dei nomi XML validi "
                                      "nello stesso punto")
                           .arg(kMaxXmlNamespaces),
                       text, i);
            if (!tag.empty) {
                open << tag.namespaces;
                namespaces += tag.namespaces;
            }
            i = tag.end;
        }
    }
}
