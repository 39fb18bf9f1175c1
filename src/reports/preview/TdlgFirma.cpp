/*
 * A dialog that picks the signature kind and a signing key, and on confirmation builds a
 * DocumentSigner and accepts. The key comes either from a PKCS#11 module or from a PKCS#12 file
 * with its password. readCertificates loads the module into m_loadedModule and fills m_listed with
 * its tokens' certificates in tree order; each tree item stores its index into m_listed, so
 * confirm can open the chosen one with the PIN. The caller sets the document count and kind
 * through setDocuments and may lock the kind with fixKind. The key source, module and key file of
 * a successful confirm are kept in a static for the rest of the run and seed the next dialog.
 */
#include "reports/preview/TdlgFirma.h"

#include "core/Error.h"
#include "signing/Pkcs11Token.h"
#include "signing/Pkcs12Signer.h"
#include "widgets/Choosers.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The title of the dialog and of every message box it raises.
const QString kCaption = QStringLiteral("Firma digitale");

// What the user chose last in this run, proposed again by the next signing.
struct LastChoice
{
    // Which key source starts checked: true for the PKCS#12 file, false for the token.
    bool fromFile = false;
    QString module;
    QString keyFile;
};
// A function-local static, built on first use and shared by every dialog in the process; only
// confirm writes it, and only after a signer has opened.
LastChoice &lastChoice()
{
    static LastChoice choice;
    return choice;
}

// With autoDefault off, a focused Browse or Read button does not become the dialog's default
// button, so Return keeps going to the dialog's own default button.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *result = new QPushButton(text, parent);
    result->setObjectName(QString::fromLatin1(name));
    result->setAutoDefault(false);
    return result;
}

