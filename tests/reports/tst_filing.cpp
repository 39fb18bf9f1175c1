/*
 * Builds a small year of cash-office records through the ledger helpers and checks the judicial
 * account computed from it and the filing package made of it. The helpers `smallYear`, `voucherOn`
 * and `discharge` fill the data module `TDm` in a fixed order: year, statement, vouchers, then
 * discharge and registration. Each slot then compares `ComputeJudicialAccount` against the
 * management grid and general figures, renders the account and statement list through
 * `ReportObjects`, or calls `FilingPackage::build`. It inspects the resulting ZIP with the
 * external `unzip`, `sha256sum` and `pdftotext` tools. `CopyingSigner` is a fake `DocumentSigner`
 * that records every call and can fail on a chosen one, so signing order and cleanup can be
 * checked.
 */
#include "ReportTesting.h"
#include "core/DocumentSigner.h"
#include "core/Error.h"
#include "core/Money.h"
#include "data/JudicialAccount.h"
#include "data/TDm.h"
#include "export/JudicialAccountTwin.h"
#include "reports/Documents.h"
#include "reports/FilingPackage.h"
#include "reports/PreparedReport.h"
#include "reports/ReportObjects.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace LedgerBuilder;

namespace {

// The entity passed to every document and package; its first field gives the ZIP name and its
// fourth is the name that `accountDocument` expects in the printed account.
const EntityData kEntity {
    QStringLiteral("Comune di Prova"), {}, {}, QStringLiteral("ROSSI MARIO"), {}};

// A voucher of the current statement dated in the month it is accounted in.
void voucherOn(TDm &dm, const char *date, double total, bool paid)
{
    // Edits whatever record `ttBuoni` is on after `addVoucher`, so the date and payment land on
    // the new voucher only while that voucher stays current.
    addVoucher(dm, total);
    Table &t = dm.ttBuoni;
    t.edit();
    t.field(QStringLiteral("Data_Rendiconto")).setAsDate(Date::fromText(QString::fromLatin1(date)));
    // An unpaid voucher keeps its flag and paid amount untouched, yet in `smallYear` its 20,00 is
    // still counted among the year's payments (215,70 includes it).
    if (paid) {
        t.field(QStringLiteral("flag")).setAsString(QStringLiteral("E"));
        t.field(QStringLiteral("Imp_Pag")).setAsFloat(total);
    }
    t.post();
}

// The current statement's discharge act, then its registration.
void discharge(TDm &dm, const char *number, const char *date, bool registered = true)
{
    Table &t = dm.ttRendiconto;
    t.edit();
    t.field(QStringLiteral("N_Determinazione")).setAsString(QString::fromLatin1(number));
    t.field(QStringLiteral("Data_Determ")).setAsDate(Date::fromText(QString::fromLatin1(date)));
    t.post();
    // Cash situation first, then registration: the same two calls that
    // `refusedOrFailedLeavesNothing` makes before the refusal clears.
    if (registered) {
        dm.ComputeCashSituation();
        dm.RegisterStatement();
    }
}

// A small closed year: an advance of 1.000,00 in January, three statements of vouchers in
// February, April and November, each discharged and registered (the last one, discharged in
// December, is reimbursed only after the year). With `lastOpen` the third stays unregistered.
void smallYear(TDm &dm, bool lastOpen = false)
{
    // The 1000,00 is the advance that appears as January's receipt and the opening balance of
    // every month; the second figure is not checked here.
    addYear(dm, 2026, 1000.0, 500.0);
    dm.ttEsercizi.edit();
    // The mandate date places the advance in January, which is what `months[0].advance` is
    // compared against.
    dm.ttEsercizi.field(QStringLiteral("DATA_MANDATO")).setAsDate(Date::fromText("15/01/2026"));
    dm.ttEsercizi.post();
    addStatement(dm);
    voucherOn(dm, "10/02/2026", 100.10, true);
    voucherOn(dm, "20/02/2026", 40.05, true);
    discharge(dm, "12", "10/03/2026");
    addStatement(dm);
    voucherOn(dm, "02/04/2026", 55.55, true);
    discharge(dm, "20", "05/05/2026");
    addStatement(dm);
    voucherOn(dm, "18/11/2026", 20.0, false);
    // With `lastOpen` the act is still written but not registered, which is exactly the state
    // `FilingPackage::refusal` reports as an open statement.
    discharge(dm, "31", "15/12/2026", !lastOpen);
}

// A key that signs by copying: PAdES appends a mark to the PDF, CAdES wraps it in one. It
// records every call.
class CopyingSigner : public DocumentSigner
{
public:
    QString signerName() const override { return QStringLiteral("MARIO ROSSI"); }
    QDateTime validUntil() const override { return QDateTime(QDate(2030, 1, 1), QTime()); }
    // Writes an output a test can tell apart from an unsigned PDF, so the ZIP can be checked for
    // which file went in.
    void sign(Kind kind, const QString &input, const QString &output) override
    {
        // The call is recorded before the failure check, so a failing call still appears in
        // `calls`.
        calls << QStringLiteral("%1 %2 -> %3")
                     .arg(kind == Kind::Pades ? QStringLiteral("PAdES") : QStringLiteral("CAdES"),
                          QFileInfo(input).fileName(), QFileInfo(output).fileName());
        // Counting is 1-based: with `failOn` 5, the first four signings succeed and the fifth
        // throws.
        if (failOn > 0 && calls.size() == failOn)
            throw Error(QStringLiteral("PIN errato."));
        QFile in(input);
        QFile out(output);
        // A file that cannot be copied surfaces as the same `Error` type a refused PIN would.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            throw Error(QStringLiteral("copia non riuscita"));
        const QByteArray pdf = in.readAll();
        // PAdES output ends with "%signed\n"; CAdES output starts with "P7M[%PDF-".
        // `signedPackage` checks for exactly these marks.
        out.write(kind == Kind::Pades ? pdf + "%signed\n" : "P7M[" + pdf + "]");
    }
    QStringList calls;
    // 0 disables failure; a positive n makes the n-th `sign` call throw "PIN errato.".
    int failOn = 0; // the call that fails, 1 for the first; 0: none
};

// Runs a tool in `folder` and returns its standard output as non-empty lines. `exitCode` is
// written only when the process finishes within the wait.
QStringList run(const QString &program, const QStringList &arguments, const QString &folder,
                int *exitCode = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // After 30 seconds it gives up and returns a single marker line instead of output, which no
    // expected list matches, so the comparison fails visibly.
    if (!process.waitForFinished(30000))
        return {QStringLiteral("<%1 did not finish>").arg(program)};
    if (exitCode)
        *exitCode = process.exitCode();
    // `SkipEmptyParts` drops the trailing newline, so `unzip -Z1` yields exactly one entry per
    // name.
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Returns an empty array when the file cannot be opened, so later prefix checks fail rather than
// crash.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The judicial account of a year and its filing package: the figures against the management
// statement and the general statement, the files in the ZIP, their manifest and signatures, and
// the refusal while a statement is open.
class TestFiling : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fixes the test environment to a day after the year under test; the external tools are
        // required because the package tests shell out to them.
        pinTestEnvironment(QDate(2027, 1, 20));
        QVERIFY2(haveTool(QStringLiteral("unzip")) && haveTool(QStringLiteral("pdftotext")),
                 "unzip or pdftotext is missing: run scripts/install-deps");
    }

