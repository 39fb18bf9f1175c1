#pragma once

#include <QDateTime>
#include <QString>

// A key ready to sign documents: opened once (the PIN asked once), then used for as many files as
// the user chose. The documents that are filed with the accounts office are signed through this,
// whatever holds the key (a PKCS#12 file, a smart card or a token).
class DocumentSigner
{
public:
    enum class Kind {
        Pades, // the signature inside the PDF: any PDF reader shows it
        Cades, // the PDF wrapped in a .p7m envelope (CAdES-BES, SHA-256)
    };

    virtual ~DocumentSigner() = default;

    // Who signs, as the certificate names them ("MARIO ROSSI"), and until when it is valid.
    virtual QString signerName() const = 0;
    virtual QDateTime validUntil() const = 0;

    // Signs the PDF at `input` into `output`. A PDF already signed keeps its signatures and gets
    // one more; a .p7m input gets one more signer of the same content. `output` may be `input`
    // itself: the file is replaced whole once signed. Throws Error with the reason in Italian;
    // `output` is then as it was (absent, or the unsigned input).
    virtual void sign(Kind kind, const QString &input, const QString &output) = 0;

    // The name a signed copy of `fileName` takes: "x.pdf" stays "x.pdf" for PAdES, becomes
    // "x.pdf.p7m" for CAdES (and a .p7m stays as it is).
    static QString signedName(Kind kind, const QString &fileName)
    {
        if (kind == Kind::Cades && !fileName.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive))
            return fileName + QLatin1String(".p7m");
        return fileName;
    }
};
