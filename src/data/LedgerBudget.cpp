// The ledger's acts on the office's budget: chapters with their harmonised coding, the year's
// commitments, the regulation's kinds of expense and the office's settings. These registers live
// on the data module's second connection and have no cursors the windows follow, so the acts
// write them with plain statements; whether vouchers use a record is asked of the ledger's
// connection, where the vouchers' extras are.
#include "data/Ledger.h"
#include "data/OfficeRules.h"
#include "data/TDm.h"

namespace {
// Turns a null text into an empty string, so the value bound is an empty string rather than a null
// text. A text that is empty but not null passes as it is.
QVariant textOrEmpty(const QString &text)
{
    return text.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(text);
}

// An absent ceiling becomes an invalid QVariant instead of 0. This keeps "no ceiling" and "a
// ceiling of zero" distinct when the value is written.
QVariant optionalReal(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Joins every problem the rules report into one refusal, one problem per line. An empty list lets
// the act go on.
void refuseIf(const QStringList &problems)
{
    if (!problems.isEmpty())
        throw Ledger::Refusal(problems.join(QLatin1Char('\n')));
}

// Binds the parameters to ?1, ?2, … in list order and returns the first column of the first row. A
// query that yields no row gives 0. Here it serves only the COUNT(*) checks that guard edits and
// removals.
qint64 count(Database &db, const QString &sql, const QVariantList &params)
{
    Statement row = db.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        row.bind(i + 1, params.at(i));
    return row.step() ? row.columnInt64(0) : 0;
}

// The chapter stored under the key `id`, or nothing.
std::optional<Budget::Chapter> chapterById(TDm &dm, qint64 id)
{
    // Walks the whole list that Budget::chapters returns rather than querying by key. The answer
    // is therefore whatever that list holds.
    for (const Budget::Chapter &c : Budget::chapters(dm))
        if (c.id == id)
            return c;
    return std::nullopt;
}

// Resolves the key to the commitment's year and number, then reads the full commitment through
// Budget::commitment. An unknown key gives nothing.
std::optional<Budget::Commitment> commitmentById(TDm &dm, qint64 id)
{
    Statement row = dm.Registers.prepare(
        QStringLiteral("SELECT ANNO, NUMERO FROM IMPEGNI WHERE ID_IMPEGNO = ?1"));
    row.bind(1, id);
    if (!row.step())
        return std::nullopt;
    return Budget::commitment(dm, int(row.columnInt64(0)), row.columnInt64(1));
}

void writeChapter(Database &db, const Budget::Chapter &c)
{
    // The values follow the ?1..?8 placeholders of both statements below. Chapter and article are
    // trimmed and never null, while the description is only trimmed.
    const QVariantList values {textOrEmpty(c.chapter.trimmed()),
                               textOrEmpty(c.article.trimmed()),
                               c.description.trimmed(),
                               c.mission,
                               c.programme,
                               c.title,
                               c.macroAggregate,
                               c.accountCode};
    // A key of 0 marks a chapter not yet stored, so it is inserted and the register assigns its
    // key. Any other key updates the row with that key, which is bound to ?9.
    Statement write = db.prepare(
        c.id == 0 ? QStringLiteral("INSERT INTO CAPITOLI (CAPITOLO, ARTICOLO, DESCRIZIONE, "
                                   "MISSIONE, PROGRAMMA, TITOLO, MACROAGGREGATO, PIANO_CONTI) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
                  : QStringLiteral("UPDATE CAPITOLI SET CAPITOLO = ?1, ARTICOLO = ?2, "
                                   "DESCRIZIONE = ?3, MISSIONE = ?4, PROGRAMMA = ?5, TITOLO = ?6, "
                                   "MACROAGGREGATO = ?7, PIANO_CONTI = ?8 WHERE ID_CAPITOLO = ?9"));
    for (int i = 0; i < values.size(); ++i)
        write.bind(i + 1, values.at(i));
    if (c.id != 0)
        write.bind(9, c.id);
    write.step();
}

void writeCommitment(Database &db, const Budget::Commitment &c)
{
    // Makes the same choice as for chapters: key 0 inserts, and any other key updates the row
    // bound to ?7. Chapter and article are trimmed as the chapters' own fields are, so a
    // commitment names its chapter the same way the chapter register does.
    Statement write = db.prepare(
        c.id == 0 ? QStringLiteral("INSERT INTO IMPEGNI (ANNO, NUMERO, CAPITOLO, ARTICOLO, "
                                   "IMPORTO, DESCRIZIONE) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                  : QStringLiteral("UPDATE IMPEGNI SET ANNO = ?1, NUMERO = ?2, CAPITOLO = ?3, "
                                   "ARTICOLO = ?4, IMPORTO = ?5, DESCRIZIONE = ?6 "
                                   "WHERE ID_IMPEGNO = ?7"));
    write.bind(1, c.year);
    write.bind(2, c.number);
    write.bind(3, textOrEmpty(c.chapter.trimmed()));
    write.bind(4, textOrEmpty(c.article.trimmed()));
    write.bind(5, c.amount);
    write.bind(6, c.description.trimmed());
    if (c.id != 0)
        write.bind(7, c.id);
    write.step();
}

// Reads the key of the last row inserted on this connection. Callers use it right after their
// insert and before commit, so no other insert comes between. If no row comes back, it returns 0.
qint64 lastKey(Database &db)
{
    Statement row = db.prepare(QStringLiteral("SELECT last_insert_rowid()"));
    return row.step() ? row.columnInt64(0) : 0;
}

// A chapter's key already held by another chapter of the register.
void refuseDuplicateChapter(TDm &dm, const Budget::Chapter &c)
{
    // Looks the chapter up by its trimmed chapter and article. A match holding the same key is the
    // chapter itself being saved again, so it passes. A new chapter has key 0, so any match
    // refuses it.
    const std::optional<Budget::Chapter> same
        = Budget::chapter(dm, c.chapter.trimmed(), c.article.trimmed());
    if (same && same->id != c.id)
        throw Ledger::Refusal(
            QStringLiteral("Il capitolo %1 è già nell'elenco dei capitoli.").arg(c.key()));
}

// The checks run in this order: the office rules, then the chapter and article among the chapters,
// then the year and number among other commitments. For example, saving commitment 12/2024 under
// its own key passes the last check. A new commitment with key 0 and the pair 12/2024 is refused
// if that pair exists.
void checkCommitment(TDm &dm, const Budget::Commitment &c)
{
    refuseIf(OfficeRules::commitmentProblems(c));
    if (!Budget::chapter(dm, c.chapter.trimmed(), c.article.trimmed()))
        throw Ledger::Refusal(QStringLiteral("Il capitolo %1 dell'impegno n. %2/%3 non è "
                                             "nell'elenco dei capitoli.")
                                  .arg(c.chapterKey())
                                  .arg(c.number)
                                  .arg(c.year));
    const std::optional<Budget::Commitment> same = Budget::commitment(dm, c.year, c.number);
    if (same && same->id != c.id)
        throw Ledger::Refusal(QStringLiteral("L'impegno n. %1/%2 è già nell'elenco degli impegni.")
                                  .arg(c.number)
                                  .arg(c.year));
}
} // namespace

Budget::Chapter Ledger::storeChapter(const Budget::Chapter &chapter)
{
    // The rules are checked before the transaction opens, so a chapter they reject never reaches
    // the register.
    refuseIf(OfficeRules::chapterProblems(chapter));
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    std::optional<Budget::Chapter> before;
    // Refuses to edit a chapter that is no longer stored. Without this, the UPDATE would match no
    // row and the final lookup would have nothing to return.
    if (chapter.id != 0) {
        before = chapterById(m_dm, chapter.id);
        if (!before)
            throw Refusal(QStringLiteral("Il capitolo non è più nell'elenco dei capitoli."));
    }
    refuseDuplicateChapter(m_dm, chapter);
    // Commitments name a chapter by chapter and article, not by key. So the chapter or article may
    // change only while no commitment holds the old pair. IFNULL lets a commitment stored with a
    // NULL article match an empty one.
    if (before && before->key() != chapter.key()
        && count(db,
                 QStringLiteral("SELECT COUNT(*) FROM IMPEGNI WHERE CAPITOLO = ?1 AND "
                                "IFNULL(ARTICOLO, '') = ?2"),
                 {before->chapter, before->article})
            > 0)
        throw Refusal(QStringLiteral("Il capitolo %1 ha impegni: il suo numero non può cambiare.")
                          .arg(before->key()));
    writeChapter(db, chapter);
    // An update keeps its key. An insert takes the key just assigned, read before the commit.
    const qint64 id = chapter.id != 0 ? chapter.id : lastKey(db);
    transaction.commit();
    // Reads the row back, so the caller gets the chapter as stored, with its trimmed fields and
    // its key.
    return *chapterById(m_dm, id);
}

void Ledger::removeChapter(qint64 id)
{
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    const std::optional<Budget::Chapter> chapter = chapterById(m_dm, id);
    // A key no longer in the register is not an error: the act simply does nothing.
    if (!chapter)
        return;
    // Both commitments and voucher extras name a chapter by this pair, so both checks below use
    // it.
    const QVariantList key {chapter->chapter, chapter->article};
    if (count(db,
              QStringLiteral("SELECT COUNT(*) FROM IMPEGNI WHERE CAPITOLO = ?1 AND "
                             "IFNULL(ARTICOLO, '') = ?2"),
              key)
        > 0)
        throw Refusal(QStringLiteral("Il capitolo %1 ha impegni e non può essere eliminato.")
                          .arg(chapter->key()));
    // The voucher extras are read on the ledger's connection (DataBase), not on Registers where
    // the chapter is deleted.
    if (count(m_dm.DataBase,
              QStringLiteral("SELECT COUNT(*) FROM BUONI_AGGIUNTIVI WHERE CAPITOLO = ?1 AND "
                             "IFNULL(ARTICOLO, '') = ?2"),
              key)
        > 0)
        throw Refusal(QStringLiteral("Il capitolo %1 è usato da buoni e non può essere eliminato.")
                          .arg(chapter->key()));
    Statement remove = db.prepare(QStringLiteral("DELETE FROM CAPITOLI WHERE ID_CAPITOLO = ?1"));
    remove.bind(1, id);
    remove.step();
    transaction.commit();
}

void Ledger::importChapters(const QList<Budget::Chapter> &added,
                            const QList<Budget::Chapter> &changed)
{
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    // Each added chapter is given key 0 before it is checked and written, so it is always
    // inserted, whatever key it came with.
    for (Budget::Chapter chapter : added) {
        chapter.id = 0;
        refuseIf(OfficeRules::chapterProblems(chapter));
        refuseDuplicateChapter(m_dm, chapter);
        writeChapter(db, chapter);
    }
    // Changed chapters are matched by chapter and article, not by the key they carry. The stored
    // row's key replaces theirs, so the update lands on the chapter with that number.
    for (Budget::Chapter chapter : changed) {
        refuseIf(OfficeRules::chapterProblems(chapter));
        const std::optional<Budget::Chapter> stored
            = Budget::chapter(m_dm, chapter.chapter.trimmed(), chapter.article.trimmed());
        if (!stored)
            throw Refusal(QStringLiteral("Il capitolo %1 non è più nell'elenco dei capitoli.")
                              .arg(chapter.key()));
        chapter.id = stored->id;
        writeChapter(db, chapter);
    }
    transaction.commit();
}

Budget::Commitment Ledger::storeCommitment(const Budget::Commitment &commitment)
{
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    // A commitment edited after its row was removed is refused here, before any rule is checked.
    if (commitment.id != 0 && !commitmentById(m_dm, commitment.id))
        throw Refusal(QStringLiteral("L'impegno non è più nell'elenco degli impegni."));
    checkCommitment(m_dm, commitment);
    writeCommitment(db, commitment);
    transaction.commit();
    // The commitment is read back by year and number, which also yields the key of one just
    // inserted. checkCommitment has refused any other row holding the same pair.
    return *Budget::commitment(m_dm, commitment.year, commitment.number);
}

void Ledger::removeCommitment(qint64 id)
{
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    const std::optional<Budget::Commitment> commitment = commitmentById(m_dm, id);
    if (!commitment)
        return;
    // Vouchers point to a commitment by year and number, so the check uses that pair on the
    // ledger's connection.
    if (count(m_dm.DataBase,
              QStringLiteral("SELECT COUNT(*) FROM BUONI_AGGIUNTIVI WHERE ANNO_IMPEGNO = ?1 AND "
                             "NUMERO_IMPEGNO = ?2"),
              {commitment->year, commitment->number})
        > 0)
        throw Refusal(QStringLiteral("L'impegno n. %1/%2 è usato da buoni e non può essere "
                                     "eliminato.")
                          .arg(commitment->number)
                          .arg(commitment->year));
    Statement remove = db.prepare(QStringLiteral("DELETE FROM IMPEGNI WHERE ID_IMPEGNO = ?1"));
    remove.bind(1, id);
    remove.step();
    transaction.commit();
}

void Ledger::importCommitments(const QList<Budget::Commitment> &added,
                               const QList<Budget::Commitment> &changed)
{
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    for (Budget::Commitment commitment : added) {
        // Each added commitment is given key 0, so the duplicate check refuses any existing year
        // and number and the write inserts it.
        commitment.id = 0;
        checkCommitment(m_dm, commitment);
        writeCommitment(db, commitment);
    }
    // Changed commitments are matched by year and number, and they take the stored key. That way
    // checkCommitment treats the stored row as the commitment itself rather than as a duplicate.
    for (Budget::Commitment commitment : changed) {
        const std::optional<Budget::Commitment> stored
            = Budget::commitment(m_dm, commitment.year, commitment.number);
        if (!stored)
            throw Refusal(QStringLiteral("L'impegno n. %1/%2 non è più nell'elenco degli impegni.")
                              .arg(commitment.number)
                              .arg(commitment.year));
        commitment.id = stored->id;
        checkCommitment(m_dm, commitment);
        writeCommitment(db, commitment);
    }
    transaction.commit();
}

Budget::ExpenseKind Ledger::storeExpenseKind(const Budget::ExpenseKind &kind)
{
    if (kind.description.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Descrizione del tipo di spesa mancante."));
    // Both ceilings are optional, and one that is unset is not checked. One that is set must be at
    // least 0 in OfficeRules::cents.
    for (const std::optional<double> &ceiling : {kind.ceiling, kind.undocumentedCeiling})
        if (ceiling && OfficeRules::cents(*ceiling) < 0)
            throw Refusal(QStringLiteral("Un massimale non può essere negativo."));
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    // The kind's key is checked after the transaction opens, just before the write that depends on
    // it.
    if (kind.id != 0 && !Budget::expenseKind(m_dm, kind.id))
        throw Refusal(QStringLiteral("Il tipo di spesa non è più nel catalogo."));
    Statement write = db.prepare(
        kind.id == 0 ? QStringLiteral("INSERT INTO TIPI_SPESA (DESCRIZIONE, MASSIMALE, "
                                      "MASSIMALE_NON_DOC) VALUES (?1, ?2, ?3)")
                     : QStringLiteral("UPDATE TIPI_SPESA SET DESCRIZIONE = ?1, MASSIMALE = ?2, "
                                      "MASSIMALE_NON_DOC = ?3 WHERE ID_TIPO_SPESA = ?4"));
    write.bind(1, kind.description.trimmed());
    write.bind(2, optionalReal(kind.ceiling));
    write.bind(3, optionalReal(kind.undocumentedCeiling));
    if (kind.id != 0)
        write.bind(4, kind.id);
    write.step();
    const qint64 id = kind.id != 0 ? kind.id : lastKey(db);
    transaction.commit();
    return *Budget::expenseKind(m_dm, id);
}

void Ledger::removeExpenseKind(qint64 id)
{
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    const std::optional<Budget::ExpenseKind> kind = Budget::expenseKind(m_dm, id);
    if (!kind)
        return;
    // Voucher extras refer to an expense kind by its key (ID_TIPO_SPESA), which is read on the
    // ledger's connection.
    if (count(m_dm.DataBase,
              QStringLiteral("SELECT COUNT(*) FROM BUONI_AGGIUNTIVI WHERE ID_TIPO_SPESA = ?1"),
              {id})
        > 0)
        throw Refusal(QStringLiteral("Il tipo di spesa \"%1\" è usato da buoni e non può essere "
                                     "eliminato.")
                          .arg(kind->description));
    Statement remove
        = db.prepare(QStringLiteral("DELETE FROM TIPI_SPESA WHERE ID_TIPO_SPESA = ?1"));
    remove.bind(1, id);
    remove.step();
    transaction.commit();
}

void Ledger::storeSettings(const Budget::Settings &settings)
{
    // The threshold is judged in cents, so zero and any negative amount are refused.
    if (OfficeRules::cents(settings.cashThreshold) <= 0)
        throw Refusal(QStringLiteral("La soglia dei pagamenti in contanti deve essere maggiore di "
                                     "zero."));
    Database &db = m_dm.Registers;
    Transaction transaction(db);
    // Each setting row replaces any row with its key by a delete followed by an insert, so the key
    // ends with exactly one row. Keys that settingsRows does not return are left as they are.
    for (const auto &[key, value] : Budget::settingsRows(settings)) {
        Statement remove = db.prepare(QStringLiteral("DELETE FROM IMPOSTAZIONI WHERE CHIAVE = ?1"));
        remove.bind(1, key);
        remove.step();
        Statement insert = db.prepare(
            QStringLiteral("INSERT INTO IMPOSTAZIONI (CHIAVE, VALORE) VALUES (?1, ?2)"));
        insert.bind(1, key);
        insert.bind(2, textOrEmpty(value));
        insert.step();
    }
    transaction.commit();
}