    // Month by month and in total, the account is the management statement's to the cent, and
    // its payments are the general statement's commitments; the balance is carried.
    void accountAgreesWithTheStatements()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        smallYear(dm);
        // The three views are computed from the same data, so any disagreement between them is a
        // computation difference, not a data one.
        const JudicialAccount account = dm.ComputeJudicialAccount();
        const ManagementGrid grid = dm.ComputeManagementGrid();
        const GeneralFigures general = dm.ComputeGeneralFigures();

        QCOMPARE(account.year, 2026);
        QCOMPARE(account.statements, 3);
        // Row 12 of the grid is compared as the year's total; columns 2 and 5 are compared as
        // receipts and payments.
        QCOMPARE(formatMoney(account.receipts), grid.cell[12][2]);
        QCOMPARE(formatMoney(account.payments), grid.cell[12][5]);
        // The carried balance equals the grid's collections minus payments: 1.195,70 − 215,70 =
        // 980,00.
        QCOMPARE(formatMoney(account.closing), formatMoney(grid.riscossioni - grid.pagamenti));
        QCOMPARE(formatMoney(account.payments), formatMoney(general.a));
        QCOMPARE(account.months[0].advance, general.antic);
        for (int m = 0; m < 12; ++m) {
            const JudicialMonth &month = account.months[m];
            // The grid shows "-" for a month with no receipts, and for payments only when the
            // month has no vouchers, so the account's figures are formatted the same way before
            // comparing.
            const QString receipts
                = month.receipts() > 0 ? formatMoney(month.receipts()) : QStringLiteral("-");
            const QString payments
                = month.vouchers > 0 ? formatMoney(month.payments) : QStringLiteral("-");
            QCOMPARE(receipts, grid.cell[m][2]);
            QCOMPARE(payments, grid.cell[m][5]);
        }

