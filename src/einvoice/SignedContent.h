#pragma once

#include <QByteArray>
#include <QStringList>

// What the digital signature of a file says. A signature is reported, never required: an office
// receives invoices signed and unsigned, and the exchange system has already checked them.
struct SignatureCheck
{
    enum class State {
        Unsigned, // a plain .xml
        Valid, // the content is what the signer signed
        Invalid, // the content or the signature was altered after signing
        NotChecked, // the envelope opened but its signature could not be checked
    };
    State state = State::Unsigned;
    QStringList signers; // the common names of the signers' certificates, when the file has them
    QString detail; // why the signature is not valid or was not checked, as the library says it

    // The Italian sentence for the user.
    QString text() const;
};

// The signed content of a CAdES envelope (.p7m), DER or base64-encoded DER, also when an
// envelope was signed again inside another. The signature is checked against the signer's
// certificate in the envelope; the certificate itself is not checked against a certifier, which
// the program has no list of.
//
// Throws EInvoiceError (SignedFileUnreadable) when the data is not a signed envelope holding its
// content, and (TooLarge) when the content is over maxSize bytes.
QByteArray extractSignedContent(const QByteArray &envelope, qint64 maxSize, SignatureCheck *check);
