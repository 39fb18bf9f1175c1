/*
 * Sets up the report engine for each printed document. It clears and fills the named report
 * variables from the current records of the data module's tables and from the entity's data, and
 * points the engine's data sets at the rows a template walks. It then loads the template into fr1,
 * or into fr0 for the register, and sets the document's title. Most functions return fr1 loaded
 * but not shown, for the caller to show or print. The register functions instead show fr0 through
 * the `show` callback while the reimbursements table is filtered and, by chapter, while the groups
 * follow the statements; destructors undo both once showing ends or throws.
 */
#include "reports/Documents.h"

#include "core/Money.h"
#include "data/Attachments.h"
#include "data/Codes.h"
#include "data/Journal.h"
#include "data/TDm.h"
#include "reports/ReportObjects.h"

#include <QLocale>

namespace Documents {

namespace {

// These are the template files that the documents below load by name.
const QString kVoucherTemplate = QStringLiteral("fr_Buono.frf");
const QString kPaymentTemplate = QStringLiteral("fr_Pagamento.frf");
const QString kStatementTemplate = QStringLiteral("rendic.frf");
const QString kRegisterTemplate = QStringLiteral("registro.frf");
const QString kStatementByChapterTemplate = QStringLiteral("rendic_capitoli.frf");
const QString kRegisterByChapterTemplate = QStringLiteral("registro_capitoli.frf");

// These helpers read a field of the data set's current record, with the field name given as
// Latin-1 text, and convert it as each helper's name says.
QString text(DataSet &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field)).asString();
}

qint64 integer(DataSet &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field)).asInteger();
}

double amount(DataSet &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field)).asFloat();
}

Date date(DataSet &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field)).asDate();
}

// A floating-point field as text: empty when the field is.
QString decimalField(DataSet &ds, const char *field)
{
    const Field f = ds.field(QString::fromLatin1(field));
    return f.isNull() ? QString() : decimalText(f.asFloat());
}

// The voucher's supplier, made current in the supplier table; false when no record matches
// (a voucher without supplier included).
bool locateSupplier(TDm &dm)
{
    const Field key = dm.ttBuoni.field(QStringLiteral("Id_Ditte"));
    // A null or zero key, or an inactive supplier table, returns false before locate is tried, so
    // the supplier table's current record does not move.
    if (key.isNull() || key.asInteger() == 0 || !dm.ttDitte.isActive())
        return false;
    return dm.ttDitte.locate(QStringLiteral("Id_Ditta"), key.asInteger());
}

} // namespace

