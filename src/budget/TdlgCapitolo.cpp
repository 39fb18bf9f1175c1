/*
 * Edits one expense chapter with its harmonised codes. The constructor builds the form from the
 * register's field definitions, then limits the coding fields to digits. edit() loads a chapter
 * and runs the dialog. typed() reads the form back, trimmed, keeping the id it was given. On
 * Salva, problems() hands that chapter to OfficeRules, and store() hands it to the ledger and
 * keeps what the ledger returns.
 */
#include "budget/TdlgCapitolo.h"

#include "data/Ledger.h"
#include "data/OfficeRules.h"
#include "data/TableDefs.h"
#include "widgets/DialogHelpers.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {
// Only digits go into a code of the harmonised classification.
void digitsOnly(QLineEdit *edit)
{
    // The pattern takes the field's maximum length, so addText must have set it first. A length of
    // 2 gives \d{0,2}, which accepts "01" and rejects "1a" and "012".
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(edit->maxLength())), edit));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
}
} // namespace

TdlgCapitolo::TdlgCapitolo(TDm &dm, QWidget *parent)
    : RecordDialog(QStringLiteral("Capitolo di spesa"), "dlgCapitolo", parent), m_dm(dm)
{
    const TableDef &def = TableDefs::capitoli();
    m_chapter = addText(QStringLiteral("&Capitolo"), "edCapitolo", def, "CAPITOLO");
    m_article = addText(QStringLiteral("&Articolo"), "edArticolo", def, "ARTICOLO");
    m_description = addText(QStringLiteral("&Descrizione"), "edDescrizione", def, "DESCRIZIONE");
    m_mission = addText(QStringLiteral("&Missione"), "edMissione", def, "MISSIONE");
    m_programme = addText(QStringLiteral("&Programma"), "edProgramma", def, "PROGRAMMA");
    m_title = addText(QStringLiteral("&Titolo"), "edTitolo", def, "TITOLO");
    m_macroAggregate
        = addText(QStringLiteral("Macroa&ggregato"), "edMacroaggregato", def, "MACROAGGREGATO");
    m_accountCode = addText(QStringLiteral("Piano dei c&onti (V livello)"), "edPianoConti", def,
                            "PIANO_CONTI");
    for (QLineEdit *code : {m_mission, m_programme, m_title, m_macroAggregate})
        digitsOnly(code);
    // Chapter and article are sized for ten digits.
    for (QLineEdit *key : {m_chapter, m_article})
        key->setMaximumWidth(key->fontMetrics().horizontalAdvance(QStringLiteral("0000000000"))
                             + 16);
    makeUpperCase(m_accountCode);
    m_accountCode->setPlaceholderText(QStringLiteral("U.1.03.01.02.001"));
    m_mission->setPlaceholderText(QStringLiteral("01"));
    m_programme->setPlaceholderText(QStringLiteral("03"));
    m_title->setPlaceholderText(QStringLiteral("1"));
    m_macroAggregate->setPlaceholderText(QStringLiteral("03"));
    finishLayout();
}

int TdlgCapitolo::edit(const Budget::Chapter &chapter)
{
    setWindowTitle(chapter.id == 0 ? QStringLiteral("Nuovo capitolo di spesa")
                                   : QStringLiteral("Capitolo di spesa %1").arg(chapter.key()));
    // The id is carried into typed(). m_stored is cleared so that stored() stays empty until this
    // run is saved.
    m_id = chapter.id;
    m_stored = Budget::Chapter();
    m_chapter->setText(chapter.chapter);
    m_article->setText(chapter.article);
    m_description->setText(chapter.description);
    m_mission->setText(chapter.mission);
    m_programme->setText(chapter.programme);
    m_title->setText(chapter.title);
    m_macroAggregate->setText(chapter.macroAggregate);
    m_accountCode->setText(chapter.accountCode);
    return run();
}

Budget::Chapter TdlgCapitolo::typed() const
{
    Budget::Chapter c;
    c.id = m_id;
    // Every field is trimmed, so spaces around a code are neither checked nor stored.
    c.chapter = m_chapter->text().trimmed();
    c.article = m_article->text().trimmed();
    c.description = m_description->text().trimmed();
    c.mission = m_mission->text().trimmed();
    c.programme = m_programme->text().trimmed();
    c.title = m_title->text().trimmed();
    c.macroAggregate = m_macroAggregate->text().trimmed();
    c.accountCode = m_accountCode->text().trimmed();
    return c;
}

QStringList TdlgCapitolo::problems() const
{
    return OfficeRules::chapterProblems(typed());
}

void TdlgCapitolo::store()
{
    // m_stored changes only when the ledger returns. If the ledger throws its Refusal, the value
    // cleared by edit() stays.
    m_stored = Ledger(m_dm).storeChapter(typed());
}
