/*
 * Turns an invoice's bytes into text and checks how much XML the text holds before any reader is
 * given it. decodeInvoiceXml picks the decoder: a byte order mark first, then the encoding named
 * in the declaration, then UTF-8. It fails on an encoding it cannot load or on bytes that do not
 * decode. checkXmlLimits then runs scanXml over that same text with the four bounds from the
 * header, and turns the first excess reported into an EInvoiceError that names the line. The
 * decode must come first, so that the scan and the reader see identical characters.
 */
#include "einvoice/XmlLimits.h"

#include "core/XmlScan.h"
#include "einvoice/EInvoiceError.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// The encoding named by an XML declaration at the start of the bytes, empty without one.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    // Anything before "<?xml", even whitespace, counts as no declaration, and the caller then
    // falls back to UTF-8.
    if (!bytes.startsWith("<?xml"))
        return QByteArray();
    // The closing "?>" is looked for only in the first 1024 bytes; a declaration not closed by
    // then counts as absent.
    const QByteArray start = bytes.left(1024);
    const qsizetype end = start.indexOf("?>");
    if (end < 0)
        return QByteArray();
    // The name must start with a letter and sit between matching quotes: encoding='ISO-8859-1'
    // yields "ISO-8859-1", while encoding="UTF-8' matches nothing and yields empty.
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    // Latin-1 maps each byte to one character, so the ASCII of the declaration is read correctly
    // whatever the file's real encoding is.
    return encoding.match(QString::fromLatin1(start.left(end))).captured(2).toLatin1();
}

// Shared by all limit refusals: the message reads "<what> (alla riga N): ..." with the line the
// scan reported.
[[noreturn]] void refuse(EInvoiceError::Reason reason, const QString &what, int line)
{
    throw EInvoiceError(reason,
                        QStringLiteral("%1 (alla riga %2): una fattura elettronica non ne ha "
                                       "tanti, e il file non viene letto.")
                            .arg(what)
                            .arg(line));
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
    // encodingForData looks at a byte order mark and at how the expected '<' is encoded; when that
    // settles the encoding, the declaration is not consulted.
    if (const auto marked = QStringConverter::encodingForData(bytes, u'<')) {
        decoder = QStringDecoder(*marked);
    } else {
        const QByteArray declared = declaredEncoding(bytes);
        // A declared name Qt does not know leaves the decoder invalid, which is refused just
        // below.
        decoder = declared.isEmpty() ? QStringDecoder(QStringConverter::Utf8)
                                     : QStringDecoder(declared.constData());
        if (!decoder.isValid())
            throw EInvoiceError(EInvoiceError::Reason::MalformedXml,
                                QStringLiteral("Il file dichiara la codifica dei caratteri «%1», "
                                               "che non si può leggere.")
                                    .arg(QString::fromLatin1(declared)));
    }
    // The whole file is decoded in one call. A single byte sequence that is not valid in the
    // encoding sets hasError, and then the file is refused rather than kept with replacement
    // characters.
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
    // The scan stops at the first bound exceeded; the result holds which kind it was and its line.
    const XmlExcess found = scanXml(
        text, XmlBounds {kMaxXmlDepth, kMaxXmlAttributes, kMaxXmlNamespaces, kMaxXmlElements});
    switch (found.kind) {
    case XmlExcess::None:
        return;
    case XmlExcess::Doctype:
        // refuseDoctype never returns, so no case runs on into the next.
        refuseDoctype();
    case XmlExcess::Elements:
        refuse(EInvoiceError::Reason::TooManyElements,
               QStringLiteral("Il file contiene più di %1 elementi XML")
                   .arg(QLocale().toString(kMaxXmlElements)),
               found.line);
    case XmlExcess::Depth:
        refuse(EInvoiceError::Reason::TooDeep,
               QStringLiteral("Il file contiene elementi annidati su più di %1 livelli")
                   .arg(kMaxXmlDepth),
               found.line);
    case XmlExcess::Attributes:
        refuse(EInvoiceError::Reason::TooManyAttributes,
               QStringLiteral("Un elemento del file ha più di %1 attributi").arg(kMaxXmlAttributes),
               found.line);
    case XmlExcess::Namespaces:
        refuse(EInvoiceError::Reason::TooManyAttributes,
               QStringLiteral("Il file dichiara più di %1 spazi dei nomi XML validi "
                              "nello stesso punto")
                   .arg(kMaxXmlNamespaces),
               found.line);
    }
}