// Password echo mode keeps the PIN and the key password hidden as they are typed.
QLineEdit *secretEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TdlgFirma::TdlgFirma(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TdlgFirma"));
    setWindowTitle(kCaption);
    setMinimumWidth(620);

    m_documentsLabel = new QLabel(this);
    m_documentsLabel->setObjectName(QStringLiteral("lblDocumenti"));

    auto *kindBox = new QGroupBox(QStringLiteral("Tipo di firma"), this);
    m_pades = new QRadioButton(QStringLiteral("&PAdES: la firma dentro il PDF, visibile in ogni "
                                              "lettore PDF"),
                               kindBox);
    m_pades->setObjectName(QStringLiteral("rbPades"));
    m_cades = new QRadioButton(QStringLiteral("&CAdES: il PDF in una busta .p7m"), kindBox);
    m_cades->setObjectName(QStringLiteral("rbCades"));
    // PAdES is only the starting choice; setDocuments checks whichever kind the caller passes.
    m_pades->setChecked(true);
    auto *kindLayout = new QVBoxLayout(kindBox);
    kindLayout->addWidget(m_pades);
    kindLayout->addWidget(m_cades);
    // Each pair has its own group, so checking a signature kind never unchecks a key source and
    // the reverse.
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(m_pades);
    kinds->addButton(m_cades);

    auto *keyBox = new QGroupBox(QStringLiteral("Chiave di firma"), this);
    m_fromToken = new QRadioButton(QStringLiteral("Smart card o &token (PKCS#11)"), keyBox);
    m_fromToken->setObjectName(QStringLiteral("rbToken"));
    m_fromFile = new QRadioButton(QStringLiteral("&File di chiave PKCS#12 (.p12, .pfx)"), keyBox);
    m_fromFile->setObjectName(QStringLiteral("rbFile"));
    auto *sources = new QButtonGroup(this);
    sources->addButton(m_fromToken);
    sources->addButton(m_fromFile);

    m_module = new QComboBox(keyBox);
    m_module->setObjectName(QStringLiteral("cbModulo"));
    m_module->setEditable(true);
    // A module's path can be long: the combo must not ask for its whole width, or the buttons
    // beside it are pushed past the dialog's edge.
    m_module->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_module->setMinimumContentsLength(24);
    m_module->setToolTip(QStringLiteral("La libreria PKCS#11 del lettore o della carta, "
                                        "installata con il suo software"));
    // The combo is editable, so a module missing from the installed list can still be typed or
    // browsed in.
    m_module->addItems(Pkcs11Module::installedModules());
    QPushButton *moduleButton = button(keyBox, "btnModulo", QStringLiteral("Sfoglia..."));
    QPushButton *readButton = button(keyBox, "btnLeggi", QStringLiteral("&Leggi i certificati"));
    m_certificates = new QTreeWidget(keyBox);
    m_certificates->setObjectName(QStringLiteral("twCertificati"));
    m_certificates->setHeaderLabels({QStringLiteral("Titolare"), QStringLiteral("Uso"),
                                     QStringLiteral("Valido fino al"), QStringLiteral("Emesso da"),
                                     QStringLiteral("Dispositivo")});
    m_certificates->setRootIsDecorated(false);
    m_certificates->setMinimumHeight(110);
    // Columns size to their contents, so long holder or issuer names widen the tree instead of
    // being cut off.
    m_certificates->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pin = secretEdit(keyBox, "edPin");

    m_keyFile = new QLineEdit(keyBox);
    m_keyFile->setObjectName(QStringLiteral("edFile"));
    QPushButton *fileButton = button(keyBox, "btnFile", QStringLiteral("Sfoglia..."));
    m_password = secretEdit(keyBox, "edPassword");

    auto *moduleRow = new QHBoxLayout;
    moduleRow->addWidget(m_module, 1);
    moduleRow->addWidget(moduleButton);
    moduleRow->addWidget(readButton);
    auto *tokenForm = new QFormLayout;
    // The left margin of 24 indents each form under its radio button, so it reads as that choice's
    // fields.
    tokenForm->setContentsMargins(24, 0, 0, 0);
    auto *moduleLabel = new QLabel(QStringLiteral("Modulo:"), keyBox);
    auto *certificatesLabel = new QLabel(QStringLiteral("Certificato:"), keyBox);
    auto *pinLabel = new QLabel(QStringLiteral("PI&N:"), keyBox);
    pinLabel->setBuddy(m_pin);
    tokenForm->addRow(moduleLabel, moduleRow);
    tokenForm->addRow(certificatesLabel, m_certificates);
    tokenForm->addRow(pinLabel, m_pin);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_keyFile, 1);
    fileRow->addWidget(fileButton);
    auto *fileForm = new QFormLayout;
    fileForm->setContentsMargins(24, 0, 0, 0);
    auto *fileLabel = new QLabel(QStringLiteral("File:"), keyBox);
    auto *passwordLabel = new QLabel(QStringLiteral("Pass&word:"), keyBox);
    passwordLabel->setBuddy(m_password);
    fileForm->addRow(fileLabel, fileRow);
    fileForm->addRow(passwordLabel, m_password);
    auto *keyLayout = new QVBoxLayout(keyBox);
    keyLayout->addWidget(m_fromToken);
    keyLayout->addLayout(tokenForm);
    keyLayout->addWidget(m_fromFile);
    keyLayout->addLayout(fileForm);
    // sourceChanged enables and disables exactly these lists; a widget added to either section
    // must be listed here too, or it stays enabled whatever the choice.
    m_tokenFields = {moduleLabel,       m_module,       moduleButton, readButton,
                     certificatesLabel, m_certificates, pinLabel,     m_pin};
    m_fileFields = {fileLabel, m_keyFile, fileButton, passwordLabel, m_password};

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Firma"), "btnOk",
                                                   QStringLiteral("Annulla"), "btnCancel");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_documentsLabel);
    layout->addWidget(kindBox);
    layout->addWidget(keyBox, 1);
    layout->addWidget(buttons.box);

    const LastChoice &last = lastChoice();
    // An empty remembered module keeps the first installed module in the combo instead of blanking
    // it.
    if (!last.module.isEmpty())
        m_module->setCurrentText(last.module);
    m_keyFile->setText(last.keyFile);
    (last.fromFile ? m_fromFile : m_fromToken)->setChecked(true);
    // The radio is checked before the toggled connection below exists, so sourceChanged is called
    // once by hand to set which fields are enabled.
    sourceChanged();

    // One signal is enough: the two key-source radios share a group, so switching between them
    // always toggles the token radio.
    connect(m_fromToken, &QRadioButton::toggled, this, &TdlgFirma::sourceChanged);
    connect(moduleButton, &QPushButton::clicked, this, &TdlgFirma::chooseModule);
    connect(readButton, &QPushButton::clicked, this, &TdlgFirma::readCertificates);
    connect(fileButton, &QPushButton::clicked, this, &TdlgFirma::chooseKeyFile);
    // The Firma button runs confirm, which calls accept only once a signer has opened; any failure
    // leaves the dialog open for another try.
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgFirma::confirm);
}