// Uses the default locale's decimal separator with no grouping and up to 15 significant digits,
// with trailing zeros dropped. So 12.50 prints as 12.5, and 1234.5 has no thousands separator.
QString decimalText(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// The template walks the voucher's items through frdb1. Everything else comes from variables
// filled from the current voucher record, the supplier it points to and the entity. The variables
// are cleared first, so none left by another document reaches this template.
ReportObject &PrintVoucher(ReportObjects &reports, TDm &dm, const EntityData &entity)
{
    reports.frdb1.setDataSet(&dm.ttBuoni_Items);
    ReportVariables &v = reports.variables;
    Table &voucher = dm.ttBuoni;
    v.clear();
    v.setText(QStringLiteral("CENTE"), entity.name);
    v.setText(QStringLiteral("CTEL"), entity.telephone);
    v.setText(QStringLiteral("CFAX"), entity.fax);
    v.setText(QStringLiteral("CNPROT"), text(voucher, "Prot_B"));
    v.setText(QStringLiteral("CRIF"), text(voucher, "Richiedente"));
    v.setText(QStringLiteral("CPROT"), text(voucher, "NProt_Ric"));
    v.setDate(QStringLiteral("CDEL"), date(voucher, "Data_Ric"));
    v.setInteger(QStringLiteral("CBUONO"), integer(voucher, "N_Buono"));
    v.setDate(QStringLiteral("CDATA_B"), date(voucher, "Data_B")); // the day it was issued
    v.setInteger(QStringLiteral("CIMP"), integer(voucher, "N_Impegno"));
    v.setText(QStringLiteral("CDATA_R"), text(voucher, "Data_Rendiconto"));
    // The supplier is located once, and its current record feeds all five address fields. When no
    // supplier matches, those fields are set to empty text.
    const bool supplier = locateSupplier(dm);
    Table &s = dm.ttDitte;
    v.setText(QStringLiteral("CSPETT_1"), supplier ? text(s, "RagSoc") : QString());
    v.setText(QStringLiteral("CSPETT_2"), supplier ? text(s, "Indirizzo") : QString());
    v.setText(QStringLiteral("CCITTA"), supplier ? text(s, "Citta") : QString());
    v.setText(QStringLiteral("CCAP"), supplier ? text(s, "Cap") : QString());
    v.setText(QStringLiteral("CPROV"), supplier ? text(s, "Prov") : QString());
    v.setText(QStringLiteral("CTIT"), text(voucher, "Titolo"));
    v.setText(QStringLiteral("CTOT"), decimalField(voucher, "Totale"));
    v.setText(QStringLiteral("CTOT1"), decimalField(voucher, "Totale1"));
    v.setText(QStringLiteral("CTOTIVA"), decimalField(voucher, "Iva_tot"));
    v.setText(QStringLiteral("CFUN"), text(voucher, "Funzione"));
    v.setText(QStringLiteral("CSER"), text(voucher, "Servizio"));
    v.setText(QStringLiteral("CINT"), text(voucher, "Intervento"));
    v.setText(QStringLiteral("CCAPIT"), text(voucher, "Capitolo"));
    v.setText(QStringLiteral("CRESP"), entity.responsible);
    v.setText(QStringLiteral("CDIR"), entity.manager);
    // fr1 is cleared before the template is loaded into it, then titled with the voucher number
    // and the year's ANNO.
    reports.fr1.clear();
    reports.fr1.loadTemplate(kVoucherTemplate);
    reports.fr1.setDocumentTitle(QStringLiteral("Buono %1 del %2")
                                     .arg(integer(voucher, "N_Buono"))
                                     .arg(integer(dm.ttEsercizi, "ANNO")));
    return reports.fr1;
}

// Unlike the voucher, CIMP here is the amount Totale1 as a number, not the commitment number.
// frdb1 is left as it stands.
ReportObject &PrintPaymentOrder(ReportObjects &reports, TDm &dm, const EntityData &entity)
{
    ReportVariables &v = reports.variables;
    Table &voucher = dm.ttBuoni;
    v.clear();
    v.setText(QStringLiteral("CENTE"), entity.name);
    v.setInteger(QStringLiteral("CBUONO"), integer(voucher, "N_Buono"));
    v.setNumber(QStringLiteral("CIMP"), amount(voucher, "Totale1"));
    v.setText(QStringLiteral("CDITTA"),
              locateSupplier(dm) ? text(dm.ttDitte, "RagSoc") : QString());
    v.setDate(QStringLiteral("CDATA"), date(voucher, "Data_pag"));
    v.setText(QStringLiteral("CSCONT"), text(voucher, "N_fattura"));
    v.setText(QStringLiteral("CRESP"), entity.responsible);
    reports.fr1.clear();
    reports.fr1.loadTemplate(kPaymentTemplate);
    reports.fr1.setDocumentTitle(QStringLiteral("Pagamento buono %1 del %2")
                                     .arg(integer(voucher, "N_Buono"))
                                     .arg(integer(dm.ttEsercizi, "ANNO")));
    return reports.fr1;
}

namespace {

// The current statement's document from `templateName`: its variables, and ALLEGATI.
ReportObject &statementDocument(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                const QString &templateName)
{
    // number is the current statement's N_Rendiconto and advance is the year's ANTICIPAZIONE. Both
    // are read before the variables are cleared, and advance seeds several variables below.
    ReportVariables &v = reports.variables;
    Table &year = dm.ttEsercizi;
    const qint64 number = integer(dm.ttRendiconto, "N_Rendiconto");
    const double advance = amount(year, "ANTICIPAZIONE");
    v.clear();
    v.setText(QStringLiteral("ENTE"), entity.name);
    v.setInteger(QStringLiteral("ES"), integer(year, "ANNO"));
    v.setInteger(QStringLiteral("NREND"), number);
    v.setText(QStringLiteral("TITOLORIMB"),
              number == 1 ? QStringLiteral("MANDATO PER\rANTICIPAZIONE INIZIALE")
                          : QStringLiteral("RICOSTITUZIONE FONDO"));
    v.setInteger(QStringLiteral("NRIMB"), integer(year, "NUM_MANDATO"));
    v.setDate(QStringLiteral("DATARIMB"), date(year, "DATA_MANDATO"));
    v.setText(QStringLiteral("OGGETTO"), QStringLiteral("Anticipazione"));
    // IMPRIMB, disp and cassa all start at the year's advance, and rendic starts at 0.
    v.setNumber(QStringLiteral("IMPRIMB"), advance);
    v.setNumber(QStringLiteral("disp"), advance);
    v.setNumber(QStringLiteral("cassa"), advance);
    v.setInteger(QStringLiteral("rendic"), 0);
    reports.fr1.clear();
    // ALLEGATI(frdb1.ID_BUONO): how many documents are attached to a voucher, for an office
    // that wants its statement to say so.
    const Attachments::Voucher place {dm.dataDirectory(), integer(year, "ANNO"), 0};
    reports.fr1.addFunction(QStringLiteral("ALLEGATI"), 1, 1,
                            [place](const QString &, const QList<ReportValue> &args) {
                                Attachments::Voucher voucher = place;
                                voucher.id = qint64(args.first().toNumber());
                                return ReportValue::integer(Attachments::list(voucher).size());
                            });
    reports.fr1.loadTemplate(templateName);
    reports.fr1.setDocumentTitle(
        QStringLiteral("Rendiconto %1 del %2").arg(number).arg(integer(year, "ANNO")));
    return reports.fr1;
}

} // namespace

ReportObject &PrintStatement(ReportObjects &reports, TDm &dm, const EntityData &entity)
{
    // The plain statement walks the vouchers table through frdb1.
    reports.frdb1.setDataSet(&dm.ttBuoni);
    return statementDocument(reports, dm, entity, kStatementTemplate);
}

ReportObject &PrintStatementByChapter(ReportObjects &reports, TDm &dm, const EntityData &entity)
{
    // frdb1 as in the statement, so that a template adapted from it finds what it read there.
    reports.frdb1.setDataSet(&dm.ttBuoni);
    // The coding groups are filled for the current statement before the template loads.
    // showStatement also ends any following left over from a register.
    reports.coding.showStatement(dm, integer(dm.ttRendiconto, "ID_RENDICONTO"));
    return statementDocument(reports, dm, entity, kStatementByChapterTemplate);
}

// Only ENTE, ES and the caller's pairs are set, each pair's first string as the variable name and
// its second as the text. No data set is pointed at here.
ReportObject &PrintGeneralStatement(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                    const QList<QPair<QString, QString>> &values)
{
    ReportVariables &v = reports.variables;
    v.clear();
    v.setText(QStringLiteral("ENTE"), entity.name);
    v.setInteger(QStringLiteral("ES"), integer(dm.ttEsercizi, "ANNO"));
    for (const auto &[name, text] : values)
        v.setText(name, text);
    reports.fr1.clear();
    reports.fr1.loadTemplate(QStringLiteral("rendgen.frf"));
    reports.fr1.setDocumentTitle(
        QStringLiteral("Rendiconto generale %1").arg(integer(dm.ttEsercizi, "ANNO")));
    return reports.fr1;
}

ReportObject &PrintQuarterlyVerification(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                         const QuarterlyMinutes &minutes)
{
    static const char *const quarters[]
        = {"Primo Trimestre", "Secondo Trimestre", "Terzo Trimestre", "Quarto Trimestre"};
    // The quarter is clamped to 0..3, so an out-of-range value picks the nearest quarter: 5 gives
    // the fourth quarter's name and figures, and -1 gives the first.
    const int q = qBound(0, minutes.quarter, 3);
    const QuarterRow row = dm.ComputeQuarterFigures()[q];
    const auto euro = [](double amount) { return QStringLiteral("Euro ") + formatMoney(amount); };
    reports.fr1.clear();
    ReportVariables &v = reports.variables;
    v.setText(QStringLiteral("CDENOM"), entity.name);
    v.setText(QStringLiteral("TR"), QString::fromLatin1(quarters[q]));
    v.setText(QStringLiteral("DATA"), minutes.date);
    v.setText(QStringLiteral("NOME_ECONOMO"), minutes.responsible);
    v.setText(QStringLiteral("PAGAMENTI"), euro(row.pagamenti));
    v.setText(QStringLiteral("SOMME"), euro(row.somme));
    v.setText(QStringLiteral("TOTALE_IMPEGNI"), euro(row.totaleImpegni));
    v.setText(QStringLiteral("DIFFERENZE"), euro(row.differenze));
    v.setText(QStringLiteral("SOMME_GIACENTI"), euro(row.sommeGiacenti));
    v.setText(QStringLiteral("TOTALE"), euro(row.totale));
    v.setText(QStringLiteral("DEPOSITO"), minutes.depositedAt);
    // The deposit amount is the minutes' own text placed after Euro. It is not run through
    // formatMoney like the figures above.
    v.setText(QStringLiteral("DEPOSITO_EURO"), QStringLiteral("Euro ") + minutes.depositAmount);
    v.setText(QStringLiteral("RICHTEXT"), minutes.sampledPayments);
    // The head of the ledger's journal: the signed minutes fix the ledger as it was that day.
    const QString head = Journal::head(dm.DataBase);
    // An empty journal head prints as non disponibile rather than as a blank.
    v.setText(QStringLiteral("IMPRONTA_ARCHIVIO"),
              head.isEmpty() ? QStringLiteral("non disponibile") : head);
    reports.fr1.loadTemplate(QStringLiteral("Trimestrale.frf"));
    // The quarter's name is lowercased for the title, giving Verbale primo trimestre followed by
    // the year.
    reports.fr1.setDocumentTitle(QStringLiteral("Verbale %1 %2")
                                     .arg(QString::fromLatin1(quarters[q]).toLower())
                                     .arg(integer(dm.ttEsercizi, "ANNO")));
    return reports.fr1;
}

ReportObject &PrintManagementStatement(ReportObjects &reports, TDm &dm, const EntityData &entity)
{
    const ManagementGrid grid = dm.ComputeManagementGrid();
    reports.fr1.clear();
    ReportVariables &v = reports.variables;
    v.setText(QStringLiteral("CDENOM"), entity.name);
    v.setInteger(QStringLiteral("ANNO"), integer(dm.ttEsercizi, "ANNO"));
    v.setText(QStringLiteral("NOME_ECONOMO"), entity.responsible);
    // CEL_r_c takes grid.cell[r-1][c-1], so CEL_1_1 is cell[0][0] and CEL_13_6 is cell[12][5]. The
    // grid therefore needs at least 13 rows and 7 columns.
    const auto cell = [&](int row, int column) {
        v.setText(QStringLiteral("CEL_%1_%2").arg(row).arg(column), grid.cell[row - 1][column - 1]);
    };
    // Rows 1 to 12 fill columns 1 to 3 and then columns 4 to 7. Row 13 gives only column 3 and
    // column 6.
    for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 3; ++column)
            cell(row, column);
    cell(13, 3);
    for (int row = 1; row <= 12; ++row)
        for (int column = 4; column <= 7; ++column)
            cell(row, column);
    cell(13, 6);
    v.setText(QStringLiteral("RISCOSSIONI"), formatMoney(grid.riscossioni));
    v.setText(QStringLiteral("PAGAMENTI"), formatMoney(grid.pagamenti));
    // SALDO is receipts minus payments: 1000 collected and 750 paid give 250.
    v.setText(QStringLiteral("SALDO"), formatMoney(grid.riscossioni - grid.pagamenti));
    reports.fr1.loadTemplate(QStringLiteral("RendicontoGestione.frf"));
    reports.fr1.setDocumentTitle(
        QStringLiteral("Rendiconto della gestione %1").arg(integer(dm.ttEsercizi, "ANNO")));
    return reports.fr1;
}

