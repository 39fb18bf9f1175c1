// Signing with a key from a PKCS#12 file and from a software token (SoftHSM2), checked by tools
// that share no code with the program: `openssl cms -verify` for the .p7m envelopes and the PDFs'
// own CMS signatures, poppler's `pdfsig` for the signatures inside the PDFs.

#include "core/Error.h"
#include "reports/preview/DocumentSigning.h"
#include "reports/preview/ReportPreview.h"
#include "signing/Pkcs11Token.h"
#include "signing/Pkcs12Signer.h"
#include "support/ModalDriver.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

using Kind = DocumentSigner::Kind;

namespace {

// Path of the SoftHSM2 PKCS#11 library. Pkcs11Module loads it and the token tools are given it;
// initTestCase skips the whole test case when the file is absent.
const QString kModule = QStringLiteral("/usr/lib/softhsm/libsofthsm2.so");
// User PIN set on every token by initToken. It is also used to import keys, to write certificates
// and to open token signers. The refusal rows pass other PINs to check the refusals.
const QString kPin = QStringLiteral("246810");
// Export password of every .p12 file that Authority::issue writes, and the password
// openPkcs12Signer must be given to open those files.
const QString kPassword = QStringLiteral("parola segreta");

// Outcome of one external command, used by every tool call in these tests.
struct Tool
{
    // Stays -1 when the process did not finish in time or ended abnormally. A caller's check for 0
    // therefore fails in both cases, just as it does for a real error exit.
    int exitCode = -1;
    QByteArray output;
};

// Runs a program until it ends and captures its output. A failing tool's diagnostics can then be
// passed straight to QVERIFY2 or qFatal.
Tool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // Merged channels put the tool's error text into output. The callers print that text when the
    // exit code is not 0.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Tool result;
    // After 60 seconds without finishing, the default result is returned, with exitCode -1 and
    // empty output.
    if (!process.waitForFinished(60000))
        return result;
    // The exit code of a crashed process is meaningless, so it is mapped to -1 like a timeout.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

// Returns an empty array when the file cannot be opened. A comparison with expected non-empty
// content then fails.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates or truncates the file. A failure to open it is recorded against the running test through
// QVERIFY.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A key and its certificate, written as PEM (key, certificate) and DER (certificate).
struct Identity
{
    // Owned by the Authority that made them and freed in its destructor. The copies kept in
    // TestSigning never free them, so they are valid only while m_authority lives.
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    // Paths of files under the authority's folder. keyPem holds the key with no passphrase, and
    // certificatePem and certificateDer hold the same certificate in two encodings. pkcs12 is set
    // only by issue, so it stays empty for the authority.
    QString keyPem, certificatePem, certificateDer, pkcs12;
};

// The throw-away authority and certificates, made with OpenSSL's API so that the validity can
// lie in the past or the future as the refusals need.
class Authority
{
public:
    // The authority is made first, so it is always m_made.front(), which make() and ca() rely on.
    // The folder is prefixed directly to file names, so it must end with a separator, as
    // initTestCase passes it.
    explicit Authority(const QString &folder) : m_folder(folder)
    {
        // The authority is valid from one day before now to thirty days ahead. Its key usages come
        // from the ca branch in make, not from the nullptr passed here.
        make(QStringLiteral("ca"), "Ordavo CA di prova", -1, 30, nullptr, true);
    }
    // Frees every key and certificate made, including those shared by the Identity copies handed
    // out.
    ~Authority()
    {
        for (Identity &identity : m_made) {
            EVP_PKEY_free(identity.key);
            X509_free(identity.certificate);
        }
    }
    // The front entry is the authority, because the constructor makes it before anything else.
    const Identity &ca() const { return m_made.front(); }

