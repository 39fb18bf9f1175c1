#pragma once

#include "core/Error.h"

// Why a file was not taken as an invoice. The message is the Italian text for the user; the
// reason lets a window (and a test) tell the cases apart without reading the text. Nothing of a
// refused file is ever returned: the reader throws before handing anything back.
class EInvoiceError : public Error
{
public:
    enum class Reason {
        Unreadable, // the file cannot be opened or read
        TooLarge, // over the size an invoice can have
        SignedFileUnreadable, // a .p7m that is not a signed envelope with its content inside
        MalformedXml, // not well-formed XML (the message gives the line)
        Doctype, // a DOCTYPE declaration: refused before anything it declares is used
        NotAnInvoice, // well-formed XML of another kind
        MissingData, // an invoice without number, date or issuer's identifier
        BadValue, // an amount or a date that cannot be read
        TooDeep, // elements nested deeper than any invoice nests them
        TooManyAttributes, // an element with more attributes, or namespaces, than any invoice has
        TooManyElements, // more elements than any invoice holds
        Implausible, // an amount, a rate or a total beyond what an invoice can state
    };

    EInvoiceError(Reason reason, const QString &message) : Error(message), m_reason(reason) { }
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};
