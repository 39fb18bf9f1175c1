// The generator of the benchmarks' data directories. Longer than most files: it writes every
// table of the ledger with plausible figures in one pass, and the parts only make sense together.
#include "support/LargeDataDir.h"

#include "data/Database.h"
#include "data/TableDefs.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// Raised whenever what the generator writes changes, so cached directories are made again.
constexpr int kGeneratorVersion = 2;

// Rounds to cents by scaling by 100; std::round takes halves away from zero, so 0.125 becomes
// 12.5, then 13, then 0.13.
double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Draws straight from std::mt19937, whose sequence the standard fixes (the library's
// distributions it does not): the same seed gives the same directory with any compiler.
class Random
{
public:
    explicit Random(quint32 seed) : m_gen(seed) { }
    // Inclusive at both ends: between(1, 6) adds 1 to m_gen() % 6. Needs hi >= lo.
    int between(int lo, int hi) { return lo + int(m_gen() % quint32(hi - lo + 1)); }
    // Divides by 2^32, so the result lies in [0, 1) and never reaches 1, since the generator's
    // largest value is 2^32 - 1.
    double unit() { return double(m_gen()) / 4294967296.0; }
    bool chance(double p) { return unit() < p; }
    // Uniform between lo and hi, then rounded to cents, so the rounding can land on hi itself.
    double amount(double lo, double hi) { return round2(lo + (hi - lo) * unit()); }
    // N comes from the array's type, so only true arrays, not pointers, can be passed.
    template<typename T, std::size_t N> const T &pick(const T (&items)[N])
    {
        return items[m_gen() % N];
    }

private:
    // One generator for the whole directory: every draw moves the sequence on, so adding, removing
    // or reordering a draw changes everything that follows.
    std::mt19937 m_gen;
};

// An empty string becomes an invalid QVariant, the same value passed for fields deliberately left
// blank.
QVariant text(const QString &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QVariant literal(const char *value)
{
    return text(QString::fromUtf8(value));
}

// An invalid date, such as the default QDate given to unpaid vouchers, becomes an invalid
// QVariant; others are written as yyyy-MM-dd.
QVariant iso(QDate date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QVariant integer(qint64 value)
{
    return QVariant(value);
}

QVariant money(double value)
{
    return QVariant(value);
}

// One prepared INSERT of every field of a table, key included, reused for all its records.
class Inserter
{
public:
    // Builds and prepares the statement once; m_fieldCount is declared before m_stmt, so it is set
    // first, as the list reads.
    Inserter(Database &db, const TableDef &def)
        : m_fieldCount(int(def.fields.size())), m_stmt(db.prepare(insertSql(def)))
    {
    }

    // values must follow def.fields in order. Every parameter is bound again on each call, so
    // nothing from the previous record lingers, and the reset after the step lets the same
    // statement run for the next record.
    void insert(const QList<QVariant> &values)
    {
        // Checked before any binding, so a mismatched record leaves the statement untouched.
        if (values.size() != m_fieldCount)
            throw std::logic_error("a generated record does not match its table");
        for (int i = 0; i < m_fieldCount; ++i)
            m_stmt.bind(i + 1, values.at(i));
        m_stmt.step();
        sqlite3_reset(m_stmt.handle());
    }

private:
    // For fields a and b of table T in schema S this gives INSERT INTO "S"."T" ("a", "b") VALUES
    // (?1, ?2); each placeholder number comes from the list's size before it is appended.
    static QString insertSql(const TableDef &def)
    {
        QStringList names;
        QStringList placeholders;
        for (const FieldDef &field : def.fields) {
            names << QLatin1Char('"') + field.name + QLatin1Char('"');
            placeholders << QStringLiteral("?%1").arg(placeholders.size() + 1);
        }
        return QStringLiteral("INSERT INTO \"%1\".\"%2\" (%3) VALUES (%4)")
            .arg(def.schemaName(), def.tableName, names.join(QStringLiteral(", ")),
                 placeholders.join(QStringLiteral(", ")));
    }

    int m_fieldCount;
    Statement m_stmt;
};

// ---------------------------------------------------------------------------------------------
// Word lists. Suppliers are mostly from around the office, a province of central Italy.

struct City
{
    const char *name;
    const char *prov;
    const char *cap;
    // Dialling prefix; phone() fills the rest up to ten digits.
    const char *prefix;
};

// Chosen for 60% of suppliers, kOtherCities for the rest.
const City kLocalCities[] = {
    {"Teramo", "TE", "64100", "0861"},
    {"Giulianova", "TE", "64021", "085"},
    {"Roseto degli Abruzzi", "TE", "64026", "085"},
    {"Atri", "TE", "64032", "085"},
    {"Pescara", "PE", "65121", "085"},
    {"Montesilvano", "PE", "65015", "085"},
    {"L'Aquila", "AQ", "67100", "0862"},
    {"Chieti", "CH", "66100", "0871"},
    {"Ascoli Piceno", "AP", "63100", "0736"},
    {"San Benedetto del Tronto", "AP", "63074", "0735"},
};

const City kOtherCities[] = {
    {"Roma", "RM", "00185", "06"},       {"Milano", "MI", "20121", "02"},
    {"Napoli", "NA", "80133", "081"},    {"Bologna", "BO", "40121", "051"},
    {"Firenze", "FI", "50123", "055"},   {"Torino", "TO", "10121", "011"},
    {"Bari", "BA", "70121", "080"},      {"Perugia", "PG", "06121", "075"},
    {"Padova", "PD", "35121", "049"},    {"Verona", "VR", "37121", "045"},
    {"Brescia", "BS", "25121", "030"},   {"Bergamo", "BG", "24121", "035"},
    {"Modena", "MO", "41121", "059"},    {"Parma", "PR", "43121", "0521"},
    {"Salerno", "SA", "84121", "089"},   {"Lecce", "LE", "73100", "0832"},
    {"Genova", "GE", "16121", "010"},    {"Palermo", "PA", "90133", "091"},
    {"Catania", "CT", "95131", "095"},   {"Cagliari", "CA", "09124", "070"},
    {"Ancona", "AN", "60121", "071"},    {"Campobasso", "CB", "86100", "0874"},
    {"Lanciano", "CH", "66034", "0872"}, {"Vasto", "CH", "66054", "0873"},
    {"Avezzano", "AQ", "67051", "0863"}, {"Fermo", "FM", "63900", "0734"},
};

const char *const kFirstNames[] = {
    "Mario",    "Giuseppe", "Antonio",  "Giovanni", "Luigi",      "Francesco", "Paolo",
    "Marco",    "Andrea",   "Stefano",  "Roberto",  "Alessandro", "Luca",      "Massimo",
    "Franco",   "Carlo",    "Maria",    "Anna",     "Giuseppina", "Rosa",      "Angela",
    "Giovanna", "Teresa",   "Lucia",    "Carla",    "Paola",      "Laura",     "Francesca",
    "Elena",    "Silvia",   "Domenico", "Vincenzo", "Pietro",     "Salvatore", "Nicola",
    "Gabriele", "Claudia",  "Daniela",  "Patrizia", "Sabrina",
};

// companyName() draws from this list twice, so a name like "Rossi & Rossi" can come out.
const char *const kSurnames[] = {
    "Rossi",     "Russo",        "Ferrari",    "Esposito",   "Bianchi",  "Romano",
    "Colombo",   "Ricci",        "Marino",     "Greco",      "Bruno",    "Gallo",
    "Conti",     "De Luca",      "Mancini",    "Costa",      "Giordano", "Rizzo",
    "Lombardi",  "Moretti",      "Barbieri",   "Fontana",    "Santoro",  "Mariani",
    "Rinaldi",   "Caruso",       "Ferrara",    "Galli",      "Martini",  "Leone",
    "Longo",     "Gentile",      "Martinelli", "Vitale",     "Serra",    "Coppola",
    "De Santis", "D'Angelo",     "Marchetti",  "Di Giacomo", "Di Marco", "Palumbo",
    "Ciccone",   "D'Alessandro", "Di Blasio",  "Marinelli",  "Pompei",   "Di Berardino",
    "Cerulli",   "Di Francesco",
};

const char *const kActivities[] = {
    "Cartoleria",
    "Ferramenta",
    "Tipografia",
    "Autofficina",
    "Elettroforniture",
    "Forniture per Ufficio",
    "Edilizia",
    "Termoidraulica",
    "Informatica",
    "Arredamenti",
    "Impresa di Pulizie",
    "Autotrasporti",
    "Ristorante",
    "Bar Tabacchi",
    "Carburanti",
    "Libreria",
    "Vivaio",
    "Impianti Elettrici",
    "Vetreria",
    "Falegnameria",
    "Colorificio",
    "Copisteria",
    "Casalinghi",
    "Supermercato",
    "Fiorista",
    "Lavanderia",
    "Autoricambi",
    "Gommista",
    "Elettrodomestici",
    "Timbrificio",
};

const char *const kBrandFirst[] = {
    "Nuova",   "Centro",     "Tecno",  "Euro",     "Global", "Adriatica", "Abruzzese",
    "Moderna", "Gran Sasso", "Vomano", "Italiana", "Sud",    "Eco",       "Omnia",
};

const char *const kBrandSecond[] = {
    "Forniture", "Ufficio",  "Servizi",     "Sistemi", "Commerciale", "Distribuzione", "Carta",
    "Stampa",    "Impianti", "Costruzioni", "Ricambi", "Casa",        "Tecnica",       "Office",
};

const char *const kLegalForms[]
    = {"S.r.l.", "S.n.c.", "S.a.s.", "S.p.A.", "S.r.l.s.", "Soc. Coop."};

// Via appears three times, so it is drawn three times in eight.
const char *const kStreetTypes[]
    = {"Via", "Via", "Via", "Viale", "Piazza", "Corso", "Largo", "Contrada"};

const char *const kStreetNames[] = {
    "Roma",
    "Garibaldi",
    "Mazzini",
    "Cavour",
    "Dante Alighieri",
    "XX Settembre",
    "Vittorio Emanuele II",
    "Matteotti",
    "Marconi",
    "della Repubblica",
    "Verdi",
    "Gramsci",
    "Nazionale",
    "dei Mille",
    "IV Novembre",
    "San Francesco",
    "Kennedy",
    "Aldo Moro",
    "Gran Sasso",
    "Adriatica",
    "Po",
    "Napoli",
    "Piave",
    "Milli",
};

const char *const kMailDomains[] = {"libero.it", "tin.it", "alice.it", "gmail.com", "virgilio.it"};

// A line of the budget the expenses are charged to, and the office that usually asks for it.
struct BudgetLine
{
    const char *titolo;
    const char *funzione;
    const char *servizio;
    const char *intervento;
    const char *capitolo;
    const char *richiedente;
};

// Each voucher takes one line uniformly; the same index picks the year's number from impegni.
const BudgetLine kBudgetLines[] = {
    {"1", "01", "02", "02", "1043", "SEGRETERIA GENERALE"},
    {"1", "01", "02", "03", "1058", "SEGRETERIA GENERALE"},
    {"1", "01", "03", "02", "1120", "UFFICIO RAGIONERIA"},
    {"1", "01", "04", "03", "1210", "UFFICIO TRIBUTI"},
    {"1", "01", "06", "02", "1420", "UFFICIO TECNICO"},
    {"1", "01", "06", "03", "1435", "UFFICIO TECNICO"},
    {"1", "01", "07", "02", "1510", "UFFICIO ANAGRAFE"},
    {"1", "01", "07", "03", "1530", "UFFICIO ELETTORALE"},
    {"1", "01", "08", "02", "1620", "UFFICIO PERSONALE"},
    {"1", "03", "01", "02", "1850", "POLIZIA MUNICIPALE"},
    {"1", "04", "05", "03", "2130", "PUBBLICA ISTRUZIONE"},
    {"1", "05", "01", "02", "2310", "BIBLIOTECA COMUNALE"},
    {"1", "08", "01", "03", "2840", "UFFICIO TECNICO"},
    {"1", "10", "04", "03", "3510", "SERVIZI SOCIALI"},
    {"1", "10", "05", "03", "3640", "SERVIZI CIMITERIALI"},
};

// What petty cash buys: a price range per unit, how many at most, the VAT rate, and for the
// untaxed ones whether they are exempt ("E") or outside VAT ("F").
struct Product
{
    const char *name;
    double low;
    double high;
    // At least 1: voucherItems() draws the quantity between 1 and this.
    int maxQuantity;
    // A percentage; 0 makes the item take its VAT kind from untaxed, otherwise the kind is "I".
    int vat;
    const char *untaxed;
};

const Product kProducts[] = {
    {"Carta per fotocopie A4 (risma)", 2.90, 4.50, 10, 22, ""},
    {"Toner per stampante laser", 45.00, 95.00, 2, 22, ""},
    {"Cartucce inchiostro", 14.00, 38.00, 3, 22, ""},
    {"Cancelleria varia", 1.50, 25.00, 6, 22, ""},
    {"Timbro autoinchiostrante", 12.00, 28.00, 2, 22, ""},
    {"Pile alcaline", 0.90, 3.50, 10, 22, ""},
    {"Lampadine", 1.80, 9.00, 8, 22, ""},
    {"Materiale di ferramenta", 2.00, 35.00, 4, 22, ""},
    {"Riparazione serratura", 40.00, 120.00, 1, 22, ""},
    {"Detersivi e materiale di pulizia", 2.50, 14.00, 6, 22, ""},
    {"Carburante automezzo comunale", 20.00, 70.00, 1, 22, ""},
    {"Piccola manutenzione automezzo", 25.00, 150.00, 1, 22, ""},
    {"Spese di trasporto", 10.00, 60.00, 1, 22, ""},
    {"Bandiera nazionale", 15.00, 40.00, 2, 22, ""},
    {"Acqua minerale", 0.25, 0.60, 10, 10, ""},
    {"Pasti per seggio elettorale", 6.00, 12.00, 10, 10, ""},
    {"Fiori per cerimonia", 20.00, 90.00, 1, 10, ""},
    {"Francobolli", 0.70, 2.80, 10, 0, "E"},
    {"Raccomandata A/R", 4.50, 6.80, 6, 0, "E"},
    {"Abbonamento Gazzetta Ufficiale", 30.00, 90.00, 1, 0, "E"},
    {"Marche da bollo", 14.62, 16.00, 5, 0, "F"},
    {"Diritti di segreteria", 0.52, 10.00, 5, 0, "F"},
    {"Visure catastali", 1.00, 12.00, 4, 0, "F"},
    {"Tassa automobilistica", 40.00, 180.00, 1, 0, "F"},
};

// Drawn for each annulled number in the storico records.
const char *const kAnnulmentReasons[] = {
    "Buono annullato per errore materiale", "Annullato: spesa non effettuata",
    "Annullato su richiesta dell'ufficio",  "Buono emesso due volte",
    "Importo errato, buono riemesso",
};

// ---------------------------------------------------------------------------------------------

// An Italian VAT number: ten digits and the check digit that makes the Luhn sum a multiple of ten.
QString vatNumber(Random &rnd)
{
    // Seven random digits, then a three-digit group from 001 to 099, then the check digit.
    QString digits;
    for (int i = 0; i < 7; ++i)
        digits += QChar(u'0' + rnd.between(0, 9));
    digits += QStringLiteral("%1").arg(rnd.between(1, 99), 3, 10, QLatin1Char('0')); // the office
    int sum = 0;
    // Digits at odd positions (the 2nd, 4th, ...) are doubled and, above 9, reduced by 9: 7
    // becomes 14, then 5.
    for (int i = 0; i < 10; ++i) {
        int d = digits.at(i).digitValue();
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    // Tops the sum up to a multiple of ten: a sum of 37 gives 3, a sum of 40 gives 0.
    digits += QChar(u'0' + (10 - sum % 10) % 10);
    return digits;
}

QString phone(Random &rnd, const City &city)
{
    // The whole number has ten digits: prefix 0861 leaves six, prefix 06 leaves eight; the first
    // of them is 2 to 9, as in "0861 234567".
    const int digits = 10 - int(qstrlen(city.prefix));
    QString number;
    for (int i = 0; i < digits; ++i)
        number += QChar(u'0' + rnd.between(i == 0 ? 2 : 0, 9));
    return QString::fromUtf8(city.prefix) + QLatin1Char(' ') + number;
}

// Each call makes exactly eight draws, seven picks and the shape, whichever shape is used, so the
// sequence after it does not depend on the shape.
QString companyName(Random &rnd)
{
    // Every draw in a declaration of its own: the order in which the operands of `+` are
    // evaluated is the compiler's choice, and the directory must not depend on it.
    const QString surname = QString::fromUtf8(rnd.pick(kSurnames));
    const QString other = QString::fromUtf8(rnd.pick(kSurnames));
    const QString first = QString::fromUtf8(rnd.pick(kFirstNames));
    const QString activity = QString::fromUtf8(rnd.pick(kActivities));
    const QString brand = QString::fromUtf8(rnd.pick(kBrandFirst));
    const QString brandNoun = QString::fromUtf8(rnd.pick(kBrandSecond));
    const QString form = QString::fromUtf8(rnd.pick(kLegalForms));
    switch (rnd.between(0, 6)) {
    case 0:
        return activity + QLatin1Char(' ') + surname + QLatin1Char(' ') + form;
    case 1:
        return surname + QStringLiteral(" & ") + other + QStringLiteral(" S.n.c.");
    case 2:
        return activity + QStringLiteral(" di ") + first + QLatin1Char(' ') + surname;
    case 3:
        return surname + QLatin1Char(' ') + first;
    case 4:
        return brand + QLatin1Char(' ') + brandNoun + QLatin1Char(' ') + form;
    case 5:
        return QStringLiteral("F.lli ") + surname + QLatin1Char(' ') + form;
    default:
        return activity + QLatin1Char(' ') + brand + QStringLiteral(" di ") + surname
            + QStringLiteral(" & C. S.a.s.");
    }
}

// The part of a name that can go in a mail address: lower-case letters and digits.
QString mailName(const QString &name)
{
    // Lower-cases, then keeps ASCII letters and digits only and cuts to 24 characters: "F.lli
    // Rossi S.r.l." gives "fllirossisrl"; accented letters, spaces and dots are dropped.
    QString out;
    for (const QChar c : name.toLower())
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
    return out.left(24);
}

// Ids run from 1 to count, the keys that vouchers refer to. Names are kept unique: up to fifty new
// draws, then the id appended in brackets.
void writeSuppliers(Database &db, Random &rnd, int count)
{
    Inserter ditte(db, TableDefs::ditte());
    QSet<QString> names;
    for (int id = 1; id <= count; ++id) {
        QString name = companyName(rnd);
        for (int attempt = 0; names.contains(name) && attempt < 50; ++attempt)
            name = companyName(rnd);
        if (names.contains(name)) // the lists run out only for a very large directory
            name += QStringLiteral(" (%1)").arg(id);
        names.insert(name);

        const City &city = rnd.chance(0.6) ? rnd.pick(kLocalCities) : rnd.pick(kOtherCities);
        const QString streetType = QString::fromUtf8(rnd.pick(kStreetTypes));
        const QString street = QString::fromUtf8(rnd.pick(kStreetNames));
        const QString address = streetType + QLatin1Char(' ') + street + QStringLiteral(", ")
            + QString::number(rnd.between(1, 180));
        QString mail;
        if (rnd.chance(0.6)) {
            if (rnd.chance(0.5))
                mail = QStringLiteral("info@") + mailName(name) + QStringLiteral(".it");
            else
                mail
                    = mailName(name) + QLatin1Char('@') + QString::fromUtf8(rnd.pick(kMailDomains));
        }
        QString contact;
        if (rnd.chance(0.5)) {
            contact = QString::fromUtf8(rnd.pick(kFirstNames));
            contact += QLatin1Char(' ') + QString::fromUtf8(rnd.pick(kSurnames));
        }
        // The values follow the fields of TableDefs::ditte(), the last one left blank. A braced
        // list evaluates its elements left to right, so the draws inside it (VAT number, phones,
        // the chance of a second phone) keep a fixed order.
        ditte.insert({integer(id), text(name), text(address), text(vatNumber(rnd)),
                      literal(city.name), literal(city.prov), literal(city.cap),
                      text(phone(rnd, city)), text(rnd.chance(0.5) ? phone(rnd, city) : QString()),
                      text(mail), text(contact), QVariant()});
    }
}

// Splits `total` into `parts` counts of roughly equal size, none of them negative.
std::vector<int> split(Random &rnd, int total, int parts)
{
    // Each part gets a weight in [0.7, 1.3); its end is the rounded share of total up to and
    // including it. The ends never decrease and the last is total itself, so the counts sum to
    // total and none is negative. With total 10 and weights 0.8 and 1.2, the first end is
    // lround(10 * 0.8 / 2.0) = 4, giving {4, 6}. parts must be at least 1.
    std::vector<double> weights(parts);
    double sum = 0;
    for (double &w : weights) {
        w = 0.7 + 0.6 * rnd.unit();
        sum += w;
    }
    std::vector<int> counts(parts);
    double cumulative = 0;
    int given = 0;
    for (int i = 0; i < parts; ++i) {
        cumulative += weights[i];
        const int upTo = i == parts - 1 ? total : int(std::lround(total * cumulative / sum));
        counts[i] = upTo - given;
        given = upTo;
    }
    return counts;
}

// Petty cash is spent on working days.
QDate workingDay(QDate day, QDate from, QDate to)
{
    QDate moved = day;
    if (day.dayOfWeek() == 6)
        moved = day.addDays(-1) >= from ? day.addDays(-1) : day.addDays(2);
    else if (day.dayOfWeek() == 7)
        moved = day.addDays(1) <= to ? day.addDays(1) : day.addDays(-2);
    return moved >= from && moved <= to ? moved : day;
}

// One line of a voucher; net is quantity times unit price and vat is net at the product's rate,
// each rounded to cents.
struct Item
{
    const Product *product;
    int quantity;
    double unitPrice;
    double net;
    double vat;
    bool commercial;
};

std::vector<Item> voucherItems(Random &rnd, double limit)
{
    const double r = rnd.unit();
    // Items per voucher: 1 with a 55% chance, 2 with 25%, 3 with 12%, 4 with 6%, 5 with 2%.
    const int count = r < 0.55 ? 1 : r < 0.80 ? 2 : r < 0.92 ? 3 : r < 0.98 ? 4 : 5;
    std::vector<Item> items;
    double gross = 0;
    // Each item's draws are made before the check, so a refused item still uses them up; the first
    // item is kept whatever it costs, and the first later item that would pass the limit ends the
    // list. With limit 500, a first item of 300 and a second of 250 leave one item.
    for (int i = 0; i < count; ++i) {
        Item item;
        item.product = &rnd.pick(kProducts);
        item.quantity = rnd.between(1, item.product->maxQuantity);
        item.unitPrice = rnd.amount(item.product->low, item.product->high);
        item.net = round2(item.quantity * item.unitPrice);
        item.vat = round2(item.net * item.product->vat / 100.0);
        item.commercial = rnd.chance(0.7);
        // A voucher never goes beyond the year's spending limit.
        if (!items.empty() && gross + item.net + item.vat > limit)
            break;
        gross += item.net + item.vat;
        items.push_back(item);
    }
    return items;
}

// The last key used in each table, carried across years so keys stay unique in the whole
// directory; each is incremented before use, so the first is 1.
struct Keys
{
    qint64 statement = 0;
    qint64 voucher = 0;
    qint64 item = 0;
    qint64 refund = 0;
    qint64 annulled = 0;
};

// Kept for each statement until the year's end, when the advance, which depends on all of them, is
// known.
struct StatementTotals
{
    qint64 id;
    bool registered;
    QString determination;
    QDate determDate;
    double committed;
    double paid;
};

// One Inserter per table the years write, prepared once for the whole run.
struct Writers
{
    Inserter esercizi;
    Inserter rendiconto;
    Inserter buoni;
    Inserter items;
    Inserter rimborsi;
    Inserter storico;
};

// Writes one fiscal year: its annulled numbers, then each statement's vouchers, items and refunds,
// and last the year's record and its statements, which need the totals. The last year stays open:
// no closing number or date, its last statement unregistered and the one before awaiting cash.
void writeYear(Writers &w, Random &rnd, Keys &keys, const LargeDataOptions &opts, int yearIndex)
{
    const int year = opts.firstYear + yearIndex;
    const qint64 yearId = yearIndex + 1;
    const bool lastYear = yearIndex == opts.years - 1;
    const QDate newYear(year, 1, 1);

    // A million lire, the limit of the years just after the euro came in.
    const double limit = year < 2004 ? 516.46 : 500.0;

    // Spreads the vouchers over the years, the remainder going one each to the first years: 7
    // vouchers over 3 years give 3, 2 and 2.
    const int vouchers
        = opts.vouchers / opts.years + (yearIndex < opts.vouchers % opts.years ? 1 : 0);
    // The year's numbers: the vouchers' and, among them, those given and then annulled.
    const int annulled = vouchers > 0 ? opts.annulledPerYear : 0;
    QSet<int> annulledNumbers;
    // The numbers are drawn from 1 to vouchers + annulled, so the loop always ends; the vouchers
    // then take every number left in that range, one each.
    while (annulledNumbers.size() < annulled)
        annulledNumbers.insert(rnd.between(1, vouchers + annulled));
    // Sorted so the annulled records follow number order; a QSet's order is not fixed and would
    // change which amount and reason go with which number.
    QList<int> annulledSorted(annulledNumbers.begin(), annulledNumbers.end());
    std::sort(annulledSorted.begin(), annulledSorted.end());
    for (const int number : std::as_const(annulledSorted))
        w.storico.insert({integer(++keys.annulled), integer(number), money(rnd.amount(5.0, 300.0)),
                          literal(rnd.pick(kAnnulmentReasons)), integer(yearId)});

    // One number per budget line for the whole year, shared by all vouchers charged to that line.
    int impegni[std::size(kBudgetLines)];
    for (int &impegno : impegni)
        impegno = rnd.between(20, 900);

    const int statements = opts.statementsPerYear;
    const std::vector<int> perStatement = split(rnd, vouchers, statements);
    const int days = newYear.daysInYear();
    int number = 0;
    // Raised by 1 to 8 for each voucher, so protocols increase through the year.
    int protocol = rnd.between(1, 200);
    std::vector<StatementTotals> totals;
    // Raised after each statement, registered or not; only registered ones record it, as "n/year".
    int determination = rnd.between(10, 60);
    for (int s = 0; s < statements; ++s) {
        const qint64 statementId = ++keys.statement;
        // Every statement is registered except the last one of the last year.
        const bool registered = !(lastYear && s == statements - 1);
        // Each statement holds the vouchers of its part of the year.
        const QDate from = newYear.addDays(s == 0 ? 1 : qint64(days) * s / statements);
        const QDate to = newYear.addDays(qint64(days) * (s + 1) / statements - 1);
        // A few days after the statement ends, so the last statement's date can fall in the next
        // year.
        const QDate determDate = registered ? to.addDays(rnd.between(3, 20)) : QDate();
        // The second-to-last statement of the last year: its refunds are written with "0" instead
        // of "1".
        const bool awaitingCash = lastYear && s == statements - 2;

        // Uniform days within the statement, moved off weekends, then sorted so voucher numbers
        // and protocols rise with the date.
        std::vector<QDate> dates(perStatement[s]);
        for (QDate &date : dates)
            date = workingDay(from.addDays(rnd.between(0, int(from.daysTo(to)))), from, to);
        std::sort(dates.begin(), dates.end());

        double committed = 0;
        double paid = 0;
        int refundNumber = 0;
        for (const QDate &date : dates) {
            // Next number not given to an annulled record.
            do
                ++number;
            while (annulledNumbers.contains(number));
            const qint64 voucherId = ++keys.voucher;
            protocol += rnd.between(1, 8);

            const std::vector<Item> items = voucherItems(rnd, limit);
            double net = 0;
            double vat = 0;
            for (const Item &item : items) {
                const qint64 itemId = ++keys.item;
                const char *vatKind = item.product->vat > 0 ? "I" : item.product->untaxed;
                w.items.insert({integer(itemId), integer(voucherId), literal(item.product->name),
                                integer(item.quantity), money(item.unitPrice), money(item.net),
                                money(item.product->vat), money(item.vat), literal(vatKind),
                                literal(item.commercial ? "C" : "F"),
                                money(round2(item.net + item.vat))});
                net += item.net;
                vat += item.vat;
            }
            // The sums of rounded items are rounded again so the voucher's net, VAT and gross stay
            // in cents.
            net = round2(net);
            vat = round2(vat);
            const double gross = round2(net + vat);

            // 4% of vouchers stay unpaid in registered statements, 30% in the open one.
            const bool isPaid = !rnd.chance(registered ? 0.04 : 0.3);
            const std::size_t line = std::size_t(rnd.between(0, int(std::size(kBudgetLines)) - 1));
            const BudgetLine &budget = kBudgetLines[line];
            // Squaring the draw favours low ids: with 2000 suppliers a draw of 0.5 gives 1 +
            // int(1999 * 0.25) = 500, so half the vouchers go to the first quarter of them.
            const int supplier = 1 + int((opts.suppliers - 1) * std::pow(rnd.unit(), 2.0));
            const bool request = rnd.chance(0.5);
            // One to ten days before the voucher, but not before 1 January.
            QDate requestDate = date.addDays(-rnd.between(1, 10));
            if (requestDate < newYear)
                requestDate = newYear;
            QString invoice;
            // Only paid vouchers carry an invoice, 70% of them, either "n/year" or "FT n".
            if (isPaid && rnd.chance(0.7))
                invoice = rnd.chance(0.5)
                    ? QStringLiteral("%1/%2").arg(rnd.between(1, 999)).arg(year)
                    : QStringLiteral("FT %1").arg(rnd.between(1, 4999));
            // At most a week after the voucher and never after the statement's end.
            const QDate paidOn = isPaid ? std::min(date.addDays(rnd.between(0, 7)), to) : QDate();

            // Values in the order of TableDefs::buoni()'s fields; the voucher's date goes both in
            // the fourth and in the last field.
            w.buoni.insert({integer(voucherId),
                            integer(number),
                            text(QString::number(protocol)),
                            iso(date),
                            literal(budget.titolo),
                            literal(budget.funzione),
                            literal(budget.servizio),
                            literal(budget.intervento),
                            literal(budget.capitolo),
                            integer(impegni[line]),
                            literal(budget.richiedente),
                            request ? text(QString::number(rnd.between(100, 9999))) : QVariant(),
                            request ? iso(requestDate) : QVariant(),
                            money(gross),
                            money(vat),
                            money(net),
                            integer(supplier),
                            text(invoice),
                            iso(paidOn),
                            literal(isPaid ? "E" : "F"),
                            isPaid ? money(gross) : QVariant(),
                            integer(statementId),
                            QVariant(),
                            QVariant(),
                            iso(date)});

            committed += gross;
            if (isPaid)
                paid += gross;
            // Only registered statements get refund records, numbered from 1 within each statement
            // and dated with its determination.
            if (registered)
                w.rimborsi.insert({integer(++keys.refund), integer(statementId),
                                   integer(++refundNumber), iso(determDate),
                                   text(QStringLiteral("Buono N. %1").arg(number)), money(gross),
                                   integer(voucherId), literal(awaitingCash ? "0" : "1")});
        }

        // committed and paid are rounded once more, since many gross figures were summed into
        // them.
        totals.push_back(
            {statementId, registered,
             registered ? QStringLiteral("%1/%2").arg(determination).arg(year) : QString(),
             determDate, round2(committed), round2(paid)});
        determination += rnd.between(5, 60);
    }

    // The advance the office gets at the start of the year, and gets back with each statement:
    // the usual amount, or more where a statement spends more than that.
    double advance = year < 2005 ? 20000.0 : rnd.chance(0.7) ? 25000.0 : 30000.0;
    for (const StatementTotals &t : totals)
        advance = std::max(advance, std::ceil(t.committed * 1.1 / 5000.0) * 5000.0);
    const bool closed = !lastYear;
    // Written after the statements because the advance depends on every one of them; the last year
    // gets neither a closing number nor a closing date.
    w.esercizi.insert(
        {integer(yearId), integer(rnd.between(50, 1500)), iso(newYear.addDays(rnd.between(7, 30))),
         integer(year), money(advance), money(limit),
         text(QStringLiteral("Anticipazione al servizio economato - anno %1").arg(year)),
         closed ? integer(rnd.between(100, 2500)) : QVariant(),
         closed ? iso(QDate(year, 12, rnd.between(20, 31))) : QVariant(), QVariant(), QVariant()});
    for (std::size_t s = 0; s < totals.size(); ++s) {
        const StatementTotals &t = totals[s];
        // Statements are numbered from 1 within the year; the last field is the advance less what
        // was paid.
        w.rendiconto.insert({integer(t.id), integer(qint64(s) + 1), integer(yearId), QVariant(),
                             literal(t.registered ? "1" : "0"), text(t.determination),
                             iso(t.determDate), money(advance), money(t.committed), money(t.paid),
                             money(round2(advance - t.paid))});
    }
}

// Compares the names of the directory's files, not its folders, with every table's file name,
// ignoring case; a missing directory lists nothing and so passes.
bool holdsTableFiles(const QString &dataDir)
{
    const QStringList entries = QDir(dataDir).entryList(QDir::Files);
    for (const TableDef *def : TableDefs::all())
        for (const QString &entry : entries)
            if (entry.compare(def->fileName, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace

// Checks the sizes, refuses a directory that already has table files, creates the tables on two
// connections and fills the ledger in one transaction, drawing every value from one generator
// seeded by opts.seed.
void generateLargeDataDir(const QString &dataDir, const LargeDataOptions &opts)
{
    // A statement covers at least a few days of its year.
    if (opts.years < 1 || opts.statementsPerYear < 1 || opts.statementsPerYear > 100
        || opts.vouchers < 0 || opts.suppliers < 1 || opts.annulledPerYear < 0)
        throw std::invalid_argument("the sizes of a generated data directory are out of range");
    if (holdsTableFiles(dataDir))
        throw std::runtime_error(QStringLiteral("%1 already holds table files")
                                     .arg(QDir::toNativeSeparators(dataDir))
                                     .toStdString());

    // The ledger's tables on one connection, the registers (left empty) on another, as the
    // data module keeps them: the engine attaches at most ten files to a connection.
    Database db;
    // Opened and closed at once; nothing is written to it.
    Database registers(QStringLiteral("DB_REGISTRI"));
    for (const TableDef *def : TableDefs::ledger())
        db.addTableDef(def);
    for (const TableDef *def : TableDefs::registers())
        registers.addTableDef(def);
    db.setDirectory(dataDir);
    registers.setDirectory(dataDir);
    // The directory is surveyed once, and the same state opens both connections.
    const Database::DirectoryState state = db.survey();
    db.open(state);
    registers.open(state);
    registers.close();
    {
        // Each record is its own statement, so everything goes in one transaction: one journal
        // and one sync instead of half a million.
        Random rnd(opts.seed);
        Transaction transaction(db);
        // Suppliers are drawn first, then the years in order; this order is part of what the seed
        // produces.
        writeSuppliers(db, rnd, opts.suppliers);
        // Prepared after the suppliers, in the order of Writers' members, which aggregate
        // initialization follows.
        Writers writers {Inserter(db, TableDefs::esercizi()), Inserter(db, TableDefs::rendiconto()),
                         Inserter(db, TableDefs::buoni()),    Inserter(db, TableDefs::buoniItems()),
                         Inserter(db, TableDefs::rimborsi()), Inserter(db, TableDefs::storico())};
        Keys keys;
        // keys goes on from year to year, so each year's records take the next ids.
        for (int y = 0; y < opts.years; ++y)
            writeYear(writers, rnd, keys, opts, y);
        transaction.commit();
    }
    db.close();
}

// Names the generator version and every option, so any change to either gives a new signature;
// gendata prints it and cachedLargeAppDir() stores it as the marker.
QString largeDataSignature(const LargeDataOptions &opts)
{
    return QStringLiteral("ordavo-gendata %1: years %2 from %3, %4 statements a year, %5 vouchers, "
                          "%6 suppliers, %7 annulled a year, seed %8")
        .arg(kGeneratorVersion)
        .arg(opts.years)
        .arg(opts.firstYear)
        .arg(opts.statementsPerYear)
        .arg(opts.vouchers)
        .arg(opts.suppliers)
        .arg(opts.annulledPerYear)
        .arg(opts.seed);
}

// Returns <cacheRoot>/<name>/ at once when its marker holds this signature; otherwise it builds
// the directory afresh, DATI included, and returns the same path, with a trailing slash either
// way.
QString cachedLargeAppDir(const QString &cacheRoot, const QString &name,
                          const LargeDataOptions &opts)
{
    const QDir root(cacheRoot);
    const QString appDir = root.filePath(name);
    const QString markerName = QStringLiteral("generated.txt");
    const QString signature = largeDataSignature(opts);

    QFile marker(QDir(appDir).filePath(markerName));
    // Compared after trimming, since the marker is written with a trailing newline.
    if (marker.open(QIODevice::ReadOnly)
        && QString::fromUtf8(marker.readAll()).trimmed() == signature)
        return appDir + QLatin1Char('/');
    marker.close();

    // Made beside its place and moved in only when complete, with the marker written last: a run
    // stopped halfway leaves nothing that looks finished.
    const QString work = appDir + QStringLiteral(".part");
    // The leftovers of a stopped run and the stale directory both go, so the rename below has a
    // free target.
    QDir(work).removeRecursively();
    QDir(appDir).removeRecursively();
    if (!QDir().mkpath(work))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(work).toStdString());
    generateLargeDataDir(QDir(work).filePath(QStringLiteral("DATI")), opts);
    QFile out(QDir(work).filePath(markerName));
    if (!out.open(QIODevice::WriteOnly) || out.write((signature + QLatin1Char('\n')).toUtf8()) < 0)
        throw std::runtime_error(
            QStringLiteral("cannot write %1").arg(out.fileName()).toStdString());
    out.close();
    if (!QDir().rename(work, appDir))
        throw std::runtime_error(QStringLiteral("cannot rename %1").arg(work).toStdString());
    return appDir + QLatin1Char('/');
}

QString benchCacheRoot(const QString &builtIn)
{
    // A non-empty ORDAVO_BENCH_DATA overrides builtIn.
    const QString fromEnv = qEnvironmentVariable("ORDAVO_BENCH_DATA");
    return fromEnv.isEmpty() ? builtIn : fromEnv;
}