    // fromDays and untilDays are day offsets from now, negative for the past. Thus -400 to -2
    // gives an expired certificate and 10 to 400 one not yet valid. The default key usage includes
    // nonRepudiation; passing only digitalSignature makes a login-only certificate.
    Identity issue(const QString &file, const char *holder, long fromDays, long untilDays,
                   const char *keyUsage = "critical,digitalSignature,nonRepudiation")
    {
        Identity identity = make(file, holder, fromDays, untilDays, keyUsage, false);
        identity.pkcs12 = m_folder + file + QStringLiteral(".p12");
        // The PKCS#12 file is built by the openssl command from the PEM files just written. It
        // bundles the authority certificate too and is encrypted with kPassword.
        const Tool made
            = run(QStringLiteral("openssl"),
                  {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"),
                   identity.keyPem, QStringLiteral("-in"), identity.certificatePem,
                   QStringLiteral("-certfile"), ca().certificatePem, QStringLiteral("-passout"),
                   QStringLiteral("pass:") + kPassword, QStringLiteral("-out"), identity.pkcs12});
        // A failed export aborts the whole test program, since no test could run without its
        // identities.
        if (made.exitCode != 0)
            qFatal("openssl pkcs12: %s", made.output.constData());
        return identity;
    }

private:
    // Creates an RSA-2048 key and an X.509 certificate, writes them as three files and records
    // them in m_made. With ca true, the certificate is self-signed and marked as an authority;
    // otherwise the front entry signs it.
    Identity make(const QString &file, const char *holder, long fromDays, long untilDays,
                  const char *keyUsage, bool ca)
    {
        Identity identity;
        identity.key = EVP_RSA_gen(2048);
        X509 *x = X509_new();
        identity.certificate = x;
        // The value 2 selects X.509 version 3, which the extensions added below require.
        X509_set_version(x, 2);
        // Serial numbers follow the count made so far: the authority gets 1, the first issued
        // certificate 2, and so on. No two certificates of one Authority share a serial.
        ASN1_INTEGER_set(X509_get_serialNumber(x), long(m_made.size()) + 1);
        // Offsets are in seconds from the current time. For example, fromDays -1 sets notBefore
        // 86400 seconds ago, and untilDays 365 sets notAfter 31536000 seconds ahead.
        X509_gmtime_adj(X509_getm_notBefore(x), fromDays * 86400L);
        X509_gmtime_adj(X509_getm_notAfter(x), untilDays * 86400L);
        X509_set_pubkey(x, identity.key);
        X509_NAME *name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(holder), -1, -1, 0);
        // The authority is its own issuer. Every other certificate names the authority, so chains
        // verify against ca().certificatePem.
        X509 *issuer = ca ? x : m_made.front().certificate;
        X509_set_issuer_name(x, X509_get_subject_name(issuer));
        // The context links issuer and subject, so the "hash" subject key identifier can be
        // computed from the subject's public key.
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, issuer, x, nullptr, nullptr, 0);
        // Adds one extension parsed from OpenSSL's configuration syntax. X509_add_ext stores its
        // own copy, so the parsed extension is freed here.
        const auto extend = [&](int nid, const char *value) {
            X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(x, extension, -1);
            X509_EXTENSION_free(extension);
        };
        extend(NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
        // These key usages are what the token listing and the dialog's "firma" column distinguish.
        // nonRepudiation marks signature certificates; digitalSignature alone marks the login one.
        extend(NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : keyUsage);
        extend(NID_subject_key_identifier, "hash");
        // Signing comes after every field and extension is set, since any later change would
        // invalidate the signature. The authority signs with its own key; the others are signed
        // with the authority's key.
        X509_sign(x, ca ? identity.key : m_made.front().key, EVP_sha256());

        identity.keyPem = m_folder + file + QStringLiteral(".key");
        identity.certificatePem = m_folder + file + QStringLiteral(".pem");
        identity.certificateDer = m_folder + file + QStringLiteral(".der");
        // The key is written without a cipher, so openssl pkcs12 and softhsm2-util can read it
        // without a passphrase prompt.
        BIO *out = BIO_new_file(QFile::encodeName(identity.keyPem).constData(), "w");
        PEM_write_bio_PrivateKey(out, identity.key, nullptr, nullptr, 0, nullptr, nullptr);
        BIO_free(out);
        out = BIO_new_file(QFile::encodeName(identity.certificatePem).constData(), "w");
        PEM_write_bio_X509(out, x);
        BIO_free(out);
        // The DER copy is what pkcs11-tool writes to the token; the p11tool branch loads the PEM
        // instead.
        out = BIO_new_file(QFile::encodeName(identity.certificateDer).constData(), "w");
        i2d_X509_bio(out, x);
        BIO_free(out);
        // The stored copy keeps the pointers for the destructor, and the returned copy shares
        // them.
        m_made.push_back(identity);
        return identity;
    }

    QString m_folder;
    std::vector<Identity> m_made;
};

// A radio button's own click: a mouse click at the middle of a wide one falls beside its text.
void choose(QWidget *dialog, const char *name)
{
    // Looked up by object name; a missing button fails the check here.
    auto *button = ModalDriver::find<QRadioButton>(dialog, name);
    QVERIFY(button);
    button->click();
}

} // namespace

// The tests share one temporary folder, one authority and two SoftHSM2 tokens made once in
// initTestCase. Each test writes uniquely named files into the folder, so the tests do not read
// one another's output.
class TestSigning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsTheTokensCertificates();
    void signsAndVerifies_data();
    void signsAndVerifies();
    void refuses_data();
    void refuses();
    void checksThePinWhileTheTokenIsOpen();
    void failedSigningLeavesTheFileAsItWas();
    void signsChosenDocumentsWithOneKeyEntry();
    void dialogAsksAgainAfterAWrongPin();
    void previewSignsTheSavedDocument();

