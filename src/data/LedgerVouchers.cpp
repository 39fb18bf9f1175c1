// The ledger's acts on vouchers: issue and change with their items, payment, annulment, and the
// documents that go with them.
#include "core/Date.h"
#include "data/Codes.h"
#include "data/DbError.h"
#include "data/DocumentMoves.h"
#include "data/Ledger.h"
#include "data/LedgerTables.h"
#include "data/OfficeRules.h"
#include "data/TDm.h"
#include "data/TableDefs.h"

#include <QHash>
#include <QRegularExpression>

namespace {
const QString kVoucherId = QStringLiteral("ID_BUONO");

// A voucher that changed under a window (another act removed it meanwhile) is not written at
// a guess.
Error voucherGone()
{
    return Error(QStringLiteral("Il buono non è più in archivio: riaprire il rendiconto."));
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant numberOrNull(qint64 number)
{
    return number == 0 ? QVariant() : QVariant(number);
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("S") : QStringLiteral("N");
}

// The extras' columns and their values, in the table's order after the keys.
QList<std::pair<QString, QVariant>> extrasColumns(const Budget::VoucherExtras &x)
{
    return {
        {QStringLiteral("CAPITOLO"), textOrNull(x.chapter)},
        {QStringLiteral("ARTICOLO"), textOrNull(x.article)},
        {QStringLiteral("ANNO_IMPEGNO"), numberOrNull(x.commitmentNumber ? x.commitmentYear : 0)},
        {QStringLiteral("NUMERO_IMPEGNO"), numberOrNull(x.commitmentNumber)},
        {QStringLiteral("MISSIONE"), textOrNull(x.mission)},
        {QStringLiteral("PROGRAMMA"), textOrNull(x.programme)},
        {QStringLiteral("TITOLO"), textOrNull(x.title)},
        {QStringLiteral("MACROAGGREGATO"), textOrNull(x.macroAggregate)},
        {QStringLiteral("PIANO_CONTI"), textOrNull(x.accountCode)},
        {QStringLiteral("DA_COMPLETARE"), yesNo(x.codingToComplete)},
        {QStringLiteral("CIG"), textOrNull(x.cig)},
        {QStringLiteral("ESENZIONE_CIG"), textOrNull(x.cigExemption)},
        {QStringLiteral("ID_TIPO_SPESA"), numberOrNull(x.expenseKindId)},
        {QStringLiteral("DOCUMENTATA"), yesNo(x.documented)},
        {QStringLiteral("SCISSIONE"), yesNo(x.splitPayment)},
        {QStringLiteral("IVA_TRATTENUTA"), x.splitPayment ? QVariant(x.retainedVat) : QVariant()},
        {QStringLiteral("MEZZO_PAGAMENTO"), textOrNull(Budget::meansCode(x.means))},
        {QStringLiteral("AVVISO_PAGOPA"), textOrNull(x.pagoPaNotice)},
    };
}

} // namespace

Voucher Ledger::draftVoucher()
{
    Voucher voucher;
    const qint64 yearId = m_dm.ttEsercizi.field(QStringLiteral("ID_ESERCIZIO")).asInteger();
    voucher.setInteger(QStringLiteral("N_Buono"), m_dm.NextVoucherNumber(yearId));
    voucher.setDate(QStringLiteral("Data_B"), Date::today());
    voucher.setText(QStringLiteral("flag"), QStringLiteral("F"));
    voucher.setInteger(QStringLiteral("id_rendiconto"),
                       m_dm.ttRendiconto.field(QStringLiteral("ID_RENDICONTO")).asInteger());
    return voucher;
}

Voucher Ledger::currentVoucher() const
{
    return Voucher(RowRecord::fromCurrent(TableDefs::buoni(), m_dm.ttBuoni));
}

QList<VoucherItem> Ledger::itemsOf(qint64 voucherId) const
{
    // The items' cursor follows the vouchers' one: read from it when it shows this voucher's.
    Table &vouchers = m_dm.ttBuoni;
    Table &items = m_dm.ttBuoni_Items;
    QList<VoucherItem> result;
    if (!vouchers.isActive() || vouchers.isEmpty()
        || vouchers.field(kVoucherId).asInteger() != voucherId)
        gotoVoucher(voucherId);
    for (int row = 0; row < items.recordCount(); ++row)
        result.append(VoucherItem(RowRecord::fromRow(TableDefs::buoniItems(), items, row)));
    return result;
}

Attachments::Voucher Ledger::documentsOfCurrentVoucher() const
{
    return Attachments::Voucher {m_dm.dataDirectory(),
                                 m_dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger(),
                                 m_dm.ttBuoni.field(kVoucherId).asInteger()};
}

QString Ledger::currentVoucherCaption() const
{
    return QStringLiteral("Buono n. %1")
        .arg(m_dm.ttBuoni.field(QStringLiteral("N_Buono")).asInteger());
}

Attachments::Access Ledger::documentsAccess() const
{
    return Attachments::accessFor(Codes::voucherPaid(m_dm.ttBuoni),
                                  Codes::statementRegistered(m_dm.ttRendiconto));
}

Attachments::Voucher Ledger::placeForNewDocuments() const
{
    return DocumentMoves::pendingPlace(m_dm.dataDirectory(),
                                       m_dm.ttEsercizi.field(QStringLiteral("ANNO")).asInteger());
}

void Ledger::gotoVoucher(qint64 id) const
{
    if (!LedgerTables::show(m_dm.ttBuoni, id))
        throw voucherGone();
}

void Ledger::keepInvoice(const Attachments::Voucher &place,
                         const std::optional<InvoicePapers> &invoice, VoucherStored &result)
{
    if (invoice
        && Attachments::addInvoice(place, invoice->content, invoice->fileName,
                                   &result.invoiceNotKept)
               .isEmpty()
        && result.invoiceNotKept.isEmpty())
        result.invoiceNotKept = QStringLiteral("Documento non conservato.");
}

void Ledger::storeSupplierFields(const InvoicePapers &invoice)
{
    Table &suppliers = m_dm.ttDitte;
    if (invoice.supplierFields.isEmpty() || !suppliers.isActive()
        || !suppliers.locate(QStringLiteral("Id_Ditta"), invoice.supplierId))
        return;
    suppliers.edit();
    for (const auto &[field, value] : invoice.supplierFields)
        suppliers.field(field).setAsString(value);
    suppliers.post();
}

void Ledger::storeItems(qint64 voucherId, const QList<VoucherItem> &items)
{
    // The items' cursor shows the voucher's stored items while the voucher is current.
    gotoVoucher(voucherId);
    Table &stored = m_dm.ttBuoni_Items;
    QHash<qint64, int> kept; // ID_ITEM -> position in `items`
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).id() > 0)
            kept.insert(items.at(i).id(), i);

    // Removed first, then changed in place, then added in the user's order: the new items take
    // their keys in the order they were entered.
    for (int row = stored.recordCount() - 1; row >= 0; --row) {
        stored.moveTo(row);
        if (!kept.contains(stored.field(QStringLiteral("ID_ITEM")).asInteger()))
            stored.remove();
    }
    for (const VoucherItem &item : items) {
        if (item.id() <= 0)
            continue;
        if (!stored.locate(QStringLiteral("ID_ITEM"), item.id()))
            throw voucherGone();
        VoucherItem wanted = item;
        wanted.setInteger(kVoucherId, voucherId);
        if (VoucherItem(RowRecord::fromCurrent(TableDefs::buoniItems(), stored)) == wanted)
            continue;
        LedgerTables::store(stored, wanted);
    }
    for (const VoucherItem &item : items) {
        if (item.id() > 0)
            continue;
        VoucherItem wanted = item;
        wanted.setInteger(kVoucherId, voucherId);
        LedgerTables::insert(stored, wanted);
    }
}

