/*
 * Turns invoice XML into an EInvoice in a single streaming pass. Once the root element has fixed
 * the format, readRoot builds m_leaves, a table from each field's path to a handler that stores
 * the value, plus m_ways, the set of paths that lead to those fields. startElement follows paths
 * only along those routes and calls a handler when it reaches a field; the handlers fill the
 * invoice, the line that is open, or the VAT row that is open. finish then checks for the required
 * data and works out the summary and totals in integer cents, so sums are exact and checked for
 * overflow.
 */
#include "einvoice/EInvoiceParser.h"

#include "einvoice/EInvoiceError.h"
#include "einvoice/XmlLimits.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtNumeric>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

// Rounds half up on the third decimal only: "12.345" gives 1235, "1.2349" gives 123 (its third
// digit is 4), and "1.999" gives 200. A leading "+", spaces or a comma make it fail, leaving
// *cents untouched. Thirteen digits times 100 stays far inside qint64.
bool parseCents(const QString &text, qint64 *cents)
{
    // The format writes at most eleven integer digits; thirteen still leave room for the sums.
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]{1,13})(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    const QString decimals = m.captured(3);
    // "7.5" gives 7 * 100 plus "5" padded to "50", which is 750.
    qint64 value
        = m.captured(2).toLongLong() * 100 + decimals.left(2).leftJustified(2, u'0').toInt();
    if (decimals.size() > 2 && decimals.at(2) >= u'5')
        ++value;
    *cents = m.captured(1).isEmpty() || value == 0 ? value : -value;
    return true;
}

namespace {

const QString kOrdinaryRoot = QStringLiteral("FatturaElettronica");
const QString kSimplifiedRoot = QStringLiteral("FatturaElettronicaSemplificata");
const QString kBody = QStringLiteral("FatturaElettronicaBody");
// Goes at the end of the "not plausible" messages for amounts and prices.
const QString kAmountLimit = QStringLiteral("una fattura elettronica non indica importi oltre "
                                            "i 99.999.999.999,99 euro");

double fromCents(qint64 cents)
{
    return double(cents) / 100.0;
}

// The tax of `taxable` cents at `rate` percent, to the cent.
qint64 taxOf(qint64 taxable, double rate)
{
    // 10000 cents at 22 percent gives 2200; 1234 cents gives 271.48, which rounds to 271. llround
    // rounds halves away from zero.
    return std::llround(double(taxable) * rate / 100.0);
}

// "il numero, la data e la partita IVA..."
QString italianList(const QStringList &items)
{
    // ["a", "b", "c"] becomes "a, b e c"; a single item is returned alone, and an empty list gives
    // an empty string.
    if (items.size() <= 1)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", "))
        + QStringLiteral(" e ") + items.last();
}

// What is being read of a party, field by field.
struct PartyText
{
    // The name and address pieces, held apart until completeParty joins them.
    QString denomination;
    QString firstName;
    QString lastName;
    QString street;
    QString houseNumber;
};

// Each leaf handler holds pointers into this object (m_invoice, m_line, the PartyText members), so
// a Parser must not be copied or moved once readRoot has run.
class Parser
{
public:
    // Starting at 0 lets startElement count the first body as 1.
    explicit Parser(const QString &xml) : m_reader(xml) { m_invoice.bodyCount = 0; }

    EInvoice run()
    {
        // Must come first: it picks the format and builds m_leaves and m_ways, which startElement
        // relies on.
        readRoot();
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::DTD:
                refuseDoctype();
            case QXmlStreamReader::StartElement:
                startElement();
                break;
            case QXmlStreamReader::EndElement:
                endElement();
                break;
            default:
                break;
            }
        }
        // Handlers stop as soon as the reader has an error, so the problem is reported just once,
        // here, with its position.
        throwIfMalformed();
        return finish();
    }

