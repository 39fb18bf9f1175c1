/*
 * Builds each table's definition once, as a function-local static, and hands out a reference to
 * that one object. The helpers turn a name, a type and a width into field and index entries, and
 * every definition lists its table name, its file name, its fields in file order, its indexes and,
 * last, one of those indexes by name. Because each function returns the same object on every call,
 * the predicates below recognise a table by comparing addresses. The lists then group these
 * objects: every table of `all()` appears in exactly one of `ledger()` and `registers()`.
 */
#include "data/TableDefs.h"

namespace {
// Each helper fills name, type and width. The width is 0 for every type except text, whose entry
// carries its declared number of characters.
FieldDef autoInc(const char *name)
{
    return {QString::fromLatin1(name), FieldType::AutoInc, 0};
}
FieldDef integer(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Integer, 0};
}
FieldDef real(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Float, 0};
}
FieldDef date(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Date, 0};
}
FieldDef text(const char *name, int size)
{
    return {QString::fromLatin1(name), FieldType::String, size};
}
// Builds a single-field index. A definition that needs a second key field builds the IndexDef
// directly, with the further fields as a third, list member, as numero_idx and CAPITOLO_IDX do.
IndexDef index(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field)};
}
} // namespace

namespace TableDefs {

const TableDef &esercizi()
{
    // The static is built on the first call and lives to the end of the program, so the reference
    // returned stays valid and compares equal on every call. The final name must be one of the
    // indexes listed just before it; here the only one.
    static const TableDef def {QStringLiteral("Esercizi"),
                               QStringLiteral("Esercizi.DAT"),
                               {autoInc("ID_ESERCIZIO"), integer("NUM_MANDATO"),
                                date("DATA_MANDATO"), integer("ANNO"), real("ANTICIPAZIONE"),
                                real("LIMITE_MAX_SP"), text("OGGETTO", 100),
                                integer("REVERSALE_REST"), date("DATA_REVERSALE_REST"),
                                integer("REVERSALE_INUTI"), date("DATA_REVERSALE_INUTI")},
                               QStringLiteral("ttEserciziIndex1"),
                               {index("ANNO_IDX", "ANNO")},
                               QStringLiteral("ANNO_IDX")};
    return def;
}

const TableDef &rendiconto()
{
    // The index on ID_Esercizio, the only one listed, is also the one named last.
    static const TableDef def {QStringLiteral("Rendiconto"),
                               QStringLiteral("Rendiconto.DAT"),
                               {autoInc("ID_RENDICONTO"), integer("N_Rendiconto"),
                                integer("ID_Esercizio"), integer("ID_spesa"), text("Registrato", 1),
                                text("N_Determinazione", 10), date("Data_Determ"), real("Dispon"),
                                real("Impegni"), real("Pagato"), real("Cassa")},
                               QStringLiteral("ttRendicontoIndex1"),
                               {index("esercizio_idx", "ID_Esercizio")},
                               QStringLiteral("esercizio_idx")};
    return def;
}

const TableDef &buoni()
{
    // Data_Rendiconto is the last field here and the one field that addedByUpgrade lets a file
    // lack. numero_idx keys on id_rendiconto first and N_Buono second, so within one statement the
    // vouchers come out by number.
    static const TableDef def {
        QStringLiteral("ARCHIVIO_BUONI"),
        QStringLiteral("ARCHIVIO_BUONI.DAT"),
        {autoInc("ID_BUONO"),      integer("N_Buono"),      text("Prot_B", 10),
         date("Data_B"),           text("Titolo", 10),      text("Funzione", 10),
         text("Servizio", 10),     text("Intervento", 10),  text("Capitolo", 10),
         integer("N_Impegno"),     text("Richiedente", 30), text("NProt_Ric", 10),
         date("Data_Ric"),         real("Totale1"),         real("Iva_tot"),
         real("Totale"),           integer("Id_Ditte"),     text("N_fattura", 20),
         date("Data_pag"),         text("flag", 1),         real("Imp_Pag"),
         integer("id_rendiconto"), text("flag2", 1),        text("flagnull", 1),
         date("Data_Rendiconto")},
        QStringLiteral("ttBuoniIndex1"),
        {index("id_rendiconto_idx", "id_rendiconto"),
         // Lets the next voucher number of a year be found from each statement's highest number,
         // without reading every voucher of the year.
         IndexDef {QStringLiteral("numero_idx"),
                   QStringLiteral("id_rendiconto"),
                   {QStringLiteral("N_Buono")}},
         // Lets a voucher be found by its invoice without reading every voucher of the year.
         index("fattura_idx", "N_fattura")},
        QStringLiteral("id_rendiconto_idx")};
    return def;
}

const TableDef &buoniItems()
{
    // Unlike the others, this file name is written in lower case. Where file names are
    // case-sensitive, it is matched exactly as written.
    static const TableDef def {QStringLiteral("buoni_items"),
                               QStringLiteral("buoni_items.dat"),
                               {autoInc("ID_ITEM"), integer("ID_BUONO"), text("Prodotto", 40),
                                integer("Quantita"), real("Imp_Un"), real("Imp_Tot"), real("IVA"),
                                real("Imp_Iva"), text("Dati_Iva", 1), text("Soggetto", 1),
                                real("Imp_Ivato")},
                               QStringLiteral("ttBuoni_ItemsIndex1"),
                               {index("Buoni_Idx", "ID_BUONO")},
                               QStringLiteral("Buoni_Idx")};
    return def;
}

const TableDef &rimborsi()
{
    static const TableDef def {QStringLiteral("RIMBORSI"),
                               QStringLiteral("RIMBORSI.DAT"),
                               {autoInc("ID_RIMBORSO"), integer("ID_RENDICONTO"),
                                integer("N_RIMBORSO"), date("DATA"), text("OGGETTO", 50),
                                real("IMPORTO"), integer("ID_BUONO"), text("INCASSATO", 1)},
                               QStringLiteral("ttRimborsiIndex1"),
                               {index("IDX_ID_RENDICONTO", "ID_RENDICONTO")},
                               QStringLiteral("IDX_ID_RENDICONTO")};
    return def;
}

const TableDef &ditte()
{
    static const TableDef def {QStringLiteral("Ditte"),
                               QStringLiteral("Ditte.DAT"),
                               {autoInc("Id_Ditta"), text("RagSoc", 60), text("Indirizzo", 40),
                                text("PIva", 16), text("Citta", 30), text("Prov", 2),
                                text("Cap", 5), text("Telefono", 20), text("Fax", 20),
                                text("EMail", 60), text("Referente", 60), integer("Id1_ditta")},
                               QStringLiteral("ttDitteIndex1"),
                               {index("RagSoc_Idx", "RagSoc")},
                               QStringLiteral("RagSoc_Idx")};
    return def;
}

const TableDef &storico()
{
    static const TableDef def {QStringLiteral("Storico"),
                               QStringLiteral("Storico.DAT"),
                               {autoInc("ID_STORICO"), integer("NBuono"), real("Importo"),
                                text("Descrizione", 200), integer("id_Esercizio")},
                               QStringLiteral("ttStoricoIndex1"),
                               {index("Es_Idx", "id_Esercizio")},
                               QStringLiteral("Es_Idx")};
    return def;
}

const TableDef &capitoli()
{
    // The table name is upper case while the file name is not. The inspection looks for the table
    // by its name inside the file named by the second value. CAPITOLO_IDX orders by CAPITOLO, then
    // ARTICOLO.
    static const TableDef def {QStringLiteral("CAPITOLI"),
                               QStringLiteral("Capitoli.DAT"),
                               {autoInc("ID_CAPITOLO"), text("CAPITOLO", 10), text("ARTICOLO", 10),
                                text("DESCRIZIONE", 200), text("MISSIONE", 2), text("PROGRAMMA", 2),
                                text("TITOLO", 1), text("MACROAGGREGATO", 2),
                                text("PIANO_CONTI", 16)},
                               QStringLiteral("ttCapitoliIndex1"),
                               {IndexDef {QStringLiteral("CAPITOLO_IDX"),
                                          QStringLiteral("CAPITOLO"),
                                          {QStringLiteral("ARTICOLO")}}},
                               QStringLiteral("CAPITOLO_IDX")};
    return def;
}

const TableDef &impegni()
{
    // One index orders the commitments by ANNO, then NUMERO; it is also the one named last.
    static const TableDef def {
        QStringLiteral("IMPEGNI"),
        QStringLiteral("Impegni.DAT"),
        {autoInc("ID_IMPEGNO"), integer("ANNO"), integer("NUMERO"), text("CAPITOLO", 10),
         text("ARTICOLO", 10), real("IMPORTO"), text("DESCRIZIONE", 200)},
        QStringLiteral("ttImpegniIndex1"),
        {IndexDef {
            QStringLiteral("ANNO_NUMERO_IDX"), QStringLiteral("ANNO"), {QStringLiteral("NUMERO")}}},
        QStringLiteral("ANNO_NUMERO_IDX")};
    return def;
}

const TableDef &buoniAggiuntivi()
{
    // Indexed on ID_BUONO alone, the key by which a voucher finds its row of extras.
    static const TableDef def {QStringLiteral("BUONI_AGGIUNTIVI"),
                               QStringLiteral("Buoni_Aggiuntivi.DAT"),
                               {autoInc("ID_AGGIUNTIVO"),
                                integer("ID_BUONO"),
                                text("CAPITOLO", 10),
                                text("ARTICOLO", 10),
                                integer("ANNO_IMPEGNO"),
                                integer("NUMERO_IMPEGNO"),
                                text("MISSIONE", 2),
                                text("PROGRAMMA", 2),
                                text("TITOLO", 1),
                                text("MACROAGGREGATO", 2),
                                text("PIANO_CONTI", 16),
                                text("DA_COMPLETARE", 1),
                                text("CIG", 10),
                                text("ESENZIONE_CIG", 200),
                                integer("ID_TIPO_SPESA"),
                                text("DOCUMENTATA", 1),
                                text("SCISSIONE", 1),
                                real("IVA_TRATTENUTA"),
                                text("MEZZO_PAGAMENTO", 1),
                                text("AVVISO_PAGOPA", 18)},
                               QStringLiteral("ttBuoniAggiuntiviIndex1"),
                               {index("ID_BUONO_IDX", "ID_BUONO")},
                               QStringLiteral("ID_BUONO_IDX")};
    return def;
}

const TableDef &tipiSpesa()
{
    static const TableDef def {QStringLiteral("TIPI_SPESA"),
                               QStringLiteral("Tipi_Spesa.DAT"),
                               {autoInc("ID_TIPO_SPESA"), text("DESCRIZIONE", 200),
                                real("MASSIMALE"), real("MASSIMALE_NON_DOC")},
                               QStringLiteral("ttTipiSpesaIndex1"),
                               {index("DESCRIZIONE_IDX", "DESCRIZIONE")},
                               QStringLiteral("DESCRIZIONE_IDX")};
    return def;
}

const TableDef &impostazioni()
{
    // VALORE is the widest text field after the journal's content, at 2000 characters.
    static const TableDef def {
        QStringLiteral("IMPOSTAZIONI"),
        QStringLiteral("Impostazioni.DAT"),
        {autoInc("ID_IMPOSTAZIONE"), text("CHIAVE", 40), text("VALORE", 2000)},
        QStringLiteral("ttImpostazioniIndex1"),
        {index("CHIAVE_IDX", "CHIAVE")},
        QStringLiteral("CHIAVE_IDX")};
    return def;
}

const TableDef &giornale()
{
    // CONTENUTO holds the rows the act left, one per line (see Journal::appendRow); its size is
    // the bound a reader keeps to, not a column width. It comes last: the engine reads the
    // fields before a long one without walking its overflow pages, and every act reads the last
    // entry's hash.
    static const TableDef def {QStringLiteral("GIORNALE"),
                               QStringLiteral("Giornale.DAT"),
                               {autoInc("ID_GIORNALE"), integer("NUMERO"), text("DATA_ORA", 19),
                                text("ATTO", 100), text("HASH_PRECEDENTE", 64), text("HASH", 64),
                                text("CONTENUTO", 16 * 1024 * 1024)},
                               QStringLiteral("ttGiornaleIndex1"),
                               {index("NUMERO_IDX", "NUMERO")},
                               QStringLiteral("NUMERO_IDX")};
    return def;
}

// Matches only the object returned by buoni(), not another definition with the same contents. The
// field name is compared without regard to case: "data_rendiconto" on buoni() gives true, while
// the same name on rendiconto() gives false.
bool addedByUpgrade(const TableDef &def, const QString &field)
{
    return &def == &buoni()
        && field.compare(QLatin1String("Data_Rendiconto"), Qt::CaseInsensitive) == 0;
}

// All thirteen definitions, each once. Rimborsi comes before buoni here, unlike the order in which
// the header declares them.
const QList<const TableDef *> &all()
{
    static const QList<const TableDef *> defs {
        &esercizi(),  &rendiconto(),   &rimborsi(), &buoni(),   &buoniItems(),
        &ditte(),     &storico(),      &capitoli(), &impegni(), &buoniAggiuntivi(),
        &tipiSpesa(), &impostazioni(), &giornale()};
    return defs;
}

// The seven original tables plus buoniAggiuntivi and giornale: nine files on one connection.
const QList<const TableDef *> &ledger()
{
    static const QList<const TableDef *> defs {&esercizi(), &rendiconto(),      &rimborsi(),
                                               &buoni(),    &buoniItems(),      &ditte(),
                                               &storico(),  &buoniAggiuntivi(), &giornale()};
    return defs;
}

// The remaining four tables, so the two lists together hold exactly the thirteen of all().
const QList<const TableDef *> &registers()
{
    static const QList<const TableDef *> defs {&capitoli(), &impegni(), &tipiSpesa(),
                                               &impostazioni()};
    return defs;
}

// The five tables that only the registers' additions and buoniAggiuntivi account for. The journal
// is not among them; createdWhenMissing covers it.
bool addedLater(const TableDef &def)
{
    return &def == &capitoli() || &def == &impegni() || &def == &buoniAggiuntivi()
        || &def == &tipiSpesa() || &def == &impostazioni();
}

// True only for the object returned by giornale(), compared by address like the other predicates.
bool createdWhenMissing(const TableDef &def)
{
    return &def == &giornale();
}

} // namespace TableDefs