private:
    // Absolute path of a file inside this run's temporary folder.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString makePdf(const QString &name, const QString &text) const;
    void initToken(const QString &label);
    void putOnToken(const QString &token, const Identity &identity, const QString &id);
    TokenCertificate tokenCertificate(Pkcs11Module &module, const QString &token,
                                      const QString &holder) const;
    std::unique_ptr<KeySigner> openSigner(const QString &source, int person);
    void verifyCades(const QString &file, const QByteArray &content, int signers);
    void verifyPades(const QString &file, const QByteArray &original, int signers);
    void checkSigners(const QByteArray &der, int signers, bool signingTime);

    // Removed with all its content when the test object is destroyed, including the token store.
    QTemporaryDir m_dir;
    std::unique_ptr<Authority> m_authority;
    // Copies of the authority's identities. Their key and certificate pointers stay valid only
    // while m_authority lives.
    Identity m_mario, m_marioLogin, m_lucia, m_expired, m_future;
};

// Writes a one-page PDF/A-1b file holding one line of text and returns its path. Ending the
// painter completes the file before any caller reads it.
QString TestSigning::makePdf(const QString &name, const QString &text) const
{
    const QString file = path(name);
    QPdfWriter writer(file);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    QPainter painter(&writer);
    painter.drawText(QPointF(200, 400), text);
    painter.end();
    return file;
}

void TestSigning::initToken(const QString &label)
{
    // --free picks a free slot, so each call creates one more token. The SO PIN is used only to
    // initialise it.
    const Tool made = run(QStringLiteral("softhsm2-util"),
                          {QStringLiteral("--init-token"), QStringLiteral("--free"),
                           QStringLiteral("--label"), label, QStringLiteral("--pin"), kPin,
                           QStringLiteral("--so-pin"), QStringLiteral("13579")});
    QVERIFY2(made.exitCode == 0, made.output.constData());
}

void TestSigning::putOnToken(const QString &token, const Identity &identity, const QString &id)
{
    // The key and the certificate get the same id on the token. listsTheTokensCertificates checks
    // that an id given as "03" reads back as the single byte 0x03.
    Tool key = run(QStringLiteral("softhsm2-util"),
                   {QStringLiteral("--import"), identity.keyPem, QStringLiteral("--token"), token,
                    QStringLiteral("--label"), QStringLiteral("chiave") + id,
                    QStringLiteral("--id"), id, QStringLiteral("--pin"), kPin});
    QVERIFY2(key.exitCode == 0, key.output.constData());
    Tool certificate;
    // pkcs11-tool is used when present; otherwise p11tool. initTestCase has already skipped the
    // run when neither exists.
    if (!QStandardPaths::findExecutable(QStringLiteral("pkcs11-tool")).isEmpty()) {
        certificate = run(QStringLiteral("pkcs11-tool"),
                          {QStringLiteral("--module"), kModule, QStringLiteral("--token-label"),
                           token, QStringLiteral("--login"), QStringLiteral("--pin"), kPin,
                           QStringLiteral("--write-object"), identity.certificateDer,
                           QStringLiteral("--type"), QStringLiteral("cert"), QStringLiteral("--id"),
                           id, QStringLiteral("--label"), QStringLiteral("certificato") + id});
    } else {
        // p11tool reads the PIN from GNUTLS_PIN instead of prompting. The variable stays set for
        // the rest of this process and its children.
        qputenv("GNUTLS_PIN", kPin.toUtf8());
        certificate = run(QStringLiteral("p11tool"),
                          {QStringLiteral("--provider"), kModule, QStringLiteral("--login"),
                           QStringLiteral("--write"), QStringLiteral("--no-mark-private"),
                           QStringLiteral("--load-certificate"), identity.certificatePem,
                           QStringLiteral("--label"), QStringLiteral("certificato") + id,
                           QStringLiteral("--id"), id, QStringLiteral("pkcs11:token=") + token});
    }
    QVERIFY2(certificate.exitCode == 0, certificate.output.constData());
}

