/*
 * Edits one commitment: number, chapter, amount and description, with the year shown but not
 * editable. The chapter is picked from a combo box built in edit() from the chapters passed in.
 * That list is kept, so typed() can turn the picked index back into chapter and article. typed()
 * starts from the commitment as given, then problems() checks it through OfficeRules and store()
 * hands it to the ledger.
 */
#include "budget/TdlgImpegno.h"

#include "core/Money.h"
#include "data/Ledger.h"
#include "data/OfficeRules.h"
#include "data/TableDefs.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MoneyEdit.h"
#include "widgets/WholeNumberEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TdlgImpegno::TdlgImpegno(TDm &dm, QWidget *parent)
    : RecordDialog(QStringLiteral("Impegno"), "dlgImpegno", parent), m_dm(dm)
{
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("edAnno"));
    makeDisplayOnly(m_year);
    form()->addRow(QStringLiteral("Anno"), m_year);
    m_number = new WholeNumberEdit(this);
    m_number->setObjectName(QStringLiteral("edNumero"));
    form()->addRow(QStringLiteral("&Numero"), m_number);
    m_chapter = new QComboBox(this);
    m_chapter->setObjectName(QStringLiteral("cbCapitolo"));
    form()->addRow(QStringLiteral("&Capitolo"), m_chapter);
    m_amount = new MoneyEdit(this);
    m_amount->setObjectName(QStringLiteral("edImporto"));
    form()->addRow(QStringLiteral("&Importo"), m_amount);
    m_description = addText(QStringLiteral("&Descrizione"), "edDescrizione", TableDefs::impegni(),
                            "DESCRIZIONE");
    m_used = new QLineEdit(this);
    m_used->setObjectName(QStringLiteral("edUtilizzato"));
    makeDisplayOnly(m_used);
    form()->addRow(QStringLiteral("Già utilizzato dai buoni"), m_used);
    for (QWidget *narrow : {static_cast<QWidget *>(m_year), static_cast<QWidget *>(m_number),
                            static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_used)})
        narrow->setMaximumWidth(160);
    finishLayout();
}

int TdlgImpegno::edit(const Budget::Commitment &commitment, const QList<Budget::Chapter> &chapters,
                      double used)
{
    setWindowTitle(
        commitment.id == 0
            ? QStringLiteral("Nuovo impegno")
            : QStringLiteral("Impegno %1/%2").arg(commitment.number).arg(commitment.year));
    m_commitment = commitment;
    m_stored = Budget::Commitment();
    m_chapters = chapters;
    m_year->setText(QString::number(commitment.year));
    // A new commitment has number 0, which is shown as an empty field rather than 0.
    if (commitment.number > 0)
        m_number->setValue(commitment.number);
    else
        m_number->clear();
    m_chapter->clear();
    // Index 0 is the empty entry, so chapter i of `chapters` sits at index i+1. When no chapter
    // matches the commitment's chapter and article, the empty entry stays current.
    m_chapter->addItem(QString()); // none chosen yet
    for (const Budget::Chapter &c : chapters) {
        m_chapter->addItem(QStringLiteral("%1 — %2").arg(c.key(), c.description));
        if (c.chapter == commitment.chapter && c.article == commitment.article)
            m_chapter->setCurrentIndex(m_chapter->count() - 1);
    }
    m_amount->setValue(commitment.amount);
    m_description->setText(commitment.description);
    m_used->setText(formatMoney(used));
    // The amount already used is shown only for a stored commitment. Both the field and its label
    // are hidden for a new one.
    const bool changing = commitment.id != 0;
    m_used->setVisible(changing);
    form()->labelForField(m_used)->setVisible(changing);
    return run();
}

Budget::Commitment TdlgImpegno::typed() const
{
    // Starting from the commitment as given keeps its id and year, which the form cannot change.
    Budget::Commitment c = m_commitment;
    c.number = m_number->value();
    // This undoes the offset: index 0 gives -1, meaning no chapter and empty codes, and index 2
    // gives m_chapters.at(1).
    const int chosen = m_chapter->currentIndex() - 1;
    c.chapter = chosen >= 0 ? m_chapters.at(chosen).chapter : QString();
    c.article = chosen >= 0 ? m_chapters.at(chosen).article : QString();
    c.amount = m_amount->value();
    c.description = m_description->text().trimmed();
    return c;
}

QStringList TdlgImpegno::problems() const
{
    return OfficeRules::commitmentProblems(typed());
}

void TdlgImpegno::store()
{
    m_stored = Ledger(m_dm).storeCommitment(typed());
}