TdlgFirma::~TdlgFirma() = default;

// With a count of 1 the label reads in the singular; with 3 it reads "3 documenti da firmare…",
// telling the user that one PIN entry covers them all.
void TdlgFirma::setDocuments(int count, DocumentSigner::Kind kind)
{
    m_documentsLabel->setText(count == 1 ? QStringLiteral("Un documento da firmare.")
                                         : QStringLiteral("%1 documenti da firmare, con un solo "
                                                          "inserimento del PIN.")
                                               .arg(count));
    (kind == DocumentSigner::Kind::Cades ? m_cades : m_pades)->setChecked(true);
}

// This disables whichever kind radio is unchecked, so the user cannot change the kind. It reads
// the current check, so it must come after setDocuments has chosen the kind.
void TdlgFirma::fixKind()
{
    m_pades->setEnabled(m_pades->isChecked());
    m_cades->setEnabled(m_cades->isChecked());
}

DocumentSigner::Kind TdlgFirma::kind() const
{
    return m_cades->isChecked() ? DocumentSigner::Kind::Cades : DocumentSigner::Kind::Pades;
}

// Only one key source is editable at a time; the other section's fields are greyed out but keep
// their text.
void TdlgFirma::sourceChanged()
{
    const bool token = m_fromToken->isChecked();
    for (QWidget *field : m_tokenFields)
        field->setEnabled(token);
    for (QWidget *field : m_fileFields)
        field->setEnabled(!token);
}

void TdlgFirma::chooseModule()
{
    Choosers::FileRequest request;
    request.caption = QStringLiteral("Modulo PKCS#11 del dispositivo di firma");
    // The chooser opens in the folder of the module now in the combo.
    request.proposed = QFileInfo(m_module->currentText()).absolutePath();
    request.filters = QStringLiteral("Moduli PKCS#11 (*.so *.dll *.dylib);;Tutti i file (*)");
    const QString path = Choosers::chooseFile(this, request);
    if (path.isEmpty())
        return;
    m_module->setCurrentText(path);
    // A module chosen by browsing is loaded and its certificates are listed at once.
    readCertificates();
}

void TdlgFirma::chooseKeyFile()
{
    Choosers::FileRequest request;
    request.caption = QStringLiteral("File di chiave PKCS#12");
    // The chooser proposes the current key file, or the home folder when the field is empty.
    request.proposed = m_keyFile->text().isEmpty() ? QDir::homePath() : m_keyFile->text();
    request.filters = QStringLiteral("Chiavi PKCS#12 (*.p12 *.pfx);;Tutti i file (*)");
    const QString path = Choosers::chooseFile(this, request);
    if (!path.isEmpty())
        m_keyFile->setText(path);
}