ReportObject &PrintJudicialAccount(ReportObjects &reports, TDm &dm, const EntityData &entity,
                                   const QString &archiveFingerprint)
{
    const JudicialAccount account = dm.ComputeJudicialAccount();
    const QVector<GeneralRow> general = generalStatementRows(dm.ComputeGeneralFigures());

    QVector<QVector<QVariant>> rows;
    // There is one row per month, with m running from 0 to 11 and the month number stored as m +
    // 1. The range text reads dal n. 3 al n. 9 for a month whose vouchers ran from 3 to 9, and -
    // for a month without vouchers.
    for (int m = 0; m < 12; ++m) {
        const JudicialMonth &month = account.months[m];
        // Fields in the order ReportObjects defines them: texts, integers, amounts.
        rows << QVector<QVariant> {
            JudicialAccount::monthName(m),
            month.vouchers > 0 ? QStringLiteral("dal n. %1 al n. %2")
                                     .arg(month.firstVoucher)
                                     .arg(month.lastVoucher)
                               : QStringLiteral("-"),
            month.actsText(),
            qint64(m + 1),
            qint64(month.reimbursementCount),
            qint64(month.vouchers),
            month.firstVoucher,
            month.lastVoucher,
            month.advance,
            month.reimbursements,
            month.receipts(),
            month.payments,
            month.balance,
        };
    }
    // setRecords replaces the rows of accountMonths before the template that reads them is loaded.
    reports.accountMonths.setRecords(std::move(rows));

    ReportVariables &v = reports.variables;
    v.clear();
    v.setText(QStringLiteral("CDENOM"), entity.name);
    v.setInteger(QStringLiteral("ANNO"), account.year);
    v.setText(QStringLiteral("NOME_ECONOMO"), entity.responsible);
    // PERIODO is the account's from and to dates as text. DAL and AL carry the same dates as date
    // values.
    v.setText(QStringLiteral("PERIODO"),
              QStringLiteral("dal %1 al %2").arg(account.from().toText(), account.to().toText()));
    v.setDate(QStringLiteral("DAL"), account.from());
    v.setDate(QStringLiteral("AL"), account.to());
    v.setText(QStringLiteral("SALDO_INIZIALE"), formatMoney(account.opening));
    v.setText(QStringLiteral("TOT_ANTICIPAZIONE"), formatMoney(account.advances));
    v.setInteger(QStringLiteral("NUM_RIMBORSI"), account.reimbursementCount);
    v.setText(QStringLiteral("TOT_RIMBORSI"), formatMoney(account.reimbursements));
    v.setText(QStringLiteral("RISCOSSIONI"), formatMoney(account.receipts));
    v.setInteger(QStringLiteral("NUM_BUONI"), account.vouchers);
    v.setText(QStringLiteral("PAGAMENTI"), formatMoney(account.payments));
    v.setText(QStringLiteral("SALDO_FINALE"), formatMoney(account.closing));
    v.setInteger(QStringLiteral("NUM_RENDICONTI"), account.statements);
    // The acts in actsOutsideYear are joined with semicolons; with none, the variable is empty
    // text.
    QStringList outside;
    for (const DischargeAct &act : account.actsOutsideYear)
        outside << act.text();
    v.setText(QStringLiteral("ATTI_FUORI_ESERCIZIO"), outside.join(QStringLiteral("; ")));
    // Each value of the general statement is set under its own name with RG_ in front.
    for (const auto &[name, value] : generalPrintValues(general))
        v.setText(QStringLiteral("RG_") + name, value);
    // Here the fingerprint comes from the caller, whereas the quarterly minutes read the journal
    // head themselves.
    v.setText(QStringLiteral("IMPRONTA_ARCHIVIO"), archiveFingerprint);
    reports.fr1.clear();
    reports.fr1.loadTemplate(QStringLiteral("ContoGiudiziale.frf"));
    reports.fr1.setDocumentTitle(QStringLiteral("Conto giudiziale %1").arg(account.year));
    return reports.fr1;
}

