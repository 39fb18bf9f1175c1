#pragma once

#include "data/Attachments.h"

#include <QDialog>
#include <functional>

class QLabel;
class TDm;
class QPushButton;
class QTreeWidget;

// The documents attached to one voucher: the list with each file's state against its recorded
// hash, and the commands to attach, open and remove them, as far as Attachments::accessFor lets
// them; a line of the window says what is allowed and why. Changes are stored at once, as files
// are: they do not wait for the voucher's "Salva".
class TdlgAllegati : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgAllegati(QWidget *parent = nullptr);

    // `caption` names the voucher ("Buono n. 24").
    void showFor(const Attachments::Voucher &voucher, const QString &caption,
                 Attachments::Access access);

    // The documents' place of the voucher under the cursor of the vouchers' table, its caption,

    QTreeWidget *lstAllegati;
    QLabel *lblConsentito;
    QPushButton *btnAggiungi;
    QPushButton *btnApri;
    QPushButton *btnRimuovi;
    QPushButton *btnChiudi;

    void btnAggiungiClick();
    void btnApriClick();
    void btnRimuoviClick();

private:
    void reload();
    void showInvoice(const QString &path);
    void updateCommands();
    QString selectedName() const;

    Attachments::Voucher m_voucher;
    Attachments::Access m_access = Attachments::Access::ReadOnly;
};