void Ledger::storeExtras(const Budget::VoucherExtras &extras)
{
    const QList<std::pair<QString, QVariant>> columns = extrasColumns(extras);
    bool stored = false;
    {
        Statement find = m_dm.DataBase.prepare(
            QStringLiteral("SELECT 1 FROM BUONI_AGGIUNTIVI WHERE ID_BUONO = :id"));
        find.bind(QStringLiteral("id"), extras.voucherId);
        stored = find.step();
    }
    QStringList names;
    QStringList places;
    for (const auto &column : columns) {
        names << column.first;
        places << (stored ? column.first + QStringLiteral(" = :") + column.first
                          : QLatin1Char(':') + column.first);
    }
    Statement write = m_dm.DataBase.prepare(
        stored
            ? QStringLiteral("UPDATE BUONI_AGGIUNTIVI SET %1 WHERE ID_BUONO = :ID_BUONO")
                  .arg(places.join(QStringLiteral(", ")))
            : QStringLiteral("INSERT INTO BUONI_AGGIUNTIVI (ID_BUONO, %1) VALUES (:ID_BUONO, %2)")
                  .arg(names.join(QStringLiteral(", ")), places.join(QStringLiteral(", "))));
    write.bind(QStringLiteral("ID_BUONO"), extras.voucherId);
    for (const auto &[name, value] : columns)
        write.bind(name, value);
    write.step();
}