ReportObject &PrintStatementList(ReportObjects &reports, TDm &dm, const EntityData &entity)
{
    // There is one row per statement of the year: its number, voucher count, total, registered
    // flag as Sì or No, act number and date, with the date empty when unset. TOTALE sums the
    // statements' totals.
    const QVector<YearStatement> statements = dm.ReadYearStatements();
    QVector<QVector<QVariant>> rows;
    double total = 0.0;
    for (const YearStatement &statement : statements) {
        const double amount = statement.total();
        total += amount;
        rows << QVector<QVariant> {
            statement.nRendiconto,
            qint64(statement.vouchers.size()),
            amount,
            Codes::statementRegistered(statement.registrato) ? QStringLiteral("Sì")
                                                             : QStringLiteral("No"),
            statement.nDeterminazione,
            statement.dataDeterm.isSet() ? statement.dataDeterm.toText() : QString(),
        };
    }
    reports.statementList.setRecords(std::move(rows));

    const qint64 year = integer(dm.ttEsercizi, "ANNO");
    ReportVariables &v = reports.variables;
    v.clear();
    v.setText(QStringLiteral("CDENOM"), entity.name);
    v.setInteger(QStringLiteral("ANNO"), year);
    v.setText(QStringLiteral("NOME_ECONOMO"), entity.responsible);
    v.setText(QStringLiteral("TOTALE"), formatMoney(total));
    reports.fr1.clear();
    reports.fr1.loadTemplate(QStringLiteral("ElencoRendiconti.frf"));
    reports.fr1.setDocumentTitle(QStringLiteral("Elenco dei rendiconti %1").arg(year));
    return reports.fr1;
}

