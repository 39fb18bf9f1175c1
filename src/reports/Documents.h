#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class ReportObject;
class ReportObjects;
class TDm;

// What the documents print of the entity, from its configuration file.
struct EntityData
{
    QString name; // DENOMINAZIONE
    QString telephone;
    QString fax;
    QString responsible; // the official in charge of the petty cash
    QString manager; // the head of department
};

// The documents of a voucher and of the statements: each points the data sets its template
// walks, sets the template's variables and loads it, and returns the report object, ready to
// be shown, prepared or exported. Nothing here changes stored data.
namespace Documents {

// The order voucher of the current voucher ("fr_Buono.frf"): its item lines through frdb1.
ReportObject &PrintVoucher(ReportObjects &reports, TDm &dm, const EntityData &entity);
// The payment order of the current voucher ("fr_Pagamento.frf").
ReportObject &PrintPaymentOrder(ReportObjects &reports, TDm &dm, const EntityData &entity);
// The current statement with its vouchers ("rendic.frf"), through frdb1.
ReportObject &PrintStatement(ReportObjects &reports, TDm &dm, const EntityData &entity);
// The same statement with its vouchers grouped by chapter and commitment
// ("rendic_capitoli.frf"): the groups through frdbCapitoli, each group's vouchers through
// frdbCapBuoni, the vouchers without coding in a group of their own, last.
ReportObject &PrintStatementByChapter(ReportObjects &reports, TDm &dm, const EntityData &entity);
// The register of the open year ("registro.frf"): every statement with its vouchers and its
// collected reimbursements. `show` runs while the reimbursements are filtered to the collected
// ones; afterwards, however `show` ends, the filter goes and the statement that was current is
// current again.
void PrintRegister(ReportObjects &reports, TDm &dm, const EntityData &entity,
                   const std::function<void(ReportObject &)> &show);
// The register with each statement's vouchers grouped by chapter and commitment
// ("registro_capitoli.frf"), and the year's groups through frdbRiepilogo; otherwise as
// PrintRegister.
void PrintRegisterByChapter(ReportObjects &reports, TDm &dm, const EntityData &entity,
                            const std::function<void(ReportObject &)> &show);

// The general statement of the open year ("rendgen.frf"): the entity, the year and each print
// variable with the text its row showed.
ReportObject &PrintGeneralStatement(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                    const QList<QPair<QString, QString>> &values);

// What the user writes into the quarterly verification minutes.
struct QuarterlyMinutes
{
    int quarter = 0; // 0: January to March
    QString date; // as typed
    QString responsible;
    QString depositedAt;
    QString depositAmount; // as the window gives it: an amount formatted, anything else as typed
    QString sampledPayments; // lines separated by line breaks
};

// The quarterly cash verification ("Trimestrale.frf"): the quarter's figures computed now and
// the minutes' own data. The variables are not cleared first: only these are set.
ReportObject &PrintQuarterlyVerification(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                         const QuarterlyMinutes &minutes);

// The management statement of the open year ("RendicontoGestione.frf"): the 13 x 7 grid of
// texts, CEL_r_c, and its totals. The variables are not cleared first.
ReportObject &PrintManagementStatement(ReportObjects &reports, TDm &dm, const EntityData &entity);

// The judicial account of the open year, the bursar's account of the cash ("ContoGiudiziale.frf"):
// the months through frdbMesi, the totals as the management statement prints them, the general
// statement's figures (its variables with the prefix RG_) to reconcile with, and the archive's
// fingerprint in IMPRONTA_ARCHIVIO (the template leaves its line out when it is empty). Clears
// the variables first.
ReportObject &PrintJudicialAccount(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                   const QString &archiveFingerprint);

// The statements of the open year with their discharge acts ("ElencoRendiconti.frf"), through
// frdbElenco, in the statement table's order. Clears the variables first.
ReportObject &PrintStatementList(ReportObjects &reports, TDm &dm, const EntityData &entity);

// A floating-point amount as the documents print it in text variables: the shortest decimal
// form, at most 15 significant digits, the locale's decimal separator, no grouping ("1234,5").
QString decimalText(double value);

} // namespace Documents