// Skips the whole test case when a tool or the SoftHSM2 module is missing. Otherwise it makes
// every identity and both tokens that the tests use.
void TestSigning::initTestCase()
{
    for (const char *tool : {"openssl", "softhsm2-util", "pdfsig"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps").arg(tool)));
    if (QStandardPaths::findExecutable(QStringLiteral("pkcs11-tool")).isEmpty()
        && QStandardPaths::findExecutable(QStringLiteral("p11tool")).isEmpty())
        QSKIP("pkcs11-tool and p11tool are missing: run scripts/install-deps");
    if (!QFile::exists(kModule))
        QSKIP("SoftHSM2's module is missing: run scripts/install-deps");
    QVERIFY(m_dir.isValid());

    // The trailing slash is needed because Authority appends file names directly to the folder.
    m_authority = std::make_unique<Authority>(m_dir.path() + QLatin1Char('/'));
    m_mario = m_authority->issue(QStringLiteral("mario"), "MARIO ROSSI", -1, 365);
    // The national service card's certificate: same holder, meant for logging in only.
    m_marioLogin = m_authority->issue(QStringLiteral("mario-cns"), "MARIO ROSSI", -1, 365,
                                      "critical,digitalSignature");
    m_lucia = m_authority->issue(QStringLiteral("lucia"), "LUCIA BIANCHI", -1, 365);
    // Valid from 400 days ago until 2 days ago, so it is already expired.
    m_expired = m_authority->issue(QStringLiteral("scaduto"), "GINO SCADUTO", -400, -2);
    m_future = m_authority->issue(QStringLiteral("futuro"), "ADA FUTURA", 10, 400);

    // A token folder of this run's own, so that no real token of the machine is touched.
    QDir().mkpath(path(QStringLiteral("tokens")));
    // Points SoftHSM2's token store at the temporary folder and logs only errors.
    writeAll(path(QStringLiteral("softhsm2.conf")),
             QStringLiteral("directories.tokendir = %1\nobjectstore.backend = file\n"
                            "log.level = ERROR\n")
                 .arg(path(QStringLiteral("tokens")))
                 .toUtf8());
    // Set before any token is made or the module is loaded. Child tools inherit it, and the module
    // loaded in this process reads it.
    qputenv("SOFTHSM2_CONF", QFile::encodeName(path(QStringLiteral("softhsm2.conf"))));
    initToken(QStringLiteral("Carta Rossi"));
    // The login certificate goes on first, yet listsTheTokensCertificates expects it last. The
    // listing order therefore does not follow the order of writing.
    putOnToken(QStringLiteral("Carta Rossi"), m_marioLogin, QStringLiteral("03"));
    putOnToken(QStringLiteral("Carta Rossi"), m_mario, QStringLiteral("01"));
    // The expired certificate is on the same card, for the "expired, token" refusal row.
    putOnToken(QStringLiteral("Carta Rossi"), m_expired, QStringLiteral("04"));
    // A second card, for Lucia's signature in the two-signer rows.
    initToken(QStringLiteral("Carta Bianchi"));
    putOnToken(QStringLiteral("Carta Bianchi"), m_lucia, QStringLiteral("02"));
}

// Returns the first certificate with the given token label and holder, or an empty
// TokenCertificate whose id is empty. Carta Rossi holds two MARIO ROSSI certificates; since
// signature certificates are listed first, the signature one is returned.
TokenCertificate TestSigning::tokenCertificate(Pkcs11Module &module, const QString &token,
                                               const QString &holder) const
{
    for (const TokenInfo &info : module.tokens())
        if (info.label == token)
            for (const TokenCertificate &certificate : info.certificates)
                if (certificate.summary.holder == holder)
                    return certificate;
    return {};
}

void TestSigning::listsTheTokensCertificates()
{
    Pkcs11Module module(kModule);
    QStringList tokens;
    for (const TokenInfo &token : module.tokens()) {
        tokens << token.label;
        // Only Carta Rossi's content is checked; every token's label is still collected.
        if (token.label != QLatin1String("Carta Rossi"))
            continue;
        // The card's three certificates, the two meant for signatures first.
        QCOMPARE(token.certificates.size(), 3);
        QVERIFY(token.certificates[0].summary.nonRepudiation);
        QVERIFY(token.certificates[1].summary.nonRepudiation);
        QCOMPARE(token.certificates[2].summary.holder, QStringLiteral("MARIO ROSSI"));
        QVERIFY(!token.certificates[2].summary.nonRepudiation);
        QCOMPARE(token.certificates[2].id, QByteArray("\x03", 1));
        QCOMPARE(token.certificates[2].summary.issuer, QStringLiteral("Ordavo CA di prova"));
    }
    // Sorted, because the order of the tokens is not asserted. Only the two tokens made in
    // initTestCase exist in the configured store.
    tokens.sort();
    QCOMPARE(tokens, QStringList({QStringLiteral("Carta Bianchi"), QStringLiteral("Carta Rossi")}));
}

// person 0 selects Mario and any other value Lucia. Any source other than "file" opens the token
// certificate with kPin.
std::unique_ptr<KeySigner> TestSigning::openSigner(const QString &source, int person)
{
    const Identity &identity = person == 0 ? m_mario : m_lucia;
    if (source == QLatin1String("file"))
        return openPkcs12Signer(identity.pkcs12, kPassword);
    // Each call loads the module anew and looks up the certificate on the card of the chosen
    // person.
    Pkcs11Module module(kModule);
    const TokenCertificate certificate = person == 0
        ? tokenCertificate(module, QStringLiteral("Carta Rossi"), QStringLiteral("MARIO ROSSI"))
        : tokenCertificate(module, QStringLiteral("Carta Bianchi"),
                           QStringLiteral("LUCIA BIANCHI"));
    return module.open(certificate, kPin);
}

// Verifies a CAdES envelope against the authority, compares the extracted content with the
// original bytes, then checks the attributes of each signer.
void TestSigning::verifyCades(const QString &file, const QByteArray &content, int signers)
{
    const QString extracted = file + QStringLiteral(".estratto");
    // -binary keeps the content bytes unconverted, so the comparison with the original PDF can be
    // exact.
    const Tool verified
        = run(QStringLiteral("openssl"),
              {QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-binary"),
               QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"), file,
               QStringLiteral("-CAfile"), m_authority->ca().certificatePem, QStringLiteral("-out"),
               extracted});
    QVERIFY2(verified.exitCode == 0, verified.output.constData());
    QCOMPARE(readAll(extracted), content);

    // Envelopes must carry a signing time.
    checkSigners(readAll(file), signers, true);
}

void TestSigning::checkSigners(const QByteArray &der, int signers, bool signingTime)
{
    // Every signer SHA-256 with the signing-certificate-v2 attribute; a signing time in the
    // envelopes, none in the PDFs (whose time is the signature dictionary's).
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    // Parses the DER signature. A null result means the bytes are not a CMS structure and fails
    // the check below.
    CMS_ContentInfo *cms = d2i_CMS_ContentInfo(nullptr, &cursor, long(der.size()));
    QVERIFY(cms);
    STACK_OF(CMS_SignerInfo) *infos = CMS_get0_SignerInfos(cms);
    // Signing in place again adds another SignerInfo, so a two-signer envelope has 2 entries.
    QCOMPARE(sk_CMS_SignerInfo_num(infos), signers);
    for (int i = 0; i < signers; ++i) {
        CMS_SignerInfo *info = sk_CMS_SignerInfo_value(infos, i);
        X509_ALGOR *digest = nullptr;
        // The digest algorithm is the third output of CMS_SignerInfo_get0_algs.
        CMS_SignerInfo_get0_algs(info, nullptr, nullptr, &digest, nullptr);
        const ASN1_OBJECT *algorithm = nullptr;
        X509_ALGOR_get0(&algorithm, nullptr, nullptr, digest);
        QCOMPARE(OBJ_obj2nid(algorithm), NID_sha256);
        // An index of 0 or more means the attribute is present among the signed attributes.
        QVERIFY(CMS_signed_get_attr_by_NID(info, NID_id_smime_aa_signingCertificateV2, -1) >= 0);
        QCOMPARE(CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1) >= 0, signingTime);
    }
    CMS_ContentInfo_free(cms);
}

void TestSigning::verifyPades(const QString &file, const QByteArray &original, int signers)
{
    const QByteArray pdf = readAll(file);
    // An incremental update: the unsigned document's bytes come first, untouched. It brings
    // no modification date that the PDF/A metadata would contradict.
    QVERIFY(pdf.startsWith(original));
    QVERIFY(!pdf.mid(original.size()).contains("/ModDate"));

    // pdfsig exits with 0 only when it could read the file's signatures.
    const Tool report = run(QStringLiteral("pdfsig"), {file});
    QVERIFY2(report.exitCode == 0, report.output.constData());
    // Each signature yields one validation line and one signer line. "Total document signed"
    // appears only once, since only the last signature's byte range reaches the end of the file.
    QCOMPARE(report.output.count("Signature Validation: Signature is Valid."), signers);
    QCOMPARE(report.output.count("Signer Certificate Common Name:"), signers);
    QCOMPARE(report.output.count("Total document signed"), 1);
    QCOMPARE(report.output.count("Signature Type: ETSI.CAdES.detached"), signers);

    // Each signature again through OpenSSL, with the authority: the signed bytes are the file
    // but the hexadecimal contents between the byte range's two parts.
    static const QRegularExpression byteRange(
        QStringLiteral(R"(/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\])"));
    int checked = 0;
    // Latin-1 maps every byte to one character, so binary parts of the PDF never break the
    // decoding of the ASCII numbers. Each /ByteRange found is checked.
    for (const QRegularExpressionMatch &range : byteRange.globalMatch(QString::fromLatin1(pdf))) {
        // The first signed part starts at a and is b bytes long; the second starts at c and is d
        // bytes long. For example, [0 1000 17000 500] signs bytes 0–999 and 17000–17499, and <hex>
        // fills bytes 1000–16999.
        const qsizetype a = range.captured(1).toLongLong(), b = range.captured(2).toLongLong();
        const qsizetype c = range.captured(3).toLongLong(), d = range.captured(4).toLongLong();
        QCOMPARE(a, 0);
        // The second part must end inside the file.
        QVERIFY(c + d <= pdf.size());
        // The gap between the two parts, from offset b to c, holds the signature as hexadecimal
        // text between angle brackets.
        const QByteArray hex = pdf.mid(b, c - b);
        QVERIFY(hex.startsWith('<') && hex.endsWith('>'));
        const QString signature = file + QStringLiteral(".firma%1").arg(checked);
        const QString signedPart = file + QStringLiteral(".parti%1").arg(checked);
        writeAll(signature, QByteArray::fromHex(hex.mid(1, hex.size() - 2)));
        // Because a is 0, the first part's length b is also its end offset.
        writeAll(signedPart, pdf.mid(a, b) + pdf.mid(c, d));
        const Tool verified
            = run(QStringLiteral("openssl"),
                  {QStringLiteral("cms"), QStringLiteral("-verify"), QStringLiteral("-binary"),
                   QStringLiteral("-inform"), QStringLiteral("DER"), QStringLiteral("-in"),
                   signature, QStringLiteral("-content"), signedPart, QStringLiteral("-CAfile"),
                   m_authority->ca().certificatePem, QStringLiteral("-out"),
                   QStringLiteral("/dev/null")});
        QVERIFY2(verified.exitCode == 0, verified.output.constData());
        // Each PDF signature holds exactly one signer and no signing time.
        checkSigners(readAll(signature), 1, false);
        ++checked;
    }
    // Makes sure the number of byte ranges found equals the number of signers.
    QCOMPARE(checked, signers);
}

// Two kinds, two sources and one or two signers give eight rows.
void TestSigning::signsAndVerifies_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("signers");
    for (const Kind kind : {Kind::Pades, Kind::Cades})
        for (const QString &source : {QStringLiteral("file"), QStringLiteral("token")})
            for (const int signers : {1, 2})
                QTest::addRow("%s %s, %d signers", kind == Kind::Pades ? "PAdES" : "CAdES",
                              qPrintable(source), signers)
                    << kind << source << signers;
}

