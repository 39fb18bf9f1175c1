/*
 * Keeps the register of spending chapters. The constructor declares the fields and the grid's
 * columns, and records() turns Budget::chapters into rows in that field order. Adding and changing
 * go through the one TdlgCapitolo the window owns, while removal and import go through Ledger. The
 * list is read again only when a command reports that it stored something.
 */
#include "budget/TfrmCapitoli.h"

#include "budget/TdlgAnteprimaImport.h"
#include "budget/TdlgCapitolo.h"
#include "data/Budget.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/DataGrid.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"

TfrmCapitoli::TfrmCapitoli(TDm &dm, QWidget *parent)
    : RegisterWindow(dm, QStringLiteral("Capitoli di spesa"), "frmCapitoli",
                     QStringLiteral("Capitoli di spesa"), true, parent),
      m_editor(new TdlgCapitolo(dm, this))
{
    // ID is declared first. records() must give its values in the same order: the id, then the
    // eight texts in the order of this list.
    addField(QStringLiteral("ID"), FieldType::Integer);
    for (const char *field : {"CAPITOLO", "ARTICOLO", "DESCRIZIONE", "MISSIONE", "PROGRAMMA",
                              "TITOLO", "MACROAGGREGATO", "PIANO_CONTI"})
        addField(QString::fromLatin1(field), FieldType::String);
    DataGrid *g = grid();
    // The chapter's key and description form one band, and the harmonised codes form the next.
    g->addBand(QStringLiteral("Capitolo"), true);
    g->addColumn(QStringLiteral("CAPITOLO"), QStringLiteral("Capitolo"));
    g->addColumn(QStringLiteral("ARTICOLO"), QStringLiteral("Articolo"));
    g->addColumn(QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione"), ColumnFormat::Auto,
                 300);
    g->addBand(QStringLiteral("Codifica armonizzata"));
    g->addColumn(QStringLiteral("MISSIONE"), QStringLiteral("Missione"));
    g->addColumn(QStringLiteral("PROGRAMMA"), QStringLiteral("Programma"));
    g->addColumn(QStringLiteral("TITOLO"), QStringLiteral("Titolo"));
    g->addColumn(QStringLiteral("MACROAGGREGATO"), QStringLiteral("Macroaggregato"));
    g->addColumn(QStringLiteral("PIANO_CONTI"), QStringLiteral("Piano dei conti"),
                 ColumnFormat::Auto, 130);
    start();
}

QVector<QVector<QVariant>> TfrmCapitoli::records()
{
    QVector<QVector<QVariant>> out;
    for (const Budget::Chapter &c : Budget::chapters(m_dm))
        out << QVector<QVariant> {c.id,          c.chapter,        c.article,
                                  c.description, c.mission,        c.programme,
                                  c.title,       c.macroAggregate, c.accountCode};
    return out;
}

void TfrmCapitoli::addRecord()
{
    // A default Chapter opens the editor empty. Only an accepted dialog reloads, passing the id of
    // the record the editor stored.
    if (m_editor->edit(Budget::Chapter()) == QDialog::Accepted)
        reload(m_editor->stored().id);
}

std::optional<Budget::Chapter> TfrmCapitoli::find(qint64 id)
{
    // Scans the list freshly read from Budget::chapters rather than the grid's rows, so a chapter
    // removed meanwhile is found missing.
    for (const Budget::Chapter &c : Budget::chapters(m_dm))
        if (c.id == id)
            return c;
    reload(); // gone meanwhile
    return std::nullopt;
}

void TfrmCapitoli::changeRecord(qint64 id)
{
    if (const auto chapter = find(id); chapter && m_editor->edit(*chapter) == QDialog::Accepted)
        reload(m_editor->stored().id);
}

void TfrmCapitoli::removeRecord(qint64 id)
{
    const auto chapter = find(id);
    // Stops when the chapter is gone or the answer is anything but Yes. The question names the
    // chapter by its key().
    if (!chapter
        || MessageBox::question(this, windowTitle(),
                                QStringLiteral("Eliminare il capitolo %1?").arg(chapter->key()),
                                QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // The removal happens in the ledger inside LedgerAct::run, and the register is read again only
    // when run reports success.
    if (LedgerAct::run(this, [&] { Ledger(m_dm).removeChapter(id); }))
        reload();
}

void TfrmCapitoli::importFile(const QString &path)
{
    // The flow gets the singular and plural nouns, a planner that compares the sheet with the
    // chapters read now, and a store step that hands the added and changed chapters to the ledger.
    // It returns whether anything was stored.
    const bool stored = BudgetImportFlow::run<Budget::Chapter>(
        this, QStringLiteral("Importa capitoli di spesa"),
        {QStringLiteral("capitolo"), QStringLiteral("capitoli")}, path,
        [this](const SheetFile::Sheet &sheet) {
            return BudgetImport::planChapters(sheet, Budget::chapters(m_dm));
        },
        [this](const QList<Budget::Chapter> &added, const QList<Budget::Chapter> &changed) {
            Ledger(m_dm).importChapters(added, changed);
        });
    if (stored)
        reload();
}
