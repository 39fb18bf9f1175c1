#include "maintenance/SupportMail.h"

#include "core/ProgramInfo.h"
#include "widgets/MessageBox.h"
#include "widgets/UrlOpener.h"

#include <QApplication>

namespace {
// The pointer goes back to normal however the hand-over ends.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
} // namespace

QString supportMailSubject()
{
    // The subject the maker's mailboxes sort on: it keeps the product's historical name.
    return QStringLiteral("ZEROVOD - Gestione Servizio Economato - ") + ProgramInfo::versionText();
}

SupportMessage supportMessage(const QString &address, const QString &entityName)
{
    return SupportMessage {supportMailSubject(), address, entityName, QString()};
}

QUrl mailtoUrl(const SupportMessage &message)
{
    // Built already encoded: the subject's blanks must reach the mail client as %20, never as
    // "+", which some clients would show as it is.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(message.recipient, "@");
    encoded += "?subject=" + QUrl::toPercentEncoding(message.subject);
    if (!message.text.isEmpty())
        encoded += "&body=" + QUrl::toPercentEncoding(message.text);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

void ComposeMail(QWidget *parent, const QString &address, const QString &entityName)
{
    bool failed = false;
    {
        WaitCursor wait;
        try {
            // Whether the composer opened, or the user discarded the message there, is the mail
            // client's business: nothing is reported either way.
            openExternalUrl(mailtoUrl(supportMessage(address, entityName)));
        } catch (...) {
            failed = true;
        }
    }
    if (failed)
        MessageBox::message(parent, QStringLiteral("Errore durante la trasmissione."));
}
