#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The maker's two mailboxes: technical support, and information (also written in the update
// reminder).
inline constexpr char kSupportAddress[] = "assistenza@ordavo.it";
inline constexpr char kInformationAddress[] = "informazioni@ordavo.it";

// The message the user finds in the mail composer. The program never sends anything itself: the
// user writes the text and sends it from the mail client.
struct SupportMessage
{
    QString subject;
    QString recipient; // the address, also its display name
    QString originatorName; // the entity's name; the mail client knows the sender's own address
    QString text; // always empty
};

// "ZEROVOD - Gestione Servizio Economato - Versione 13.00"
QString supportMailSubject();
SupportMessage supportMessage(const QString &address, const QString &entityName);
// mailto: carries no sender, so the entity's name stays with the mail client's own account.
QUrl mailtoUrl(const SupportMessage &message);

// Opens the desktop's mail composer addressed to `address` with the support subject. A missing
// or silent mail handler leaves nothing visible; only a failure inside the program is reported,
// with "Errore durante la trasmissione.".
void ComposeMail(QWidget *parent, const QString &address, const QString &entityName);
