/*
 * Builds the judicial account's filing package in a temporary folder and zips it into the chosen
 * folder. build first checks refusal, then prints each document in the order of pdfDocuments into
 * the shared ReportObjects, preparing and exporting it to PDF before the next one is printed. With
 * a signer, each PDF is replaced by its signed copy. The CSV and XML twins and then the manifest
 * follow, and zip packs the files in memory with libarchive before the ZIP is written atomically.
 * The temporary folder goes away when build returns or throws, so a failure leaves nothing in the
 * target folder.
 */
#include "reports/FilingPackage.h"

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "core/Error.h"
#include "core/Progress.h"
#include "data/Attachments.h"
#include "data/Codes.h"
#include "data/TDm.h"
#include "export/JudicialAccountTwin.h"
#include "reports/Documents.h"
#include "reports/ReportObjects.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <functional>

namespace FilingPackage {

namespace {

// Always the last file of the package. It is never listed inside itself, because it is hashed over
// the names gathered before it.
const QString kManifest = QStringLiteral("MANIFEST.sha256");

// The PDFs of the package, in their order: the account first, then its attachments.
QStringList pdfNames(int year)
{
    // Each "%1" takes the year. The number prefixes keep the files sorted in filing order, and
    // pdfDocuments relies on the indices: 0 the account, 1 and 2 the statements, 3 to 6 the
    // quarters, 7 the list.
    static const char *const names[]
        = {"01 Conto giudiziale %1.pdf",          "02 Rendiconto della gestione %1.pdf",
           "03 Rendiconto generale %1.pdf",       "04 Verbale primo trimestre %1.pdf",
           "05 Verbale secondo trimestre %1.pdf", "06 Verbale terzo trimestre %1.pdf",
           "07 Verbale quarto trimestre %1.pdf",  "08 Elenco dei rendiconti %1.pdf"};
    QStringList out;
    for (const char *name : names)
        out << QString::fromLatin1(name).arg(year);
    return out;
}

// A document of the package: its file name and how it is made.
struct PdfDocument
{
    QString name;
    // Called only when build reaches this document. It loads the document into the shared report
    // object and returns that object, not yet prepared.
    std::function<ReportObject &()> print;
};

// The lambdas hold reports and dm by reference, so the list must not outlive them. entity,
// fingerprint and q are copied into each lambda.
QList<PdfDocument> pdfDocuments(ReportObjects &reports, TDm &dm, const EntityData &entity, int year,
                                const QString &fingerprint)
{
    const QStringList names = pdfNames(year);
    QList<PdfDocument> documents {
        {names.at(0),
         [&reports, &dm, entity, fingerprint]() -> ReportObject & {
             return Documents::PrintJudicialAccount(reports, dm, entity, fingerprint);
         }},
        {names.at(1),
         [&reports, &dm, entity]() -> ReportObject & {
             reports.variables.clear();
             return Documents::PrintManagementStatement(reports, dm, entity);
         }},
        {names.at(2),
         [&reports, &dm, entity]() -> ReportObject & {
             return Documents::PrintGeneralStatement(
                 reports, dm, entity,
                 generalPrintValues(generalStatementRows(dm.ComputeGeneralFigures())));
         }},
    };
    // Quarter q (0 to 3) takes name 3 + q. q is captured by value, so each lambda keeps its own
    // quarter.
    for (int q = 0; q < 4; ++q)
        documents.append({names.at(3 + q), [&reports, &dm, entity, q]() -> ReportObject & {
                              // What the bursar types into the minutes (the day, the deposit,
                              // the payments sampled) is not kept: the filed minutes carry the
                              // figures and leave those lines blank.
                              Documents::QuarterlyMinutes minutes;
                              minutes.quarter = q;
                              minutes.responsible = entity.responsible;
                              reports.variables.clear();
                              return Documents::PrintQuarterlyVerification(reports, dm, entity,
                                                                           minutes);
                          }});
    documents.append({names.at(7), [&reports, &dm, entity]() -> ReportObject & {
                          return Documents::PrintStatementList(reports, dm, entity);
                      }});
    return documents;
}

QString csvName(int year)
{
    return QStringLiteral("Conto giudiziale %1.csv").arg(year);
}

QString xmlName(int year)
{
    return QStringLiteral("Conto giudiziale %1.xml").arg(year);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The error names the path in native form with Qt's
    // reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw Error(QStringLiteral("Impossibile scrivere il file %1:\n%2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
}

// libarchive's write callback: it appends each chunk to the QByteArray given as client data and
// reports the whole size as taken.
la_ssize_t appendToBuffer(struct archive *, void *buffer, const void *data, size_t size)
{
    static_cast<QByteArray *>(buffer)->append(static_cast<const char *>(data), qsizetype(size));
    return la_ssize_t(size);
}

// The ZIP of the files named, read from `folder`, in memory: the package is a few PDFs.
QByteArray zip(const QString &folder, const QStringList &names)
{
    QByteArray out;
    struct archive *a = archive_write_new();
    // Reads libarchive's message before freeing the handle, then returns the Error for the caller
    // to throw. The handle must not be used after this.
    const auto fail = [a]() {
        const QString reason = QString::fromLocal8Bit(archive_error_string(a));
        archive_write_free(a);
        return Error(QStringLiteral("Impossibile comporre l'archivio ZIP: %1").arg(reason));
    };
    archive_write_set_format_zip(a);
    if (archive_write_set_options(a, "zip:compression=deflate") != ARCHIVE_OK)
        throw fail();
    // Zero turns off libarchive's blocking, so chunks reach appendToBuffer unpadded and the buffer
    // holds exactly the ZIP.
    archive_write_set_bytes_per_block(a, 0);
    if (archive_write_open(a, &out, nullptr, appendToBuffer, nullptr) != ARCHIVE_OK)
        throw fail();
    // Taken once, so every entry carries the same modification time.
    const qint64 now = Clock::instance().now().toSecsSinceEpoch();
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("Impossibile leggere il file %1:\n%2")
                            .arg(name, file.errorString()));
        const QByteArray bytes = file.readAll();
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size is set before the header; the written count is then checked against it.
        archive_entry_set_size(entry, bytes.size());
        archive_entry_set_mtime(entry, now, 0);
        const int header = archive_write_header(a, entry);
        // The entry is not needed once its header is written.
        archive_entry_free(entry);
        if (header != ARCHIVE_OK
            || archive_write_data(a, bytes.constData(), size_t(bytes.size())) != bytes.size())
            throw fail();
    }
    // Closing writes the ZIP's end records; only after this does out hold a whole archive.
    if (archive_write_close(a) != ARCHIVE_OK)
        throw fail();
    archive_write_free(a);
    return out;
}

} // namespace