std::optional<Budget::VoucherExtras>
Ledger::extrasToStore(const Voucher &voucher, const std::optional<Budget::VoucherExtras> &given,
                      const std::optional<InvoicePapers> &invoice) const
{
    if (given) {
        if (const QString refusal = voucherRefusal(voucher, *given); !refusal.isEmpty())
            throw Refusal(refusal);
    }
    if (!invoice)
        return given;
    // The invoice read with the voucher is its document: its split payment, or the lack of it,
    // is the voucher's.
    Budget::VoucherExtras extras = given ? *given : Budget::extrasOf(m_dm, voucher.id());
    extras.splitPayment = invoice->splitPayment;
    extras.retainedVat = invoice->splitPayment ? invoice->retainedVat : 0.0;
    return extras;
}

QString Ledger::voucherRefusal(const Voucher &voucher, const Budget::VoucherExtras &extras) const
{
    if (QString refusal = OfficeRules::extrasRefusal(extras); !refusal.isEmpty())
        return refusal;
    if (extras.expenseKindId == 0)
        return QString();
    const std::optional<Budget::ExpenseKind> kind = Budget::expenseKind(m_dm, extras.expenseKindId);
    if (!kind)
        return QStringLiteral("Il tipo di spesa scelto non è più nel catalogo: sceglierne un "
                              "altro.");
    return OfficeRules::ceilingRefusal(*kind, extras.documented, voucher.total());
}

std::optional<double> Ledger::commitmentLeft(int year, qint64 number, qint64 voucherId) const
{
    if (number == 0)
        return std::nullopt;
    const std::optional<Budget::Commitment> commitment = Budget::commitment(m_dm, year, number);
    if (!commitment)
        return std::nullopt;
    return commitment->amount - Budget::commitmentUsed(m_dm, year, number, voucherId);
}

QString Ledger::commitmentWarning(const Voucher &voucher, const Budget::VoucherExtras &extras) const
{
    if (extras.commitmentNumber == 0)
        return QString();
    const std::optional<Budget::Commitment> commitment
        = Budget::commitment(m_dm, extras.commitmentYear, extras.commitmentNumber);
    if (!commitment)
        return QString();
    return OfficeRules::commitmentWarning(
        *commitment,
        Budget::commitmentUsed(m_dm, extras.commitmentYear, extras.commitmentNumber, voucher.id()),
        voucher.total());
}

