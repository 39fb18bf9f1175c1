#include "signing/Pkcs11Token.h"

#include "core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <libp11.h>
#include <map>
#include <openssl/err.h>

// The loaded module and its slots. One per module file in the process: loading the same module
// twice and unloading one copy would finalize the library under the other's sessions.
struct Pkcs11Module::Handle
{
    PKCS11_CTX *context = nullptr;
    PKCS11_SLOT *slotList = nullptr;
    unsigned int slotCount = 0;
    // How many signers hold each slot's key: libp11 frees a token's keys when it logs out, so
    // no logout may happen under a signer.
    std::map<int, int> signersOnSlot;

    ~Handle()
    {
        if (slotList)
            PKCS11_release_all_slots(context, slotList, slotCount);
        if (context) {
            PKCS11_CTX_unload(context);
            PKCS11_CTX_free(context);
        }
    }
};

namespace {

// The Cryptoki return values that say what the user must change.
constexpr unsigned long kPinIncorrect = 0xA0;
constexpr unsigned long kPinInvalid = 0xA1;
constexpr unsigned long kPinLenRange = 0xA2;
constexpr unsigned long kPinLocked = 0xA4;

QMutex modulesMutex;
std::map<QString, std::weak_ptr<Pkcs11Module::Handle>> &loadedModules()
{
    static std::map<QString, std::weak_ptr<Pkcs11Module::Handle>> modules;
    return modules;
}

QString text(const char *value)
{
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// The Cryptoki return value libp11 queued for the last failure, 0 when there is none.
unsigned long lastCryptokiError()
{
    unsigned long result = 0;
    while (const unsigned long code = ERR_get_error())
        if (int(ERR_GET_LIB(code)) == ERR_get_CKR_code())
            result = ERR_GET_REASON(code);
    return result;
}

PKCS11_SLOT *slotAt(Pkcs11Module::Handle &handle, int index)
{
    if (index < 0 || unsigned(index) >= handle.slotCount || !handle.slotList[index].token)
        throw Error(QStringLiteral("Il dispositivo di firma non è più collegato: ricollegarlo e "
                                   "ripetere la scelta del certificato."));
    return &handle.slotList[index];
}

} // namespace

Pkcs11Module::Pkcs11Module(const QString &modulePath)
{
    const QString key = QFileInfo(modulePath).absoluteFilePath();
    QMutexLocker lock(&modulesMutex);
    m_handle = loadedModules()[key].lock();
    if (m_handle)
        return;
    auto handle = std::make_shared<Handle>();
    handle->context = PKCS11_CTX_new();
    if (!handle->context
        || PKCS11_CTX_load(handle->context, QFile::encodeName(key).constData()) != 0) {
        ERR_clear_error();
        if (handle->context) {
            PKCS11_CTX_free(handle->context);
            handle->context = nullptr;
        }
        throw Error(QStringLiteral("Il modulo PKCS#11 %1 non può essere caricato: controllare che "
                                   "il software del lettore o della carta sia installato.")
                        .arg(modulePath));
    }
    // The slots are read once, when the module is loaded: libp11 0.4.12 crashes reading them
    // again into the same list. A card put in later shows once no signer holds the module and
    // it is loaded anew.
    if (PKCS11_enumerate_slots(handle->context, &handle->slotList, &handle->slotCount) != 0) {
        ERR_clear_error();
        throw Error(QStringLiteral("Il modulo PKCS#11 %1 non trova lettori né dispositivi di "
                                   "firma: collegarli e riprovare.")
                        .arg(modulePath));
    }
    loadedModules()[key] = handle;
    m_handle = std::move(handle);
}

Pkcs11Module::~Pkcs11Module() = default;

QList<TokenInfo> Pkcs11Module::tokens() const
{
    QList<TokenInfo> result;
    for (unsigned int i = 0; i < m_handle->slotCount; ++i) {
        const PKCS11_SLOT &slot = m_handle->slotList[i];
        if (!slot.token || !slot.token->initialized)
            continue;
        TokenInfo token;
        token.slot = int(i);
        token.label = text(slot.token->label);
        token.description = text(slot.description);
        if (token.description.isEmpty())
            token.description = text(slot.token->manufacturer);
        PKCS11_CERT *certificates = nullptr;
        unsigned int count = 0;
        if (PKCS11_enumerate_certs(slot.token, &certificates, &count) == 0) {
            for (unsigned int c = 0; c < count; ++c) {
                if (!certificates[c].x509)
                    continue;
                TokenCertificate certificate;
                certificate.slot = int(i);
                certificate.id = QByteArray(reinterpret_cast<const char *>(certificates[c].id),
                                            qsizetype(certificates[c].id_len));
                certificate.label = text(certificates[c].label);
                certificate.summary = Certificate::summary(certificates[c].x509);
                token.certificates << certificate;
            }
        }
        ERR_clear_error();
        std::stable_sort(token.certificates.begin(), token.certificates.end(),
                         [](const TokenCertificate &a, const TokenCertificate &b) {
                             return a.summary.nonRepudiation && !b.summary.nonRepudiation;
                         });
        result << token;
    }
    return result;
}

std::unique_ptr<KeySigner> Pkcs11Module::open(const TokenCertificate &chosen, const QString &pin)
{
    ERR_clear_error();
    PKCS11_SLOT *slot = slotAt(*m_handle, chosen.slot);
    if (slot->token->loginRequired) {
        // The PIN typed now is checked even when an earlier opening left the token logged in:
        // logged out first, unless a signer of this run still holds it, which the PIN cannot
        // then be checked against.
        int loggedIn = 0;
        if (PKCS11_is_logged_in(slot, 0, &loggedIn) == 0 && loggedIn) {
            if (m_handle->signersOnSlot[chosen.slot] > 0)
                throw Error(QStringLiteral("Il dispositivo di firma è già in uso per un'altra "
                                           "firma in corso: attendere che finisca e riprovare."));
            PKCS11_logout(slot);
        }
        ERR_clear_error();
        const QByteArray secret = pin.toUtf8();
        if (PKCS11_login(slot, 0, secret.constData()) != 0) {
            switch (lastCryptokiError()) {
            case kPinLocked:
                throw Error(QStringLiteral("Il PIN del dispositivo è bloccato: va sbloccato con il "
                                           "PUK. Nessun documento è stato firmato."));
            case kPinIncorrect:
            case kPinInvalid:
            case kPinLenRange:
                throw Error(
                    QStringLiteral("PIN errato: nessun documento è stato firmato. Dopo "
                                   "alcuni tentativi errati il dispositivo blocca il PIN."));
            default:
                throw Error(QStringLiteral("Il dispositivo di firma non ha accettato il PIN: "
                                           "nessun documento è stato firmato."));
            }
        }
    }

    // The certificate again, now that the session is open: its key is found by the same id.
    PKCS11_CERT *certificates = nullptr;
    unsigned int count = 0;
    PKCS11_CERT *certificate = nullptr;
    if (PKCS11_enumerate_certs(slot->token, &certificates, &count) == 0)
        for (unsigned int c = 0; c < count && !certificate; ++c)
            if (QByteArray(reinterpret_cast<const char *>(certificates[c].id),
                           qsizetype(certificates[c].id_len))
                    == chosen.id
                && certificates[c].x509)
                certificate = &certificates[c];
    if (!certificate) {
        ERR_clear_error();
        throw Error(QStringLiteral("Il certificato scelto non si trova più sul dispositivo."));
    }
    PKCS11_KEY *tokenKey = PKCS11_find_key(certificate);
    EVP_PKEY *key = tokenKey ? PKCS11_get_private_key(tokenKey) : nullptr;
    if (!key) {
        ERR_clear_error();
        throw Error(QStringLiteral("Sul dispositivo non c'è la chiave privata del certificato di "
                                   "%1: scegliere un altro certificato.")
                        .arg(chosen.summary.holder));
    }
    // Whether libp11 hands over a reference of its own or lends its one, this one is ours.
    EVP_PKEY_up_ref(key);
    X509_up_ref(certificate->x509);
    // The signer holds the module loaded and counts on the slot for as long as it lives.
    const int slotIndex = chosen.slot;
    ++m_handle->signersOnSlot[slotIndex];
    std::shared_ptr<void> lease(
        nullptr, [handle = m_handle, slotIndex](void *) { --handle->signersOnSlot[slotIndex]; });
    return std::make_unique<KeySigner>(OpenSsl::Owned<X509>(certificate->x509),
                                       OpenSsl::Owned<STACK_OF(X509)>(),
                                       OpenSsl::Owned<EVP_PKEY>(key), std::move(lease));
}

QStringList Pkcs11Module::installedModules()
{
    // The folders where Debian and the card makers' installers put their modules.
    static const QStringList folders = {
        QStringLiteral("/usr/lib/x86_64-linux-gnu/pkcs11"),
        QStringLiteral("/usr/lib/pkcs11"),
        QStringLiteral("/usr/lib/softhsm"),
        QStringLiteral("/usr/lib"),
        QStringLiteral("/usr/local/lib"),
    };
    static const QStringList names = {
        QStringLiteral("opensc-pkcs11.so"), QStringLiteral("libbit4xpki.so"),
        QStringLiteral("libbit4ipki.so"),   QStringLiteral("libASEP11.so"),
        QStringLiteral("libsofthsm2.so"),
    };
    QStringList result;
    for (const QString &folder : folders)
        for (const QString &name : names) {
            const QString path = QDir(folder).filePath(name);
            if (QFileInfo::exists(path) && !result.contains(path))
                result << path;
        }
    return result;
}