namespace {

// The register from `templateName`; `prepare` runs once the reimbursements are filtered, just
// before `show`.
void registerDocument(ReportObjects &reports, TDm &dm, const EntityData &entity,
                      const QString &templateName, const std::function<void()> &prepare,
                      const std::function<void(ReportObject &)> &show)
{
    // The current statement's id is read before the filter or the template can move the table, so
    // that Restore can go back to it.
    Table &statements = dm.ttRendiconto;
    const qint64 current = integer(statements, "ID_RENDICONTO");
    Table &reimbursements = dm.ttRimborsi;
    // Only collected reimbursements count in the register; the filter goes afterwards, and the
    // statement that was current comes back, whatever happened while the document was shown.
    struct Restore
    {
        Table &reimbursements;
        Table &statements;
        qint64 current;
        // This local destructor runs when registerDocument leaves, whether show returned or threw,
        // so the filter is removed either way. Relocation is skipped when no statement was
        // current, meaning its id was 0 or less.
        ~Restore()
        {
            // Everything is caught because a destructor that throws while an exception is
            // unwinding the stack ends the program.
            try {
                reimbursements.setFiltered(false);
                if (current > 0)
                    statements.locate(QStringLiteral("ID_RENDICONTO"), current);
            } catch (...) {
                // The tables stay as the engine left them; the next move reads them again.
            }
        }
    } restore {reimbursements, statements, current};
    // INCASSATO = '1' keeps only the collected reimbursements. The filter is off while its
    // expression is replaced.
    reimbursements.setFiltered(false);
    reimbursements.setFilter(QStringLiteral("(INCASSATO = '1')"));
    reimbursements.setFiltered(true);

    Table &year = dm.ttEsercizi;
    ReportVariables &v = reports.variables;
    v.clear();
    v.setText(QStringLiteral("ENTE"), entity.name);
    v.setInteger(QStringLiteral("ES"), integer(year, "ANNO"));
    v.setInteger(QStringLiteral("VR0"), integer(year, "NUM_MANDATO"));
    v.setText(QStringLiteral("VR1"), date(year, "DATA_MANDATO").toText());
    v.setText(QStringLiteral("VR2"), QStringLiteral("Anticipazione"));
    v.setNumber(QStringLiteral("VR3"), amount(year, "ANTICIPAZIONE"));
    v.setNumber(QStringLiteral("ANTIC"), amount(year, "ANTICIPAZIONE"));
    // The register is loaded into fr0 rather than fr1.
    reports.fr0.clear();
    reports.fr0.loadTemplate(templateName);
    reports.fr0.setDocumentTitle(QStringLiteral("Registro %1").arg(integer(year, "ANNO")));
    // prepare runs after the template loads and the filter is on, just before show. An empty
    // function is skipped.
    if (prepare)
        prepare();
    show(reports.fr0);
}

} // namespace

void PrintRegister(ReportObjects &reports, TDm &dm, const EntityData &entity,
                   const std::function<void(ReportObject &)> &show)
{
    // The plain register needs no preparation, so an empty function is passed as prepare.
    registerDocument(reports, dm, entity, kRegisterTemplate, {}, show);
}

void PrintRegisterByChapter(ReportObjects &reports, TDm &dm, const EntityData &entity,
                            const std::function<void(ReportObject &)> &show)
{
    // The groups follow the statements only while the document is made and shown.
    struct StopFollowing
    {
        CodingDataSets &coding;
        // StopFollowing is built before registerDocument and destroyed after it returns or throws.
        // So following ends after the reimbursements have been unfiltered and the statement
        // relocated.
        ~StopFollowing() { coding.stopFollowing(); }
    } stop {reports.coding};
    // followYear runs as prepare, after the filter is on and the template is loaded, using the
    // year's ID_ESERCIZIO. The summary then holds the whole year's groups.
    registerDocument(
        reports, dm, entity, kRegisterByChapterTemplate,
        [&] { reports.coding.followYear(dm, integer(dm.ttEsercizi, "ID_ESERCIZIO")); }, show);
}

} // namespace Documents
