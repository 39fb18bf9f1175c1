#include "einvoice/EInvoiceFile.h"

#include "einvoice/EInvoiceError.h"
#include "einvoice/EInvoiceParser.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace {

// An envelope by its name, or by its first byte (an ASN.1 SEQUENCE) whatever it is called; a
// ".p7m" that turns out to hold plain XML is read as such (some send the XML renamed).
bool looksSigned(const QByteArray &data, const QString &fileName)
{
    if (!data.isEmpty() && uchar(data.at(0)) == 0x30)
        return true;
    if (!fileName.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive))
        return false;
    const QByteArray start = data.left(64).trimmed();
    return !start.startsWith('<') && !start.startsWith("\xEF\xBB\xBF<");
}

// Rounded up, so a file just over the limit never reads as being at it ("5,1 MB", not "5,0").
QString megabytes(qint64 bytes)
{
    return QLocale().toString(std::ceil(double(bytes) * 10.0 / (1024.0 * 1024.0)) / 10.0, 'f', 1);
}

[[noreturn]] void tooLarge(const QString &fileName, qint64 size)
{
    throw EInvoiceError(EInvoiceError::Reason::TooLarge,
                        QStringLiteral("Il file «%1» è di %2 MB: una fattura elettronica non "
                                       "supera i %3 MB, e il file non viene letto.")
                            .arg(fileName, megabytes(size))
                            .arg(kMaxEInvoiceFileSize / (1024 * 1024)));
}

} // namespace

EInvoiceFile readEInvoiceData(const QByteArray &data, const QString &fileName)
{
    if (data.size() > kMaxEInvoiceFileSize)
        tooLarge(fileName, data.size());
    if (data.trimmed().isEmpty())
        throw EInvoiceError(EInvoiceError::Reason::Unreadable,
                            QStringLiteral("Il file «%1» è vuoto.").arg(fileName));
    EInvoiceFile file;
    file.fileName = fileName;
    const QByteArray xml = looksSigned(data, fileName)
        ? extractSignedContent(data, kMaxEInvoiceFileSize, &file.signature)
        : data;
    file.invoice = parseEInvoice(xml);
    return file;
}

EInvoiceFile readEInvoiceFile(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (info.exists() && info.size() > kMaxEInvoiceFileSize)
        tooLarge(name, info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInvoiceError(
            EInvoiceError::Reason::Unreadable,
            QStringLiteral("Il file «%1» non si può aprire: %2.").arg(name, file.errorString()));
    // Read no more than the limit allows, even if the file grew since it was measured.
    const QByteArray data = file.read(kMaxEInvoiceFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw EInvoiceError(
            EInvoiceError::Reason::Unreadable,
            QStringLiteral("Il file «%1» non si può leggere: %2.").arg(name, file.errorString()));
    if (data.size() > kMaxEInvoiceFileSize)
        tooLarge(name, qMax(info.size(), qint64(data.size())));
    return readEInvoiceData(data, name);
}
