#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// What the XML of an invoice may hold before Qt's reader is given it (see core/XmlScan for why a
// scan comes first). The bounds are far above what an invoice needs: its deepest element, inside
// an XML signature, lies about a dozen levels down, and its elements carry a handful of
// attributes.
constexpr int kMaxXmlDepth = 64;
constexpr int kMaxXmlAttributes = 32; // on one element, namespace declarations included
constexpr int kMaxXmlNamespaces = 64; // declared on an element and on those around it
constexpr int kMaxXmlElements = 200000;

// The text of the XML, decoded as its byte order mark says, else as its declaration says, else
// as UTF-8: the choice Qt's reader makes, made here so that the scan and the reader see the very
// same characters. Throws EInvoiceError (MalformedXml) for an encoding that cannot be read and
// for bytes that are not text in it.
QString decodeInvoiceXml(const QByteArray &bytes);

// Throws EInvoiceError (Doctype, TooDeep, TooManyAttributes, TooManyElements) at the first place
// where the text goes beyond a bound, naming its line. Text that is not well-formed is left to
// the reader, which stops at the first fault: the scan stops where the reader would.
void checkXmlLimits(QStringView text);

// The refusal of a DOCTYPE declaration, made before anything it declares is used.
[[noreturn]] void refuseDoctype();