Ledger::VoucherStored Ledger::issueVoucher(Voucher voucher, const QList<VoucherItem> &items,
                                           const Attachments::Voucher &pendingDocuments,
                                           bool opensNextStatement,
                                           const std::optional<InvoicePapers> &invoice,
                                           const std::optional<Budget::VoucherExtras> &extras)
{
    VoucherStored result;
    Table &vouchers = m_dm.ttBuoni;
    Table &statements = m_dm.ttRendiconto;
    std::optional<DocumentMoves::Move> documents;
    {
        Transaction transaction(m_dm.DataBase, QStringLiteral("Emissione del buono"));
        try {
            std::optional<Budget::VoucherExtras> toStore = extrasToStore(voucher, extras, invoice);
            // A voucher without a number takes the year's next one now, inside the
            // transaction, where no other run of the program can take it meanwhile; a number
            // the user typed is kept, as the editor promises.
            vouchers.append();
            if (voucher.isNull(QStringLiteral("N_Buono")))
                voucher.setInteger(QStringLiteral("N_Buono"),
                                   vouchers.field(QStringLiteral("N_Buono")).asInteger());
            voucher.setInteger(QStringLiteral("id_rendiconto"),
                               statements.field(QStringLiteral("ID_RENDICONTO")).asInteger());
            voucher.writeTo(vouchers);
            vouchers.post();
            result.voucherId = vouchers.field(kVoucherId).asInteger();
            storeItems(result.voucherId, items);
            if (toStore) {
                toStore->voucherId = result.voucherId;
                storeExtras(*toStore);
            }
            if (invoice)
                storeSupplierFields(*invoice);
            if (opensNextStatement) {
                // The voucher leaves this statement (id_rendiconto -1) before the registration,
                // which must neither count it nor write a reimbursement for it.
                gotoVoucher(result.voucherId);
                vouchers.edit();
                vouchers.field(QStringLiteral("id_rendiconto")).setAsInteger(-1);
                vouchers.post();
                vouchers.refresh();
                // The registration stores the statement's totals as they stand now.
                m_dm.ComputeCashSituation();
                const CashStatement opened = closeStatementAndOpenNext();
                m_dm.AssignVoucherToStatement(result.voucherId, opened.id());
                vouchers.refresh();
                result.openedStatementNumber
                    = int(statements.field(QStringLiteral("N_Rendiconto")).asInteger());
                result.openedStatement = statements.bookmark();
            }
        } catch (...) {
            if (vouchers.isEditing())
                vouchers.cancel();
            if (m_dm.ttBuoni_Items.isEditing())
                m_dm.ttBuoni_Items.cancel();
            throw;
        }
        keepInvoice(pendingDocuments, invoice, result);
        Attachments::Voucher stored = pendingDocuments;
        stored.pendingKey.clear();
        stored.id = result.voucherId;
        // Written down before the commit and made after it: a run cut short in between is
        // finished at the next start, and a commit that fails takes the record with it.
        documents.emplace(DocumentMoves::Move::join(pendingDocuments, stored));
        transaction.commit();
    }
    // Should the move fail, they wait for the next start, which finds the voucher stored.
    documents->complete(&result.documentsLeft);
    return result;
}

Ledger::VoucherStored Ledger::changeVoucher(const Voucher &voucher, const QList<VoucherItem> &items,
                                            const std::optional<InvoicePapers> &invoice,
                                            const std::optional<Budget::VoucherExtras> &extras)
{
    VoucherStored result;
    result.voucherId = voucher.id();
    Table &vouchers = m_dm.ttBuoni;
    Attachments::Voucher documents;
    {
        Transaction transaction(m_dm.DataBase, QStringLiteral("Modifica del buono"));
        gotoVoucher(voucher.id());
        documents = documentsOfCurrentVoucher();
        if (Codes::voucherPaid(vouchers))
            throw Error(QStringLiteral("Questa operazione non è consentita su un Buono "
                                       "Pagato."));
        if (std::optional<Budget::VoucherExtras> toStore
            = extrasToStore(voucher, extras, invoice)) {
            toStore->voucherId = voucher.id();
            storeExtras(*toStore);
        }
        storeItems(voucher.id(), items);
        if (invoice)
            storeSupplierFields(*invoice);
        gotoVoucher(voucher.id());
        LedgerTables::store(vouchers, voucher);
        transaction.commit();
    }
    keepInvoice(documents, invoice, result);
    return result;
}

Ledger::Payment Ledger::proposedPayment() const
{
    Table &vouchers = m_dm.ttBuoni;
    Payment payment;
    payment.paid = Codes::voucherPaid(vouchers);
    payment.supplyAbandoned
        = vouchers.field(QStringLiteral("flagnull")).asString() == QLatin1String("1");
    payment.invoiceNumber = vouchers.field(QStringLiteral("N_fattura")).asString();
    payment.paidOn = vouchers.field(QStringLiteral("Data_pag")).asDate();
    if (!payment.paidOn.isSet())
        payment.paidOn = Date::today();
    if (vouchers.isActive() && !vouchers.isEmpty()) {
        const Budget::VoucherExtras extras
            = Budget::extrasOf(m_dm, vouchers.field(kVoucherId).asInteger());
        payment.means = extras.means;
        payment.pagoPaNotice = extras.pagoPaNotice;
    }
    return payment;
}

double Ledger::amountToPayee() const
{
    Table &vouchers = m_dm.ttBuoni;
    if (!vouchers.isActive() || vouchers.isEmpty())
        return 0.0;
    return OfficeRules::amountToPayee(
        vouchers.field(QStringLiteral("Totale1")).asFloat(),
        Budget::extrasOf(m_dm, vouchers.field(kVoucherId).asInteger()));
}