void TdlgFirma::readCertificates()
{
    // The old list, indices and module are dropped first, so a failure below leaves nothing stale
    // for confirm to sign with.
    m_certificates->clear();
    m_listed.clear();
    m_loadedModule.reset();
    const QString module = m_module->currentText().trimmed();
    if (module.isEmpty()) {
        MessageBox::warning(this, kCaption,
                            QStringLiteral("Indicare il modulo PKCS#11 del dispositivo di firma."));
        return;
    }
    // Any Error is caught into a string, so the wait cursor is restored before a message box can
    // appear.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QList<TokenInfo> tokens;
    QString failure;
    try {
        m_loadedModule = std::make_unique<Pkcs11Module>(module);
        tokens = m_loadedModule->tokens();
    } catch (const Error &error) {
        failure = error.message();
    }
    QGuiApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        MessageBox::error(this, kCaption, failure);
        return;
    }
    // The tree rows and m_listed grow together, so each row's UserRole matches its index. For
    // example, two tokens holding 2 and 1 certificates give rows 0, 1 and 2, which store 0, 1 and
    // 2.
    for (const TokenInfo &token : tokens)
        for (const TokenCertificate &certificate : token.certificates) {
            const CertificateSummary &summary = certificate.summary;
            auto *item = new QTreeWidgetItem(
                m_certificates,
                {summary.holder,
                 summary.nonRepudiation ? QStringLiteral("firma")
                                        : QStringLiteral("autenticazione"),
                 summary.validUntil.toLocalTime().date().toString(QStringLiteral("dd/MM/yyyy")),
                 summary.issuer, token.label});
            item->setData(0, Qt::UserRole, int(m_listed.size()));
            m_listed << certificate;
        }
    // The module stays loaded even with an empty list; confirm then asks the user to choose a
    // certificate instead of reloading the module.
    if (m_listed.isEmpty()) {
        MessageBox::warning(this, kCaption,
                            QStringLiteral("Nessun certificato trovato: controllare che la carta "
                                           "sia inserita nel lettore, o che il modulo sia quello "
                                           "del dispositivo."));
        return;
    }
    // The first certificate meant for signatures, as the module lists them first.
    m_certificates->setCurrentItem(m_certificates->topLevelItem(0));
    // Focus moves to the PIN, which is usually the only field left before confirming.
    m_pin->setFocus();
}

void TdlgFirma::confirm()
{
    std::unique_ptr<DocumentSigner> signer;
    QString failure;
    if (m_fromToken->isChecked()) {
        // The certificates are read on demand if the user never pressed Read; readCertificates
        // reports its own failures, which is why the warning below appears only when a module did
        // load.
        if (!m_loadedModule)
            readCertificates();
        const QTreeWidgetItem *item = m_certificates->currentItem();
        if (!m_loadedModule || !item) {
            if (m_loadedModule)
                MessageBox::warning(this, kCaption, QStringLiteral("Scegliere il certificato."));
            return;
        }
        if (m_pin->text().isEmpty()) {
            MessageBox::warning(this, kCaption, QStringLiteral("Inserire il PIN del dispositivo."));
            m_pin->setFocus();
            return;
        }
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The row's stored index picks the certificate in m_listed, independent of any
            // reordering in the tree.
            signer = m_loadedModule->open(m_listed.at(item->data(0, Qt::UserRole).toInt()),
                                          m_pin->text());
        } catch (const Error &error) {
            failure = error.message();
        }
        QGuiApplication::restoreOverrideCursor();
        // The PIN is cleared whether or not the token opened, so every attempt requires typing it
        // again.
        m_pin->clear();
    } else {
        if (m_keyFile->text().trimmed().isEmpty()) {
            MessageBox::warning(this, kCaption, QStringLiteral("Indicare il file della chiave."));
            return;
        }
        try {
            // The password is passed exactly as typed, even when empty, while the path is trimmed.
            signer = openPkcs12Signer(m_keyFile->text().trimmed(), m_password->text());
        } catch (const Error &error) {
            failure = error.message();
        }
        m_password->clear();
    }
    // A caught Error leaves signer null and its message is shown here; the dialog stays open so
    // the user can correct the input.
    if (!signer) {
        MessageBox::error(this, kCaption, failure);
        return;
    }
    // The choices are remembered only after a signer has opened, so a failed attempt never changes
    // what the next dialog proposes.
    LastChoice &last = lastChoice();
    last.fromFile = m_fromFile->isChecked();
    last.module = m_module->currentText().trimmed();
    last.keyFile = m_keyFile->text().trimmed();
    // The dialog keeps the signer until the caller takes it; accept ends exec with Accepted.
    m_signer = std::move(signer);
    accept();
}