        // The figures themselves: the advance in January, statement 1 reimbursed in March and
        // statement 2 in May, the last one (December) not within the year.
        QCOMPARE(formatMoney(account.receipts), QStringLiteral("1.195,70"));
        // All four vouchers: 100,10 + 40,05 + 55,55 + 20,00 = 215,70.
        QCOMPARE(formatMoney(account.payments), QStringLiteral("215,70"));
        QCOMPARE(formatMoney(account.closing), QStringLiteral("980,00"));
        QCOMPARE(account.months[1].vouchers, 2);
        // Index 2 is March, the month of statement 1's discharge: 100,10 + 40,05.
        QCOMPARE(formatMoney(account.months[2].reimbursements), QStringLiteral("140,15"));
        // December holds statement 3's act but no reimbursement, since that statement is
        // reimbursed after the year.
        QCOMPARE(account.months[11].reimbursementCount, 0);
        QCOMPARE(account.months[11].acts.size(), 1);
        QCOMPARE(account.months[11].actsText(),
                 QStringLiteral("n. 31 del 15/12/2026 (rendiconto n. 3)"));
        // Traced: February 1000 − 140,15 = 859,85; March back to 1000 by the reimbursement; April
        // − 55,55 = 944,45; May back to 1000; November − 20,00 = 980,00, carried into December.
        const QList<QString> balances {"1.000,00", "859,85",   "1.000,00", "944,45",
                                       "1.000,00", "1.000,00", "1.000,00", "1.000,00",
                                       "1.000,00", "1.000,00", "980,00",   "980,00"};
        for (int m = 0; m < 12; ++m)
            QCOMPARE(formatMoney(account.months[m].balance), balances.at(m));
    }

    // The printed account: its totals, its months, and the archive's fingerprint only when
    // there is one.
    // The last statement's act adopted in the next January belongs to no month of the year: it
    // is listed apart, in the document and in the XML, not under this year's January.
    void actAfterTheClosing()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        // No mandate date is set here, unlike `smallYear`; only the placement of acts is checked.
        addYear(dm, 2026, 1000.0, 500.0);
        addStatement(dm);
        voucherOn(dm, "10/02/2026", 100.10, true);
        discharge(dm, "12", "10/03/2026");
        addStatement(dm);
        voucherOn(dm, "18/12/2026", 20.0, true);
        // The act falls in the following January, so it must not land in `months[0]`, which is
        // this year's January.
        discharge(dm, "3", "08/01/2027");

        const JudicialAccount account = dm.ComputeJudicialAccount();
        QVERIFY(account.months[0].acts.isEmpty());
        QCOMPARE(account.months[2].acts.size(), 1);
        QCOMPARE(account.actsOutsideYear.size(), 1);
        QCOMPARE(account.actsOutsideYear.first().text(),
                 QStringLiteral("n. 3 del 08/01/2027 (rendiconto n. 2)"));

        // The macro is concatenated with "/" to give the templates folder with a trailing
        // separator.
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        // An empty fingerprint means the document prints no archive fingerprint line.
        ReportObject &report = Documents::PrintJudicialAccount(reports, dm, kEntity, QString());
        QVERIFY2(report.prepare(), qPrintable(report.error().text()));
        QVERIFY(report.preparedReport()->bodyText().contains(
            QStringLiteral("Provvedimenti di discarico adottati dopo la chiusura dell'esercizio: "
                           "n. 3 del 08/01/2027 (rendiconto n. 2).")));
        // The XML twin is asked with an empty second argument and must still list the late act
        // with its ISO date.
        const QByteArray xml = JudicialAccountTwin::xml(account, {});
        QVERIFY(xml.contains(
            "<DiscaricoDopoLaChiusura rendiconto=\"2\" numero=\"3\" data=\"2027-01-08\"/>"));
    }

    void accountDocument()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        smallYear(dm);
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        // Renders twice, with and without a fingerprint, to prove the fingerprint line appears
        // only when one is given.
        for (const QString &fingerprint : {QStringLiteral("9f86d081884c7d65"), QString()}) {
            ReportObject &report
                = Documents::PrintJudicialAccount(reports, dm, kEntity, fingerprint);
            QVERIFY2(report.prepare(), qPrintable(report.error().text()));
            const QString text = report.preparedReport()->bodyText();
            QVERIFY(text.contains(QStringLiteral("CONTO GIUDIZIALE DELL'AGENTE CONTABILE")));
            QVERIFY(text.contains(QStringLiteral("ROSSI MARIO")));
            QVERIFY(text.contains(QStringLiteral("dal 01/01/2026 al 31/12/2026")));
            QVERIFY(text.contains(QStringLiteral("n. 12 del 10/03/2026 (rendiconto n. 1)")));
            QVERIFY(text.contains(QStringLiteral("1.195,70")));
            QVERIFY(text.contains(QStringLiteral("980,00")));
            QCOMPARE(text.contains(QStringLiteral("Impronta dell'archivio: 9f86d081884c7d65")),
                     !fingerprint.isEmpty());
            // Checks the label alone too, so no empty "Impronta" line is left when the fingerprint
            // is absent.
            QCOMPARE(text.contains(QStringLiteral("Impronta dell'archivio")),
                     !fingerprint.isEmpty());
        }
        // The statement list comes from the same `reports` object after the account has been
        // prepared twice.
        ReportObject &list = Documents::PrintStatementList(reports, dm, kEntity);
        QVERIFY2(list.prepare(), qPrintable(list.error().text()));
        const QString text = list.preparedReport()->bodyText();
        QVERIFY(text.contains(QStringLiteral("ELENCO DEI RENDICONTI")));
        // The second statement's discharge date must appear, and the payments total of 215,70 with
        // it.
        QVERIFY(text.contains(QStringLiteral("05/05/2026")));
        QVERIFY(text.contains(QStringLiteral("215,70")));
    }

    // The ZIP holds the documents, the twin and the manifest, and nothing else; `sha256sum -c`
    // accepts the manifest; the twin's values are the account's.
    void packageContents()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        smallYear(dm);
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        QTemporaryDir out;
        FilingPackage::Options options;
        options.folder = out.path();
        // Any non-empty fingerprint is printed in the account PDF and written to the XML as
        // `ImprontaArchivio`.
        options.archiveFingerprint = QStringLiteral("abc123");
        const QString zip = FilingPackage::build(reports, dm, kEntity, options);
        QCOMPARE(QFileInfo(zip).fileName(),
                 QStringLiteral("Conto giudiziale - Comune di Prova - 2026.zip"));
        // Only the ZIP is left in the folder, so every intermediate file written to build it has
        // been removed.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList {QFileInfo(zip).fileName()});

        // `fileNames` gives the expected entries in order; comparing it with `unzip -Z1` checks
        // the order as well as the set.
        const QStringList names = FilingPackage::fileNames(2026, options);
        QCOMPARE(names.size(), 11);
        QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}, out.path()), names);
        QTemporaryDir unpacked;
        int code = -1;
        run(QStringLiteral("unzip"),
            {QStringLiteral("-q"), zip, QStringLiteral("-d"), unpacked.path()}, out.path(), &code);
        QCOMPARE(code, 0);
        const QStringList checked = run(QStringLiteral("sha256sum"),
                                        {QStringLiteral("-c"), QStringLiteral("MANIFEST.sha256")},
                                        unpacked.path(), &code);
        QCOMPARE(code, 0);
        // Ten OK lines for eleven entries: the manifest lists every file but itself.
        QCOMPARE(checked.size(), 10);
        QCOMPARE(checked.first(), QStringLiteral("01 Conto giudiziale 2026.pdf: OK"));

        const QDir files(unpacked.path());
        // The first entry is the account PDF; its first bytes must be a PDF header.
        const QByteArray header = readAll(files.filePath(names.at(0))).left(8);
        QVERIFY(header.startsWith("%PDF-"));
        const QString account = runTool(QStringLiteral("pdftotext"),
                                        {files.filePath(names.at(0)), QStringLiteral("-")});
        QVERIFY(account.contains(QStringLiteral("CONTO GIUDIZIALE")));
        QVERIFY(account.contains(QStringLiteral("Impronta dell'archivio: abc123")));
        const QString general = runTool(QStringLiteral("pdftotext"),
                                        {files.filePath(names.at(2)), QStringLiteral("-")});
        QVERIFY(general.contains(QStringLiteral("RENDICONTO GENERALE")));
        QVERIFY(general.contains(QStringLiteral("215,70")));
        // Entry 6 is expected to be the fourth-quarter document.
        const QString fourth = runTool(QStringLiteral("pdftotext"),
                                       {files.filePath(names.at(6)), QStringLiteral("-")});
        QVERIFY(fourth.contains(QStringLiteral("QUARTO TRIMESTRE")));

        const QByteArray csv = readAll(files.filePath(QStringLiteral("Conto giudiziale 2026.csv")));
        // The CSV starts with a UTF-8 byte order mark; `mid(3)` removes those three bytes before
        // splitting.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = csv.mid(3).split('\n');
        // Lines end in "\r\n"; splitting on '\n' leaves '\r' on each line and an empty piece after
        // the last newline.
        QCOMPARE(lines.size(), 15); // header, 12 months, totals, and the last line end
        QCOMPARE(lines.at(0),
                 QByteArray("Anno;Mese;NomeMese;SaldoInizioMese;Anticipazione;NumRimborsi;"
                            "Rimborsi;Riscossioni;NumBuoni;DalBuono;AlBuono;Pagamenti;"
                            "Discarichi;SaldoFineMese\r"));
        // Index 3 is March: opening 859,85, one reimbursement of 140,15, no vouchers, the act of
        // statement 1, closing 1000,00. CSV amounts carry no thousands separator.
        QCOMPARE(lines.at(3),
                 QByteArray("2026;3;Marzo;859,85;0,00;1;140,15;140,15;0;;;0,00;"
                            "n. 12 del 10/03/2026 (rendiconto n. 1);1000,00\r"));
        // Totals row: 2 reimbursements of 55,55 + 140,15 = 195,70, receipts 1195,70, 4 vouchers
        // paying 215,70, closing 980,00.
        QCOMPARE(lines.at(13),
                 QByteArray("2026;;Totale;0,00;1000,00;2;195,70;1195,70;4;;;215,70;;980,00\r"));

        QXmlStreamReader xml(readAll(files.filePath(QStringLiteral("Conto giudiziale 2026.xml"))));
        QStringList seen;
        QString month;
        // Walks every start element, keeping the current month number so that only February's
        // `Pagamenti` is recorded.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString name = xml.name().toString();
            if (name == QLatin1String("ContoGiudiziale")) {
                seen << QStringLiteral("anno=") + xml.attributes().value("anno").toString();
            } else if (name == QLatin1String("Mese")) {
                month = xml.attributes().value("numero").toString();
            } else if (name == QLatin1String("Pagamenti") && month == QLatin1String("2")) {
                const QXmlStreamAttributes a = xml.attributes();
                seen << QStringLiteral("feb=%1 %2-%3 ")
                            .arg(a.value("buoni"), a.value("dal"), a.value("al"))
                        + xml.readElementText();
            } else if (name == QLatin1String("Discarico")) {
                seen << QStringLiteral("act=") + xml.attributes().value("numero").toString() + '@'
                        + xml.attributes().value("data").toString();
            } else if (name == QLatin1String("SaldoFinale")
                       || name == QLatin1String("ImprontaArchivio")) {
                // `readElementText` advances the reader to the element's end, so nothing inside it
                // is seen as a further start element.
                seen << name + '=' + xml.readElementText();
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // XML amounts use a decimal point and dates use ISO order, unlike the document and the
        // CSV.
        QCOMPARE(
            seen,
            QStringList({"anno=2026", "feb=2 1-2 140.15", "act=12@2026-03-10", "act=20@2026-05-05",
                         "act=31@2026-12-15", "SaldoFinale=980.00", "ImprontaArchivio=abc123"}));
    }

    // Each PDF is signed as chosen before the manifest is made: the manifest lists the signed
    // files, whose sums it holds, and nothing unsigned is filed.
    void signedPackage_data()
    {
        // The kind is stored as an int because `QFETCH` needs a column type; it is cast back to
        // `DocumentSigner::Kind` in the slot.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("first");
        QTest::newRow("PAdES") << int(DocumentSigner::Kind::Pades)
                               << QStringLiteral("01 Conto giudiziale 2026.pdf");
        // CAdES adds ".p7m" to each signed PDF's name, so the expected first entry differs by
        // kind.
        QTest::newRow("CAdES") << int(DocumentSigner::Kind::Cades)
                               << QStringLiteral("01 Conto giudiziale 2026.pdf.p7m");
    }
    void signedPackage()
    {
        QFETCH(int, kind);
        QFETCH(QString, first);
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        smallYear(dm);
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        QTemporaryDir out;
        CopyingSigner signer;
        FilingPackage::Options options;
        options.folder = out.path();
        options.signer = &signer;
        options.kind = DocumentSigner::Kind(kind);
        const QString zip = FilingPackage::build(reports, dm, kEntity, options);

        // Eight signing calls are expected for the package: with the CSV, the XML and the manifest
        // that makes the eleven entries.
        QCOMPARE(signer.calls.size(), 8);
        // The first signing produces the first entry's name, showing the account PDF is signed
        // first and under its final name.
        QVERIFY2(signer.calls.first().endsWith(QStringLiteral(" -> ") + first),
                 qPrintable(signer.calls.first()));
        const QStringList names = FilingPackage::fileNames(2026, options);
        // `fileNames` takes `options` because the entry names depend on the chosen signature kind.
        QCOMPARE(names.first(), first);
        QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip}, out.path()), names);
        QTemporaryDir unpacked;
        int code = -1;
        run(QStringLiteral("unzip"),
            {QStringLiteral("-q"), zip, QStringLiteral("-d"), unpacked.path()}, out.path(), &code);
        QCOMPARE(code, 0);
        // Passing `sha256sum -c` shows the manifest was made after signing, from the signed bytes.
        run(QStringLiteral("sha256sum"), {QStringLiteral("-c"), QStringLiteral("MANIFEST.sha256")},
            unpacked.path(), &code);
        QCOMPARE(code, 0);
        const QByteArray signedPdf = readAll(QDir(unpacked.path()).filePath(first));
        // The marks written by `CopyingSigner` prove the signed copy, not the plain PDF, went into
        // the ZIP.
        QVERIFY(kind == int(DocumentSigner::Kind::Pades) ? signedPdf.endsWith("%signed\n")
                                                         : signedPdf.startsWith("P7M[%PDF-"));
    }

    // An open statement stops the package, with its number; a key that fails stops it too.
    // Either way nothing is left in the folder.
    void refusedOrFailedLeavesNothing()
    {
        TempAppDir dir;
        RecordingHost host;
        TDm dm(dir.path(), host);
        smallYear(dm, true);
        ReportObjects reports(dm, QStringLiteral(ORDAVO_TEMPLATES_DIR "/"));
        QTemporaryDir out;
        FilingPackage::Options options;
        options.folder = out.path();
        const QString expected
            = QStringLiteral("Il conto giudiziale dell'esercizio 2026 non si può formare: il "
                             "rendiconto n. 3 non è registrato. Registrarlo e ripetere.");
        // `refusal` gives the same message `build` throws, so the message can be shown before
        // trying to build.
        QCOMPARE(FilingPackage::refusal(dm), expected);
        try {
            FilingPackage::build(reports, dm, kEntity, options);
            QFAIL("built with an open statement");
        } catch (const Error &error) {
            QCOMPARE(error.message(), expected);
        }
        // The refusal leaves the output folder empty.
        QVERIFY(QDir(out.path()).isEmpty());

        dm.ComputeCashSituation();
        dm.RegisterStatement();
        // An empty string means nothing blocks the package.
        QCOMPARE(FilingPackage::refusal(dm), QString());
        CopyingSigner signer;
        // The fifth signing fails after four PDFs are already signed; the folder must still end up
        // empty.
        signer.failOn = 5;
        options.signer = &signer;
        try {
            FilingPackage::build(reports, dm, kEntity, options);
            QFAIL("built with a failing key");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QStringLiteral("PIN errato."));
        }
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void zipName_data()
    {
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("expected");
        // The ZIP name is "Conto giudiziale - <entity> - <year>.zip".
        QTest::newRow("plain") << "Comune di Prova"
                               << "Conto giudiziale - Comune di Prova - 2026.zip";
        // Quotes, slash, colon, asterisk and question mark each become '_'; the apostrophe is
        // kept.
        QTest::newRow("refused characters")
            << "Unione \"Val/d'Orcia\": *Servizi*?"
            << "Conto giudiziale - Unione _Val_d'Orcia__ _Servizi__ - 2026.zip";
        // Runs of spaces collapse to one, ends are trimmed, the tab becomes '_', and trailing dots
        // and spaces are dropped.
        QTest::newRow("spaces and dots") << "  Comune   di\tSopra. . "
                                         << "Conto giudiziale - Comune di_Sopra - 2026.zip";
        // With no entity, the middle part and its separator are left out.
        QTest::newRow("empty") << ""
                               << "Conto giudiziale - 2026.zip";
    }
    void zipName()
    {
        QFETCH(QString, entity);
        QFETCH(QString, expected);
        QCOMPARE(FilingPackage::zipName(entity, 2026), expected);
    }
};

QTEST_MAIN(TestFiling)
#include "tst_filing.moc"