QString Ledger::paymentRefusal(const Payment &payment) const
{
    if (Codes::voucherPaid(m_dm.ttBuoni) && !payment.paid
        && Codes::statementRegistered(m_dm.ttRendiconto))
        return QStringLiteral("Impossibile eseguire questa operazione su \n"
                              "un Rendiconto già registrato");
    if (!payment.paid)
        return QString();
    if (QString refusal = OfficeRules::cashRefusal(payment.means, amountToPayee(),
                                                   Budget::settings(m_dm).cashThreshold);
        !refusal.isEmpty())
        return refusal;
    static const QRegularExpression notice(QStringLiteral("^[0-9]{18}$"));
    if (payment.means == Budget::PaymentMeans::PagoPa
        && !notice.match(payment.pagoPaNotice).hasMatch())
        return QStringLiteral("Il codice avviso pagoPA è di 18 cifre: indicarlo per intero.");
    return QString();
}

QString Ledger::splitCashWarning(const Payment &payment) const
{
    Table &vouchers = m_dm.ttBuoni;
    if (!payment.paid || payment.means != Budget::PaymentMeans::Cash || !vouchers.isActive()
        || vouchers.isEmpty() || vouchers.field(QStringLiteral("Id_Ditte")).isNull())
        return QString();
    // The supplier's other vouchers paid in cash that day, each for what the supplier received.
    Statement others = m_dm.DataBase.prepare(
        QStringLiteral("SELECT B.Totale1, A.SCISSIONE, A.IVA_TRATTENUTA FROM ARCHIVIO_BUONI B "
                       "JOIN BUONI_AGGIUNTIVI A ON A.ID_BUONO = B.ID_BUONO "
                       "WHERE B.Id_Ditte = :supplier AND B.Data_pag = :day AND B.flag = 'E' "
                       "AND A.MEZZO_PAGAMENTO = :cash AND B.ID_BUONO <> :voucher"));
    others.bind(QStringLiteral("supplier"), vouchers.field(QStringLiteral("Id_Ditte")).asInteger());
    others.bind(QStringLiteral("day"), payment.paidOn.toIso());
    others.bind(QStringLiteral("cash"), Budget::meansCode(Budget::PaymentMeans::Cash));
    others.bind(QStringLiteral("voucher"), vouchers.field(kVoucherId).asInteger());
    QList<double> sameDay;
    while (others.step()) {
        Budget::VoucherExtras extras;
        extras.splitPayment = others.columnString(1) == QLatin1String("S");
        extras.retainedVat = others.columnDouble(2);
        sameDay.append(OfficeRules::amountToPayee(others.columnDouble(0), extras));
    }
    return OfficeRules::splitCashWarning(amountToPayee(), sameDay,
                                         Budget::settings(m_dm).cashThreshold);
}

Ledger::VoucherStored Ledger::recordPayment(qint64 voucherId, const Payment &payment,
                                            const std::optional<InvoicePapers> &invoice)
{
    VoucherStored result;
    result.voucherId = voucherId;
    Table &vouchers = m_dm.ttBuoni;
    Attachments::Voucher documents;
    {
        // The voucher and the statement's paid total are stored together: a paid voucher that
        // the statement does not count would make its figures disagree.
        Transaction transaction(m_dm.DataBase, QStringLiteral("Pagamento del buono"));
        try {
            gotoVoucher(voucherId);
            documents = documentsOfCurrentVoucher();
            if (const QString refusal = paymentRefusal(payment); !refusal.isEmpty())
                throw Refusal(refusal);
            // Compared as states, so that a voucher whose flag was empty or odd counts as not
            // paid.
            const bool wasPaid = Codes::voucherPaid(vouchers);
            const bool registered = Codes::statementRegistered(m_dm.ttRendiconto);
            if (invoice)
                storeSupplierFields(*invoice);
            gotoVoucher(voucherId);
            vouchers.edit();
            vouchers.field(QStringLiteral("Imp_Pag"))
                .setAsFloat(vouchers.field(QStringLiteral("Totale1")).asFloat());
            vouchers.field(QStringLiteral("flag"))
                .setAsString(payment.paid ? QStringLiteral("E") : QStringLiteral("F"));
            vouchers.field(QStringLiteral("flagnull"))
                .setAsString(payment.supplyAbandoned && !payment.paid ? QStringLiteral("1")
                                                                      : QStringLiteral("0"));
            vouchers.field(QStringLiteral("N_fattura")).setAsString(payment.invoiceNumber);
            vouchers.field(QStringLiteral("Data_pag")).setAsDate(payment.paidOn);
            if (!payment.paid) {
                vouchers.field(QStringLiteral("Imp_Pag")).setAsFloat(0.0);
                vouchers.field(QStringLiteral("Data_pag")).setAsDate(Date());
            } else if (!wasPaid && registered) {
                vouchers.field(QStringLiteral("flag2")).setAsString(QStringLiteral("D"));
            }
            vouchers.post();
            // How it was paid goes with the payment, and with it the invoice's split payment
            // when one was read in the window; an unpaid voucher has no means.
            Budget::VoucherExtras before = Budget::extrasOf(m_dm, voucherId);
            before.voucherId = voucherId;
            Budget::VoucherExtras extras = before;
            extras.means = payment.paid ? payment.means : Budget::PaymentMeans::Unknown;
            extras.pagoPaNotice = payment.paid && payment.means == Budget::PaymentMeans::PagoPa
                ? payment.pagoPaNotice
                : QString();
            if (invoice) {
                extras.splitPayment = invoice->splitPayment;
                extras.retainedVat = invoice->splitPayment ? invoice->retainedVat : 0.0;
            }
            if (extras != before)
                storeExtras(extras);
            updateStatementPaid();
        } catch (...) {
            if (vouchers.isEditing())
                vouchers.cancel();
            if (m_dm.ttRendiconto.isEditing())
                m_dm.ttRendiconto.cancel();
            throw;
        }
        transaction.commit();
    }
    keepInvoice(documents, invoice, result);
    return result;
}