private:
    using Leaf = std::function<void(const QString &)>;

    // A row of the VAT summary in cents, summed exactly.
    struct VatRow
    {
        double rate = 0;
        QString nature;
        qint64 taxable = 0;
        qint64 tax = 0;
        QString chargeability;
    };

    void throwIfMalformed()
    {
        if (!m_reader.hasError())
            return;
        QString why = m_reader.errorString();
        // For example, "Premature end of document." becomes "(Premature end of document)".
        if (why.endsWith(QLatin1Char('.')))
            why.chop(1); // it goes inside our own sentence
        throw EInvoiceError(EInvoiceError::Reason::MalformedXml,
                            QStringLiteral("Il file non è un documento XML ben formato: errore "
                                           "alla riga %1, colonna %2 (%3).")
                                .arg(m_reader.lineNumber())
                                .arg(m_reader.columnNumber())
                                .arg(why));
    }

    static QString quoted(const QString &text)
    {
        // A 50-character value is shown as its first 40 characters followed by an ellipsis.
        return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
    }

    // The name of the field being read.
    QString fieldName() const
    {
        // Called only from leaf handlers, while the field's own path is still last in m_open.
        const QString &path = m_open.last();
        return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    }

    [[noreturn]] void throwBadValue(const QString &text)
    {
        throw EInvoiceError(EInvoiceError::Reason::BadValue,
                            QStringLiteral("La fattura elettronica contiene un valore non valido: "
                                           "«%1» nell'elemento %2, alla riga %3.")
                                .arg(quoted(text), fieldName())
                                .arg(m_reader.lineNumber()));
    }

    // A figure no invoice can state: refused with its text, never taken as a figure.
    [[noreturn]] void throwImplausible(const QString &what, const QString &text,
                                       const QString &limit)
    {
        throw EInvoiceError(EInvoiceError::Reason::Implausible,
                            QStringLiteral("La fattura elettronica contiene %1 non plausibile: "
                                           "«%2» nell'elemento %3, alla riga %4 (%5).")
                                .arg(what, quoted(text), fieldName())
                                .arg(m_reader.lineNumber())
                                .arg(limit));
    }

    // Sums of cents are checked: one that leaves what an invoice can state is refused, and
    // none can wrap around into a figure that looks real.
    static void add(qint64 &sum, qint64 value)
    {
        // qAddOverflow leaves the wrapped sum in `sum` and returns true, and the throw discards
        // it. The bound also catches sums that stay inside qint64 but go beyond what an invoice
        // can state.
        if (qAddOverflow(sum, value, &sum) || qAbs(sum) > kMaxInvoiceCents)
            throw EInvoiceError(EInvoiceError::Reason::Implausible,
                                QStringLiteral("La fattura elettronica non è plausibile: i suoi "
                                               "importi sommati superano i 99.999.999.999,99 euro "
                                               "che una fattura elettronica può indicare."));
    }

    // Up to the root element, which tells the format; anything else is not an invoice.
    void readRoot()
    {
        // The prolog (comments, processing instructions, whitespace) is passed over until the
        // first element.
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::DTD)
                refuseDoctype();
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QString root = m_reader.name().toString();
            if (root == kOrdinaryRoot)
                m_invoice.format = EInvoice::Format::Ordinary;
            else if (root == kSimplifiedRoot)
                m_invoice.format = EInvoice::Format::Simplified;
            else
                throw EInvoiceError(EInvoiceError::Reason::NotAnInvoice,
                                    QStringLiteral("Il file non è una fattura elettronica: il suo "
                                                   "elemento principale è «%1», non «%2».")
                                        .arg(root, kOrdinaryRoot));
            // Empty when the attribute is absent.
            m_invoice.version = m_reader.attributes().value(QLatin1String("versione")).toString();
            defineLeaves();
            // For a key "A/B/C", the loop adds "A/B/C", then "A", then "A/B": the full key first,
            // then every prefix that ends before a slash.
            for (auto leaf = m_leaves.cbegin(); leaf != m_leaves.cend(); ++leaf)
                for (qsizetype slash = 0; slash >= 0;
                     slash = leaf.key().indexOf(QLatin1Char('/'), slash + 1))
                    m_ways.insert(slash ? leaf.key().left(slash) : leaf.key());
            return;
        }
        // Reached only when there is no element at all, either because of a reader error or
        // because the document has no element.
        throwIfMalformed();
        throw EInvoiceError(EInvoiceError::Reason::MalformedXml,
                            QStringLiteral("Il file non contiene alcun elemento XML."));
    }

    void startElement()
    {
        const QStringView name = m_reader.name();
        // m_open is empty only for the root's direct children, since the root itself is never
        // pushed. A second or later body is skipped whole, and its end tag never reaches
        // endElement.
        if (m_open.isEmpty() && name == kBody && ++m_invoice.bodyCount > 1) {
            // Later invoices are only counted; skipping still checks they are well-formed.
            m_reader.skipCurrentElement();
            return;
        }
        // Only an element on the way to a field that is read has its path, made from its
        // parent's; below any other element no path is built, so that neither a long name nor
        // a deep branch costs more than its own reading.
        QString path;
        // A null parent marks a branch off every route, so its children stay null as well. At the
        // top level, appending the name to a null string makes it non-null.
        if (m_open.isEmpty() || !m_open.last().isNull()) {
            path = m_open.isEmpty() ? QString() : m_open.last() + QLatin1Char('/');
            path += name;
            if (!m_ways.contains(path))
                path = QString();
        }
        // Pushed even when null, so that each end tag pops exactly one entry.
        m_open << path;
        if (path.isNull())
            return;
        // In the simplified format each DatiBeniServizi element is one line, so its opening tag
        // starts a fresh line.
        if (path == m_linePath)
            m_line = EInvoiceLine {};
        else if (path == m_vatRowPath)
            m_vatRow = VatRow {};
        // fieldText consumes the element up to and including its end tag, so endElement never sees
        // it; that is why the entry is popped here. After an error it stays on the stack, because
        // the loop is about to stop anyway.
        if (const auto leaf = m_leaves.constFind(path); leaf != m_leaves.cend()) {
            const QString text = fieldText().trimmed();
            if (m_reader.hasError())
                return; // told once the loop ends
            (*leaf)(text);
            m_open.removeLast();
        }
    }

    // The text of a field with that of any element inside it, read in a loop: however deep
    // the file nests elements there, reading them takes no stack.
    QString fieldText()
    {
        QString text;
        int nested = 0;
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                text += m_reader.text();
                break;
            case QXmlStreamReader::StartElement:
                ++nested;
                break;
            case QXmlStreamReader::EndElement:
                if (nested-- == 0)
                    return text;
                break;
            case QXmlStreamReader::Invalid:
                return text;
            default:
                break;
            }
        }
        return text;
    }

    // A null path pops an element that lies off every route, which has nothing to finish.
    void endElement()
    {
        if (m_open.isEmpty())
            return; // the root's own end
        const QString path = m_open.takeLast();
        if (path.isNull())
            return;
        if (path == m_linePath && m_line) {
            // A line with no NumeroLinea, or with one that reads as 0, takes its position among
            // the lines: 1, 2, 3 in the simplified format.
            m_line->number = m_line->number ? m_line->number : int(m_lines.size()) + 1;
            m_lines << *m_line;
            m_line.reset();
        } else if (path == m_vatRowPath && m_vatRow) {
            m_vatRows << *m_vatRow;
            m_vatRow.reset();
        }
    }

    qint64 cents(const QString &text)
    {
        // cents() is called only from leaf handlers, so throwBadValue can always name the field.
        qint64 value = 0;
        if (!parseCents(text, &value))
            throwBadValue(text);
        if (qAbs(value) > kMaxInvoiceCents)
            throwImplausible(QStringLiteral("un importo"), text, kAmountLimit);
        return value;
    }

    double decimal(const QString &text)
    {
        static const QRegularExpression form(QStringLiteral("^-?[0-9]{1,13}(\\.[0-9]+)?$"));
        if (!form.match(text).hasMatch())
            throwBadValue(text);
        return text.toDouble(); // QString reads numbers in the C locale
    }

    // The format writes rates as percentages, quantities with at most twelve integer digits and
    // prices with eleven, as it writes amounts.
    double rate(const QString &text)
    {
        const double value = decimal(text);
        if (value < 0 || value > 100)
            throwImplausible(QStringLiteral("un'aliquota IVA"), text,
                             QStringLiteral("un'aliquota è compresa tra 0 e 100"));
        // "-0.00" gets past the range check because -0 < 0 is false.
        return value + 0.0; // "-0.00" is the rate 0, not a rate of its own
    }

    double quantity(const QString &text)
    {
        const double value = decimal(text);
        // "999999999999.5" is accepted, and "1000000000000" is refused.
        if (std::fabs(value) >= 1e12)
            throwImplausible(QStringLiteral("una quantità"), text,
                             QStringLiteral("una fattura elettronica non indica quantità oltre "
                                            "999.999.999.999"));
        return value;
    }

    double price(const QString &text)
    {
        const double value = decimal(text);
        if (std::fabs(value) >= 1e11)
            throwImplausible(QStringLiteral("un prezzo"), text, kAmountLimit);
        return value;
    }

    Date date(const QString &text)
    {
        // The pattern and a real calendar day are both required: a day past the end of its month
        // fails isValid. Date must also accept the day as set.
        static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!form.match(text).hasMatch() || !day.isValid() || !Date::fromQDate(day).isSet())
            throwBadValue(text);
        return Date::fromQDate(day);
    }

    // The leaves of one party under `prefix`; the ordinary and the simplified formats file the
    // same data at different depths.
    void partyLeaves(const QString &prefix, EInvoiceParty &party, PartyText &text,
                     const QString &ids, const QString &names, const QString &seat)
    {
        // A field that appears twice keeps its last value. In the ordinary format the supplier's
        // country sits at
        // "FatturaElettronicaHeader/CedentePrestatore/DatiAnagrafici/IdFiscaleIVA/IdPaese"; in the
        // simplified format `ids` is empty, so the country sits directly under CedentePrestatore.
        const auto set = [this, &prefix](const QString &path, QString *target) {
            m_leaves.insert(prefix + path, [target](const QString &value) { *target = value; });
        };
        set(ids + QStringLiteral("IdFiscaleIVA/IdPaese"), &party.vatCountry);
        set(ids + QStringLiteral("IdFiscaleIVA/IdCodice"), &party.vatCode);
        set(ids + QStringLiteral("CodiceFiscale"), &party.taxCode);
        set(names + QStringLiteral("Denominazione"), &text.denomination);
        set(names + QStringLiteral("Nome"), &text.firstName);
        set(names + QStringLiteral("Cognome"), &text.lastName);
        set(seat + QStringLiteral("Indirizzo"), &text.street);
        set(seat + QStringLiteral("NumeroCivico"), &text.houseNumber);
        set(seat + QStringLiteral("CAP"), &party.postalCode);
        set(seat + QStringLiteral("Comune"), &party.town);
        set(seat + QStringLiteral("Provincia"), &party.province);
        set(seat + QStringLiteral("Nazione"), &party.country);
    }

    void defineLeaves()
    {
        const QString header = QStringLiteral("FatturaElettronicaHeader/");
        const QString supplier = header + QStringLiteral("CedentePrestatore/");
        const QString customer = header + QStringLiteral("CessionarioCommittente/");
        const QString document = kBody + QStringLiteral("/DatiGenerali/DatiGeneraliDocumento/");
        const QString goods = kBody + QStringLiteral("/DatiBeniServizi");
        const bool simplified = m_invoice.format == EInvoice::Format::Simplified;
        if (simplified) {
            // The simplified supplier files its identifiers and name directly under
            // CedentePrestatore, while the customer files them under IdentificativiFiscali and
            // AltriDatiIdentificativi.
            partyLeaves(supplier, m_invoice.supplier, m_supplierText, QString(), QString(),
                        QStringLiteral("Sede/"));
            const QString others = QStringLiteral("AltriDatiIdentificativi/");
            partyLeaves(customer, m_invoice.customer, m_customerText,
                        QStringLiteral("IdentificativiFiscali/"), others,
                        others + QStringLiteral("Sede/"));
        } else {
            const QString data = QStringLiteral("DatiAnagrafici/");
            const QString names = data + QStringLiteral("Anagrafica/");
            const QString seat = QStringLiteral("Sede/");
            partyLeaves(supplier, m_invoice.supplier, m_supplierText, data, names, seat);
            partyLeaves(customer, m_invoice.customer, m_customerText, data, names, seat);
        }

        const auto text = [this](const QString &path, QString *target) {
            m_leaves.insert(path, [target](const QString &value) { *target = value; });
        };
        text(document + QStringLiteral("TipoDocumento"), &m_invoice.documentType);
        text(document + QStringLiteral("Divisa"), &m_invoice.currency);
        text(document + QStringLiteral("Numero"), &m_invoice.number);
        m_leaves.insert(document + QStringLiteral("Data"),
                        [this](const QString &v) { m_invoice.date = date(v); });
        // Causale is the one document field that can repeat, so its values are appended rather
        // than overwritten.
        m_leaves.insert(document + QStringLiteral("Causale"),
                        [this](const QString &v) { m_invoice.reasons << v; });
        m_leaves.insert(document + QStringLiteral("ImportoTotaleDocumento"),
                        [this](const QString &v) { m_statedTotal = cents(v); });

        // A line's fields; m_line is set while a line is open.
        const auto line = [this](const QString &path, auto apply) {
            m_leaves.insert(path, [this, apply](const QString &v) {
                if (m_line)
                    apply(*m_line, v);
            });
        };
        // A simplified line has only Importo, VAT included, which therefore also serves as its
        // unit price.
        if (simplified) {
            m_linePath = goods;
            const QString p = goods + QLatin1Char('/');
            line(p + QStringLiteral("Descrizione"),
                 [](EInvoiceLine &l, const QString &v) { l.description = v; });
            line(p + QStringLiteral("Importo"), [this](EInvoiceLine &l, const QString &v) {
                l.total = fromCents(cents(v));
                l.unitPrice = l.total;
            });
            line(p + QStringLiteral("DatiIVA/Imposta"), [this](EInvoiceLine &l, const QString &v) {
                l.vat = fromCents(cents(v));
                // m_lines.size() is the index the open line will take when it closes, because
                // closed lines are appended at the end.
                m_lineHasTax.insert(m_lines.size());
            });
            line(p + QStringLiteral("DatiIVA/Aliquota"),
                 [this](EInvoiceLine &l, const QString &v) { l.vatRate = rate(v); });
            line(p + QStringLiteral("Natura"),
                 [](EInvoiceLine &l, const QString &v) { l.nature = v; });
            return;
        }
        m_linePath = goods + QStringLiteral("/DettaglioLinee");
        const QString p = m_linePath + QLatin1Char('/');
        // Text that is not a number gives 0, and endElement then numbers the line by its position.
        line(p + QStringLiteral("NumeroLinea"),
             [](EInvoiceLine &l, const QString &v) { l.number = v.toInt(); });
        line(p + QStringLiteral("Descrizione"),
             [](EInvoiceLine &l, const QString &v) { l.description = v; });
        line(p + QStringLiteral("Quantita"), [this](EInvoiceLine &l, const QString &v) {
            l.quantity = quantity(v);
            l.hasQuantity = true;
        });
        line(p + QStringLiteral("UnitaMisura"),
             [](EInvoiceLine &l, const QString &v) { l.unit = v; });
        line(p + QStringLiteral("PrezzoUnitario"),
             [this](EInvoiceLine &l, const QString &v) { l.unitPrice = price(v); });
        line(p + QStringLiteral("PrezzoTotale"),
             [this](EInvoiceLine &l, const QString &v) { l.total = fromCents(cents(v)); });
        line(p + QStringLiteral("AliquotaIVA"),
             [this](EInvoiceLine &l, const QString &v) { l.vatRate = rate(v); });
        line(p + QStringLiteral("Natura"), [](EInvoiceLine &l, const QString &v) { l.nature = v; });

        // Only the ordinary format has a VAT summary of its own; simplified files leave
        // m_vatRowPath empty.
        m_vatRowPath = goods + QStringLiteral("/DatiRiepilogo");
        const QString r = m_vatRowPath + QLatin1Char('/');
        const auto row = [this](const QString &path, auto apply) {
            m_leaves.insert(path, [this, apply](const QString &v) {
                if (m_vatRow)
                    apply(*m_vatRow, v);
            });
        };
        row(r + QStringLiteral("AliquotaIVA"),
            [this](VatRow &w, const QString &v) { w.rate = rate(v); });
        row(r + QStringLiteral("Natura"), [](VatRow &w, const QString &v) { w.nature = v; });
        row(r + QStringLiteral("ImponibileImporto"),
            [this](VatRow &w, const QString &v) { w.taxable = cents(v); });
        row(r + QStringLiteral("Imposta"),
            [this](VatRow &w, const QString &v) { w.tax = cents(v); });
        row(r + QStringLiteral("EsigibilitaIVA"),
            [](VatRow &w, const QString &v) { w.chargeability = v; });
    }

    static QString personName(const PartyText &text)
    {
        if (!text.denomination.isEmpty())
            return text.denomination;
        // Trimmed so that a missing Nome or Cognome leaves no stray space.
        return QStringList({text.firstName, text.lastName}).join(QLatin1Char(' ')).trimmed();
    }

    static void completeParty(EInvoiceParty &party, const PartyText &text)
    {
        party.name = personName(text);
        // The street, then ", " and the house number when there is one.
        party.address = text.houseNumber.isEmpty()
            ? text.street
            : text.street + QStringLiteral(", ") + text.houseNumber;
    }

    // The summary by rate and nature, in the order the lines first name them, when the file
    // gives none of its own (always in the simplified format). `vatIncluded`: the lines' amounts
    // hold their VAT, and a line without Imposta has it worked out of its amount.
    QList<VatRow> summaryFromLines(bool vatIncluded) const
    {
        // Rows keep the order in which (rate, nature) pairs first appear. Without VAT included,
        // tax is worked out once per row from its total: three lines of 2 cents at 22 percent give
        // 1 cent of tax, where rounding each line would give 0.
        QList<VatRow> rows;
        QHash<std::pair<double, QString>, qsizetype> rowOf;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const EInvoiceLine &line = m_lines.at(i);
            const std::pair<double, QString> key {line.vatRate, line.nature};
            auto found = rowOf.constFind(key);
            if (found == rowOf.cend()) {
                found = rowOf.insert(key, rows.size());
                rows << VatRow {line.vatRate, line.nature, 0, 0, QString()};
            }
            VatRow &row = rows[found.value()];
            // The total came from fromCents, so multiplying by 100 and rounding gets back the
            // exact cents.
            const qint64 amount = std::llround(line.total * 100.0);
            if (!vatIncluded) {
                add(row.taxable, amount);
                continue;
            }
            const qint64 tax = m_lineHasTax.contains(i)
                ? std::llround(line.vat * 100.0)
                : std::llround(double(amount) * line.vatRate / (100.0 + line.vatRate));
            add(row.taxable, amount - tax);
            add(row.tax, tax);
        }
        if (!vatIncluded)
            for (VatRow &row : rows)
                row.tax = taxOf(row.taxable, row.rate);
        return rows;
    }

    EInvoice finish()
    {
        completeParty(m_invoice.supplier, m_supplierText);
        completeParty(m_invoice.customer, m_customerText);
        QStringList missing;
        if (m_invoice.number.isEmpty())
            missing << QStringLiteral("il numero");
        if (!m_invoice.date.isSet())
            missing << QStringLiteral("la data");
        // Either identifier is enough on its own.
        if (m_invoice.supplier.vatCode.isEmpty() && m_invoice.supplier.taxCode.isEmpty())
            missing << QStringLiteral("la partita IVA o il codice fiscale del fornitore");
        // With the number and the date both missing, the message reads "mancano il numero e la
        // data".
        if (!missing.isEmpty())
            throw EInvoiceError(
                EInvoiceError::Reason::MissingData,
                QStringLiteral("La fattura elettronica è incompleta: %1 %2.")
                    .arg(missing.size() == 1 ? QStringLiteral("manca") : QStringLiteral("mancano"),
                         italianList(missing)));

        m_invoice.lines = m_lines;
        const bool simplified = m_invoice.format == EInvoice::Format::Simplified;
        // The simplified format always builds its summary from the lines, with VAT included. An
        // ordinary invoice does so only when it has no DatiRiepilogo, and then VAT is added on top
        // of the lines.
        const QList<VatRow> rows
            = simplified || m_vatRows.isEmpty() ? summaryFromLines(simplified) : m_vatRows;
        qint64 taxable = 0;
        qint64 tax = 0;
        qint64 splitTax = 0;
        for (const VatRow &row : rows) {
            m_invoice.vatSummary << EInvoiceVatRow {row.rate, row.nature, fromCents(row.taxable),
                                                    fromCents(row.tax), row.chargeability};
            add(taxable, row.taxable);
            add(tax, row.tax);
            // Only "S" rows count toward splitVat, but they still count toward the full tax as
            // well.
            if (row.chargeability == QLatin1String("S")) {
                m_invoice.splitPayment = true;
                add(splitTax, row.tax);
            }
        }
        m_invoice.taxable = fromCents(taxable);
        m_invoice.tax = fromCents(tax);
        m_invoice.splitVat = fromCents(splitTax);
        // A stated total is taken as it is, without comparing it to the summary.
        if (m_statedTotal) {
            m_invoice.total = fromCents(*m_statedTotal);
            m_invoice.totalSource = EInvoice::TotalSource::Stated;
        } else {
            qint64 total = taxable;
            add(total, tax);
            m_invoice.total = fromCents(total);
            m_invoice.totalSource = simplified || m_vatRows.isEmpty()
                ? EInvoice::TotalSource::Lines
                : EInvoice::TotalSource::VatSummary;
        }
        // Filled in only after the checks, so an invoice without Divisa still reads as EUR.
        if (m_invoice.currency.isEmpty())
            m_invoice.currency = QStringLiteral("EUR");
        return m_invoice;
    }

    QXmlStreamReader m_reader;
    EInvoice m_invoice;
    // The open elements below the root, each with its path when it lies on the way to a field
    // that is read (a null string otherwise).
    QList<QString> m_open;
    QHash<QString, Leaf> m_leaves; // by path below the root
    QSet<QString> m_ways; // the paths of the fields and of the elements on the way to them
    // The path whose opening starts a line; in the simplified format it is DatiBeniServizi itself.
    QString m_linePath;
    QString m_vatRowPath;
    PartyText m_supplierText;
    PartyText m_customerText;
    // Set only between the start and end of a line element.
    std::optional<EInvoiceLine> m_line;
    std::optional<VatRow> m_vatRow;
    QList<EInvoiceLine> m_lines;
    QSet<qsizetype> m_lineHasTax; // simplified lines that state their Imposta
    QList<VatRow> m_vatRows;
    std::optional<qint64> m_statedTotal;
};

} // namespace

EInvoice parseEInvoice(const QByteArray &xml)
{
    const QString text = decodeInvoiceXml(xml);
    // The limits are checked on the whole decoded text before any parsing begins.
    checkXmlLimits(text);
    return Parser(text).run();
}
