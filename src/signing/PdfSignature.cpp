#include "signing/PdfSignature.h"

#include "core/Error.h"

#include <podofo.h>

using namespace PoDoFo;

namespace {

// Room kept in the file for the signature: a CMS signature with a 4096-bit key and a chain of
// three certificates takes about 7 KB, a qualified certificate with its policies a little more.
constexpr size_t kSignatureRoom = 16384;

QString pdfErrorText(const PdfError &error)
{
    const char *text = PdfError::ErrorMessage(error.GetError());
    return text ? QString::fromUtf8(text) : QString::number(int(error.GetError()));
}

// "Firma1", "Firma2"...: the first name no field of the form has.
PdfString freeFieldName(PdfAcroForm *form)
{
    int count = 0;
    if (PdfObject *fields = form->GetObject()->GetIndirectKey(PdfName("Fields")))
        if (fields->IsArray())
            count = int(fields->GetArray().size());
    return PdfString(QStringLiteral("Firma%1").arg(count + 1).toLatin1().constData());
}

QByteArray signedBytes(PdfSignOutputDevice &device)
{
    QByteArray bytes;
    char chunk[65536];
    device.Seek(0);
    while (const size_t read = device.ReadForSignature(chunk, sizeof chunk))
        bytes.append(chunk, qsizetype(read));
    return bytes;
}

} // namespace

namespace PdfSignature {

bool isPdf(const QByteArray &bytes)
{
    return bytes.left(1024).contains("%PDF-");
}

QByteArray sign(const QByteArray &pdf, const QDateTime &when, const Signer &sign)
{
    if (!isPdf(pdf))
        throw Error(QStringLiteral("Il file non è un PDF: la firma PAdES si appone solo ai PDF."));
    PdfError::EnableLogging(false);
    PdfError::EnableDebug(false);
    try {
        PdfMemDocument document;
        document.LoadFromBuffer(pdf.constData(), long(pdf.size()), true);
        // PoDoFo stamps the information dictionary with a modification date as it loads the
        // file; written in the update, it would disagree with the XMP metadata's date, which a
        // PDF/A document must not. The signature carries its own time.
        if (PdfInfo *info = document.GetInfo())
            info->GetObject()->GetDictionary().RemoveKey(PdfName("ModDate"));
        if (document.GetEncrypt())
            throw Error(QStringLiteral("Il PDF è protetto da password: non può essere firmato."));
        if (document.GetPageCount() < 1)
            throw Error(QStringLiteral("Il PDF non ha pagine: non può essere firmato."));

        PdfRefCountedBuffer buffer;
        PdfOutputDevice memory(&buffer);
        PdfSignOutputDevice device(&memory);
        device.SetSignatureSize(kSignatureRoom);

        // SigFlags 3: the document has signatures, and is to be changed only by appending.
        PdfAcroForm *form = document.GetAcroForm(true, ePdfAcroFormDefaultAppearance_None);
        form->GetObject()->GetDictionary().AddKey(PdfName("SigFlags"),
                                                  PdfObject(static_cast<pdf_int64>(3)));
        // An invisible signature (an empty rectangle on the first page), printed flag set as
        // PDF/A wants of every annotation: readers list it in their signatures panel.
        const PdfString fieldName = freeFieldName(form);
        PdfAnnotation *widget
            = document.GetPage(0)->CreateAnnotation(ePdfAnnotation_Widget, PdfRect(0, 0, 0, 0));
        widget->SetFlags(ePdfAnnotationFlags_Print);
        PdfSignatureField field(widget, form, &document);
        field.SetFieldName(fieldName);
        field.SetSignatureDate(PdfDate(time_t(when.toSecsSinceEpoch())));
        field.SetSignature(*device.GetSignatureBeacon());
        // PAdES baseline rather than PoDoFo's adbe.pkcs7.detached: the CAdES signature with its
        // signing-certificate attribute, the time of signing in /M.
        field.GetSignatureObject()->GetDictionary().AddKey(PdfName("SubFilter"),
                                                           PdfName("ETSI.CAdES.detached"));

        document.WriteUpdate(&device, true);
        if (!device.HasSignaturePosition())
            throw Error(QStringLiteral("Il PDF non può essere firmato: lo spazio per la firma "
                                       "non è stato scritto."));
        device.AdjustByteRange();
        const QByteArray signature = sign(signedBytes(device));
        if (size_t(signature.size()) > kSignatureRoom)
            throw Error(
                QStringLiteral("La firma è più grande dello spazio che il PDF le riserva."));
        device.SetSignature(PdfData(signature.constData(), size_t(signature.size())));
        device.Flush();
        return QByteArray(buffer.GetBuffer(), qsizetype(memory.GetLength()));
    } catch (const PdfError &error) {
        throw Error(QStringLiteral("Il PDF non può essere firmato: %1.").arg(pdfErrorText(error)));
    }
}

} // namespace PdfSignature