QString Ledger::annulVoucher(const QString &reason)
{
    Table &vouchers = m_dm.ttBuoni;
    Table &history = m_dm.ttStorico;
    Table &statements = m_dm.ttRendiconto;
    if (!vouchers.isActive() || vouchers.isEmpty())
        throw voucherGone();
    if (Codes::voucherPaid(vouchers))
        throw Error(QStringLiteral("Questa operazione non è consentita su un Buono per cui è "
                                   "stato eseguito il Pagamento."));
    const qint64 voucherId = vouchers.field(kVoucherId).asInteger();
    const qint64 number = vouchers.field(QStringLiteral("N_Buono")).asInteger();
    const double total = vouchers.field(QStringLiteral("Totale1")).asFloat();
    const Attachments::Voucher annulled = documentsOfCurrentVoucher();
    QString documentsLeft;
    std::optional<DocumentMoves::Move> documents;
    {
        // The writes that make one annulment: a voucher both annulled and still alive, or gone
        // without its trace in the history, would be a ledger that does not add up.
        Transaction transaction(m_dm.DataBase, QStringLiteral("Annullamento del buono"));
        try {
            history.append();
            history.field(QStringLiteral("Descrizione")).setAsString(reason);
            history.field(QStringLiteral("NBuono")).setAsInteger(number);
            history.field(QStringLiteral("Importo")).setAsFloat(total);
            history.post();
            m_dm.DeleteVoucherDependants(voucherId);
            // Its coding and payment details have no voucher to describe any more.
            Statement extras = m_dm.DataBase.prepare(
                QStringLiteral("DELETE FROM BUONI_AGGIUNTIVI WHERE ID_BUONO = :id"));
            extras.bind(QStringLiteral("id"), voucherId);
            extras.step();
            // A statement's commitments are stored when it is registered, summed from the
            // vouchers it has then: only a registered statement's figure counts this voucher.
            // An open statement (a reopened one too) has its figure summed anew at
            // registration; lowering it now would take the voucher from a sum that may not
            // hold it, down to below zero.
            if (Codes::statementRegistered(statements)) {
                statements.edit();
                Field committed = statements.field(QStringLiteral("Impegni"));
                committed.setAsFloat(committed.asFloat() - total);
                statements.post();
            }
            gotoVoucher(voucherId);
            vouchers.remove();
        } catch (...) {
            if (history.isEditing())
                history.cancel();
            if (statements.isEditing())
                statements.cancel();
            throw;
        }
        // The annulled voucher's documents stay, aside with its trace in the history. The move
        // is written down before the commit and made after it: a run cut short in between is
        // finished at the next start.
        documents.emplace(DocumentMoves::Move::annulment(annulled));
        transaction.commit();
    }
    documents->complete(&documentsLeft);
    return documentsLeft;
}