QString refusal(TDm &dm)
{
    // An inactive or empty table of years means there is no open year to file.
    if (!dm.ttEsercizi.isActive() || dm.ttEsercizi.isEmpty())
        return QStringLiteral("Il conto giudiziale non si può formare: nessun esercizio è aperto.");
    QStringList open;
    for (const YearStatement &statement : dm.ReadYearStatements())
        if (!Codes::statementRegistered(statement.registrato))
            open << QString::number(statement.nRendiconto);
    // The year is read from the current record of ttEsercizi.
    const qint64 year = dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger();
    if (open.isEmpty())
        return QString();
    // One open statement gives the singular message. Several are joined, as in "3, 5", in the
    // order ReadYearStatements returns them.
    if (open.size() == 1)
        return QStringLiteral("Il conto giudiziale dell'esercizio %1 non si può formare: il "
                              "rendiconto n. %2 non è registrato. Registrarlo e ripetere.")
            .arg(year)
            .arg(open.first());
    return QStringLiteral("Il conto giudiziale dell'esercizio %1 non si può formare: i "
                          "rendiconti n. %2 non sono registrati. Registrarli e ripetere.")
        .arg(year)
        .arg(open.join(QStringLiteral(", ")));
}

QString zipName(const QString &entity, int year)
{
    QString name;
    for (const QChar c : entity) {
        static const QString refused = QStringLiteral("<>:\"/\\|?*");
        // Control characters, DEL and the listed characters become "_". For example, "Comune A/B.
        // " becomes "Comune A_B. ", simplified() makes it "Comune A_B.", and the loop below drops
        // the dot.
        name += c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c) ? QChar(u'_') : c;
    }
    name = name.simplified();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // An entity made only of dots or spaces leaves no name part, so the ZIP is named after the
    // year alone.
    if (name.isEmpty())
        return QStringLiteral("Conto giudiziale - %1.zip").arg(year);
    return QStringLiteral("Conto giudiziale - %1 - %2.zip").arg(name).arg(year);
}