void TestSigning::signsAndVerifies()
{
    QFETCH(Kind, kind);
    QFETCH(QString, source);
    QFETCH(int, signers);
    // The tag, with spaces replaced, makes each row's file names unique. For example, "PAdES file,
    // 1 signers" becomes "PAdES_file,_1_signers".
    const QString tag
        = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));

    // Two documents signed with one opening of the key (one PIN), as the filing is.
    QStringList documents, signedDocuments;
    for (int n = 1; n <= 2; ++n) {
        documents << makePdf(QStringLiteral("%1-%2.pdf").arg(tag).arg(n),
                             QStringLiteral("Conto giudiziale, allegato %1").arg(n));
        // signedName derives the output name from the kind; for CAdES,
        // dialogAsksAgainAfterAWrongPin shows it to be the document name plus ".p7m".
        signedDocuments << DocumentSigner::signedName(
            kind, path(QStringLiteral("%1-%2-firmato.pdf").arg(tag).arg(n)));
    }
    std::unique_ptr<KeySigner> first = openSigner(source, 0);
    QCOMPARE(first->signerName(), QStringLiteral("MARIO ROSSI"));
    // The certificate runs to 365 days ahead, so more than 300 days must remain.
    QVERIFY(first->validUntil() > QDateTime::currentDateTimeUtc().addDays(300));
    for (int n = 0; n < documents.size(); ++n)
        first->sign(kind, documents[n], signedDocuments[n]);
    // Releases the first key before the second signer opens. While a signer holds a card,
    // checksThePinWhileTheTokenIsOpen shows that another opening is refused.
    first.reset();

    // The accounts office's endorsement: the same command on the signed file, in place.
    if (signers == 2) {
        // Lucia's key comes from her own .p12 file or from the Carta Bianchi card.
        std::unique_ptr<KeySigner> second = openSigner(source, 1);
        for (const QString &signedDocument : signedDocuments)
            second->sign(kind, signedDocument, signedDocument);
    }

    for (int n = 0; n < documents.size(); ++n) {
        // CAdES must return the original bytes from the envelope; PAdES must keep them as the
        // prefix of the signed file.
        if (kind == Kind::Cades)
            verifyCades(signedDocuments[n], readAll(documents[n]), signers);
        else
            verifyPades(signedDocuments[n], readAll(documents[n]), signers);
    }
}

