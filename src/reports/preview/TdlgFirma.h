#pragma once

#include "core/DocumentSigner.h"

#include <QDialog>
#include <QList>
#include <memory>

class Pkcs11Module;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
struct TokenCertificate;

// The key to sign with and the kind of signature, chosen once for the documents of one command:
// a certificate on a smart card or token (its PIN), or a PKCS#12 file (its password). Confirming
// opens the key; a wrong PIN or an expired certificate is said here and the dialog stays, so the
// user tries again or cancels, and nothing has been written.
class TdlgFirma : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgFirma(QWidget *parent = nullptr);
    ~TdlgFirma() override;

    // `count` documents are to be signed; `kind` is proposed.
    void setDocuments(int count, DocumentSigner::Kind kind);
    // The kind was chosen before (the filing dialog): shown, not offered again.
    void fixKind();
    DocumentSigner::Kind kind() const;
    // The opened key, once the dialog was accepted.
    std::unique_ptr<DocumentSigner> takeSigner() { return std::move(m_signer); }

private:
    void chooseModule();
    void chooseKeyFile();
    void readCertificates();
    void sourceChanged();
    void confirm();

    QLabel *m_documentsLabel;
    QRadioButton *m_pades;
    QRadioButton *m_cades;
    QRadioButton *m_fromToken;
    QRadioButton *m_fromFile;
    QComboBox *m_module;
    QTreeWidget *m_certificates;
    QLineEdit *m_pin;
    QLineEdit *m_keyFile;
    QLineEdit *m_password;
    QList<QWidget *> m_tokenFields;
    QList<QWidget *> m_fileFields;
    std::unique_ptr<Pkcs11Module> m_loadedModule;
    QList<TokenCertificate> m_listed;
    std::unique_ptr<DocumentSigner> m_signer;
};