// Gives the same names, in the same order, that build puts into the ZIP: the eight PDFs under
// their signed names when a signer is set, then CSV, XML and manifest.
QStringList fileNames(int year, const Options &options)
{
    QStringList names;
    for (const QString &name : pdfNames(year))
        names << (options.signer ? DocumentSigner::signedName(options.kind, name) : name);
    names << csvName(year) << xmlName(year) << kManifest;
    return names;
}

QByteArray manifest(const QString &folder, const QStringList &names)
{
    // Written as the documents' lists are: the one sha256sum format of the program.
    QList<Attachments::Item> items;
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The file is streamed into the hash rather than read whole. A failed open or read throws
        // with Qt's reason.
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            throw Error(QStringLiteral("Impossibile leggere il file %1:\n%2")
                            .arg(name, file.errorString()));
        // toHex gives lower-case hex, which is what sha256sum -c expects.
        items.append({name, QString::fromLatin1(hash.result().toHex())});
    }
    return Attachments::formatList(items);
}

QString build(ReportObjects &reports, TDm &dm, const EntityData &entity, const Options &options)
{
    const QString refused = refusal(dm);
    if (!refused.isEmpty())
        throw Error(refused);
    // The year of the package is the open year's ANNO, the same one refusal reported.
    const int year = int(dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
    if (!QDir(options.folder).exists())
        throw Error(QStringLiteral("La cartella %1 non esiste.")
                        .arg(QDir::toNativeSeparators(options.folder)));
    // Removed, with everything in it, when build leaves by return or by throw.
    QTemporaryDir work;
    if (!work.isValid())
        throw Error(QStringLiteral("Impossibile creare una cartella temporanea: %1")
                        .arg(work.errorString()));
    const QDir dir(work.path());
    ProgressScope progress(QStringLiteral("Conto giudiziale %1").arg(year));

    const QList<PdfDocument> documents
        = pdfDocuments(reports, dm, entity, year, options.archiveFingerprint);
    // One step per document, a second when it is signed, plus three for the twins, the manifest
    // and the ZIP. For example, eight signed documents give 8 * 2 + 3 = 19.
    const qint64 steps = documents.size() * (options.signer ? 2 : 1) + 3;
    qint64 done = 0;
    QStringList names;
    for (const PdfDocument &document : documents) {
        progress.holdOn();
        ReportObject &report = document.print();
        // A failed preparation throws the report's own message, and later documents are not
        // printed.
        if (!report.prepare())
            throw Error(report.error().text());
        const QString path = dir.filePath(document.name);
        if (!report.exportToPdf(path))
            throw Error(QStringLiteral("Impossibile salvare il documento %1.").arg(document.name));
        progress.step(++done, steps);
        if (!options.signer) {
            names << document.name;
            continue;
        }
        // The signed copy takes the document's place; the manifest is made of what is filed.
        const QString signedName = DocumentSigner::signedName(options.kind, document.name);
        // The unsigned PDF is moved aside so the signer's output can take a name that, for PAdES,
        // may be the document's own. The unsigned copy is then removed and never reaches the
        // manifest or the ZIP.
        const QString unsignedPath = dir.filePath(QStringLiteral("unsigned-") + document.name);
        if (!QFile::rename(path, unsignedPath))
            throw Error(QStringLiteral("Impossibile preparare la firma di %1.").arg(document.name));
        options.signer->sign(options.kind, unsignedPath, dir.filePath(signedName));
        QFile::remove(unsignedPath);
        names << signedName;
        progress.step(++done, steps);
    }
    // Computed once, so the CSV and the XML describe the same figures.
    const JudicialAccount account = dm.ComputeJudicialAccount();
    writeFile(dir.filePath(csvName(year)), JudicialAccountTwin::csv(account));
    writeFile(dir.filePath(xmlName(year)),
              JudicialAccountTwin::xml(
                  account, {entity.name, entity.responsible, options.archiveFingerprint}));
    names << csvName(year) << xmlName(year);
    progress.step(++done, steps);
    // The manifest is made before its own name is appended, so it covers every other file in the
    // package.
    writeFile(dir.filePath(kManifest), manifest(work.path(), names));
    names << kManifest;
    progress.step(++done, steps);

    const QString target = QDir(options.folder).filePath(zipName(entity.name, year));
    QString error;
    // The ZIP is complete in memory before anything is written to options.folder.
    if (!DurableFile::writeAtomically(target, zip(work.path(), names), &error))
        throw Error(QStringLiteral("Impossibile salvare il pacchetto %1:\n%2")
                        .arg(QDir::toNativeSeparators(target), error));
    progress.step(++done, steps);
    return target;
}

} // namespace FilingPackage