// Each row gives the source, the secret tried, the holder and a fragment expected in the Error
// message.
void TestSigning::refuses_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("expected");
    const QString file = QStringLiteral("file"), token = QStringLiteral("token");
    QTest::newRow("wrong PIN") << token << QStringLiteral("111111") << QStringLiteral("MARIO ROSSI")
                               << QStringLiteral("PIN errato");
    QTest::newRow("wrong password")
        << file << QStringLiteral("sbagliata") << QStringLiteral("MARIO ROSSI")
        << QStringLiteral("password del file mario.p12 è errata");
    QTest::newRow("expired, file") << file << kPassword << QStringLiteral("GINO SCADUTO")
                                   << QStringLiteral("di GINO SCADUTO è scaduto il");
    QTest::newRow("expired, token") << token << kPin << QStringLiteral("GINO SCADUTO")
                                    << QStringLiteral("di GINO SCADUTO è scaduto il");
    QTest::newRow("not yet valid") << file << kPassword << QStringLiteral("ADA FUTURA")
                                   << QStringLiteral("di ADA FUTURA non è ancora valido");
}

void TestSigning::refuses()
{
    QFETCH(QString, source);
    QFETCH(QString, secret);
    QFETCH(QString, holder);
    QFETCH(QString, expected);
    QString message;
    try {
        // The holder selects the .p12 file, and any holder other than the two named gets
        // m_future's file.
        if (source == QLatin1String("file")) {
            const Identity &identity = holder == QLatin1String("MARIO ROSSI") ? m_mario
                : holder == QLatin1String("GINO SCADUTO")                     ? m_expired
                                                                              : m_future;
            openPkcs12Signer(identity.pkcs12, secret);
        } else {
            Pkcs11Module module(kModule);
            const TokenCertificate certificate
                = tokenCertificate(module, QStringLiteral("Carta Rossi"), holder);
            // A holder missing from Carta Rossi stops the row here. ADA FUTURA was never put on a
            // token, for instance.
            QVERIFY(!certificate.id.isEmpty());
            module.open(certificate, secret);
        }
    } catch (const Error &error) {
        message = error.message();
    }
    // When nothing is thrown, the message stays empty and cannot contain the non-empty expected
    // text, so a signer that opens fails the row.
    QVERIFY2(message.contains(expected), qPrintable(message));
}

void TestSigning::checksThePinWhileTheTokenIsOpen()
{
    // The module stays loaded (the dialog keeps it) and the card logged in after a signer is
    // gone: the next opening still wants the right PIN. While a signer holds the card, another
    // opening is refused rather than let through unchecked.
    Pkcs11Module module(kModule);
    // This is Mario's signature certificate, since signature certificates are listed before the
    // login one.
    const TokenCertificate certificate
        = tokenCertificate(module, QStringLiteral("Carta Rossi"), QStringLiteral("MARIO ROSSI"));
    const QString document = makePdf(QStringLiteral("aperto.pdf"), QStringLiteral("Verbale"));
    const QString envelope = document + QStringLiteral(".p7m");
    // Returns the Error message of a failed opening, or an empty string when the opening
    // succeeded. A signer returned on success is dropped at once.
    const auto failure = [&](const QString &pin) {
        try {
            module.open(certificate, pin);
        } catch (const Error &error) {
            return error.message();
        }
        return QString();
    };
    {
        // holder lives only until the closing brace, which releases the card before the later
        // openings.
        std::unique_ptr<KeySigner> holder = module.open(certificate, kPin);
        // A second opening while the first signer is alive is refused, even with the right PIN.
        QVERIFY(failure(kPin).contains(QStringLiteral("già in uso")));
        holder->sign(Kind::Cades, document, envelope);
    }
    // After the release, a wrong PIN must still be refused.
    QVERIFY(failure(QStringLiteral("999999")).startsWith(QStringLiteral("PIN errato")));
    std::unique_ptr<KeySigner> again = module.open(certificate, kPin);
    // Signing the envelope in place adds Mario's second signature, so verification expects 2
    // signers.
    again->sign(Kind::Cades, envelope, envelope);
    verifyCades(envelope, readAll(document), 2);
}

void TestSigning::failedSigningLeavesTheFileAsItWas()
{
    const QString pdf = makePdf(QStringLiteral("intatto.pdf"), QStringLiteral("Verbale"));
    const QString envelope = path(QStringLiteral("intatto.pdf.p7m"));
    std::unique_ptr<KeySigner> signer = openPkcs12Signer(m_mario.pkcs12, kPassword);
    // A valid envelope for the PAdES attempts to be made on.
    signer->sign(Kind::Cades, pdf, envelope);
    const QByteArray before = readAll(envelope);

    // A PAdES signature asked of an envelope, in place and beside it.
    for (const QString &output : {envelope, path(QStringLiteral("busta.pdf"))}) {
        QString message;
        try {
            // The first pass tries to overwrite the envelope itself; the second tries to write a
            // new file beside it.
            signer->sign(Kind::Pades, envelope, output);
        } catch (const Error &error) {
            message = error.message();
        }
        QVERIFY2(message.contains(QStringLiteral("busta .p7m")), qPrintable(message));
    }
    // The in-place attempt left the envelope's bytes unchanged.
    QCOMPARE(readAll(envelope), before);
    QVERIFY(!QFile::exists(path(QStringLiteral("busta.pdf"))));

    // A file that is no PDF: refused, nothing written.
    writeAll(path(QStringLiteral("nota.txt")), "non un PDF");
    QVERIFY_THROWS_EXCEPTION(Error,
                             signer->sign(Kind::Pades, path(QStringLiteral("nota.txt")),
                                          path(QStringLiteral("nota.pdf"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("nota.pdf"))));
}

void TestSigning::signsChosenDocumentsWithOneKeyEntry()
{
    MessageBox::startScripting();
    MessageBox::clearShown();
    const QStringList documents = {makePdf(QStringLiteral("scelto-1.pdf"), QStringLiteral("Uno")),
                                   makePdf(QStringLiteral("scelto-2.pdf"), QStringLiteral("Due"))};
    QList<QByteArray> originals;
    for (const QString &document : documents)
        originals << readAll(document);
    // Every file request the dialog makes is answered with both paths, one per line.
    Choosers::setFileScript(
        [&](const Choosers::FileRequest &) { return documents.join(QLatin1Char('\n')); });

    // Cancelled: nothing is signed, nothing said.
    QVERIFY(ModalDriver::run([] { DocumentSigning::chooseAndSign(nullptr); },
                             [](QWidget *dialog) { ModalDriver::click(dialog, "btnCancel"); }));
    QCOMPARE(readAll(documents[0]), originals[0]);
    QVERIFY(MessageBox::shown().isEmpty());

    // A key file, its password once, both documents signed inside.
    QVERIFY(ModalDriver::run([] { DocumentSigning::chooseAndSign(nullptr); },
                             [this](QWidget *dialog) {
                                 choose(dialog, "rbPades");
                                 choose(dialog, "rbFile");
                                 ModalDriver::fill(dialog, "edFile", m_mario.pkcs12);
                                 ModalDriver::fill(dialog, "edPassword", kPassword);
                                 ModalDriver::click(dialog, "btnOk");
                             }));
    // Clears the script, so later tests get no scripted file answer.
    Choosers::setFileScript({});
    // A single summary message shows that both documents were signed after one password entry.
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().at(0).text.startsWith(QStringLiteral("Firmati da MARIO ROSSI:")),
             qPrintable(MessageBox::shown().at(0).text));
    // The documents were signed in place, so each path now holds the signed file and its original
    // bytes must be its prefix.
    for (int n = 0; n < documents.size(); ++n)
        verifyPades(documents[n], originals[n], 1);
    MessageBox::stopScripting();
}

void TestSigning::dialogAsksAgainAfterAWrongPin()
{
    MessageBox::startScripting();
    MessageBox::clearShown();
    const QString document = makePdf(QStringLiteral("pin.pdf"), QStringLiteral("Conto"));
    QStringList signedFiles;
    QVERIFY(ModalDriver::run(
        [&] { signedFiles = DocumentSigning::signFiles(nullptr, {document}); },
        [&document](QWidget *dialog) {
            choose(dialog, "rbCades");
            choose(dialog, "rbToken");
            ModalDriver::fill(dialog, "cbModulo", kModule);
            // Reads the module's certificates into the twCertificati list.
            ModalDriver::click(dialog, "btnLeggi");
            auto *list = ModalDriver::find<QTreeWidget>(dialog, "twCertificati");
            // Picks the MARIO ROSSI row whose second column reads "firma". If several rows
            // matched, the last one would stay current.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == QLatin1String("MARIO ROSSI")
                    && list->topLevelItem(i)->text(1) == QLatin1String("firma"))
                    list->setCurrentItem(list->topLevelItem(i));
            // A wrong PIN, which the dialog must refuse without closing.
            ModalDriver::fill(dialog, "edPin", QStringLiteral("000000"));
            ModalDriver::click(dialog, "btnOk");
            // Refused: the dialog is still there, the PIN field emptied for another try.
            QVERIFY(dialog->isVisible());
            QVERIFY(ModalDriver::find<QLineEdit>(dialog, "edPin")->text().isEmpty());
            // No envelope was written after the refusal.
            QVERIFY(!QFile::exists(DocumentSigner::signedName(Kind::Cades, document)));
            ModalDriver::fill(dialog, "edPin", kPin);
            ModalDriver::click(dialog, "btnOk");
        }));
    QCOMPARE(signedFiles, QStringList {document + QStringLiteral(".p7m")});
    // The PIN error comes first, and one more message follows the successful second try.
    QCOMPARE(MessageBox::shown().size(), 2);
    QVERIFY(MessageBox::shown().at(0).text.startsWith(QStringLiteral("PIN errato")));
    verifyCades(signedFiles.first(), readAll(document), 1);
    MessageBox::stopScripting();
}

void TestSigning::previewSignsTheSavedDocument()
{
    MessageBox::startScripting();
    MessageBox::clearShown();
    const QString document = makePdf(QStringLiteral("anteprima.pdf"), QStringLiteral("Registro"));
    const QByteArray original = readAll(document);
    ReportPreview preview;
    auto *sign = preview.findChild<QToolButton *>(QStringLiteral("btnSign"));
    QVERIFY(sign);
    // Signing is disabled until a document is open.
    QVERIFY(!sign->isEnabled());
    QVERIFY(preview.openDocument(document));
    QVERIFY(sign->isEnabled());
    // No kind is chosen in this dialog, yet the saved file must afterwards carry a PAdES signature
    // made in place.
    QVERIFY(ModalDriver::run([sign] { sign->click(); },
                             [this](QWidget *dialog) {
                                 choose(dialog, "rbFile");
                                 ModalDriver::fill(dialog, "edFile", m_lucia.pkcs12);
                                 ModalDriver::fill(dialog, "edPassword", kPassword);
                                 ModalDriver::click(dialog, "btnOk");
                             }));
    QVERIFY(preview.findChild<QLabel *>(QStringLiteral("lblSaved"))
                ->text()
                .contains(QStringLiteral("Documento firmato")));
    verifyPades(document, original, 1);
    MessageBox::stopScripting();
}

// Creates the application object that the widget tests need, then runs the private slots in
// declaration order.
QTEST_MAIN(TestSigning)
#include "tst_signing.moc"
