/*
 * Keeps the register of one year's commitments. Each row shows the amount, what
 * Budget::commitmentUsed reports as taken from it, and the difference left over. The constructor's
 * year bounds every read of the register and becomes the year of new commitments. Editing goes
 * through the owned TdlgImpegno, which also receives the chapters and the amount already used.
 * Removal and import go through Ledger, and the register is read again after each command that
 * stored something.
 */
#include "budget/TfrmImpegni.h"

#include "budget/TdlgAnteprimaImport.h"
#include "budget/TdlgImpegno.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/DataGrid.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"

TfrmImpegni::TfrmImpegni(TDm &dm, int year, QWidget *parent)
    : RegisterWindow(dm, QStringLiteral("Impegni dell'esercizio %1").arg(year), "frmImpegni",
                     QStringLiteral("Impegni %1").arg(year), true, parent),
      m_year(year),
      m_editor(new TdlgImpegno(dm, this))
{
    // There are seven fields, matching the seven values each row of records() carries in the same
    // order.
    addField(QStringLiteral("ID"), FieldType::Integer);
    addField(QStringLiteral("NUMERO"), FieldType::Integer);
    addField(QStringLiteral("CAPITOLO"), FieldType::String);
    addField(QStringLiteral("DESCRIZIONE"), FieldType::String);
    addField(QStringLiteral("IMPORTO"), FieldType::Float);
    addField(QStringLiteral("UTILIZZATO"), FieldType::Float);
    addField(QStringLiteral("DISPONIBILE"), FieldType::Float);
    DataGrid *g = grid();
    g->addBand(QStringLiteral("Impegno"), true);
    g->addColumn(QStringLiteral("NUMERO"), QStringLiteral("Numero"));
    g->addColumn(QStringLiteral("CAPITOLO"), QStringLiteral("Capitolo"));
    g->addColumn(QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione"), ColumnFormat::Auto,
                 300);
    g->addBand(QStringLiteral("Importi"));
    g->addColumn(QStringLiteral("IMPORTO"), QStringLiteral("Importo"), ColumnFormat::Money);
    g->addColumn(QStringLiteral("UTILIZZATO"), QStringLiteral("Utilizzato"), ColumnFormat::Money);
    g->addColumn(QStringLiteral("DISPONIBILE"), QStringLiteral("Disponibile"), ColumnFormat::Money);
    start();
}

QVector<QVector<QVariant>> TfrmImpegni::records()
{
    QVector<QVector<QVariant>> out;
    for (const Budget::Commitment &c : Budget::commitments(m_dm, m_year)) {
        // The amount used is looked up by the commitment's own year and number, one query per
        // commitment. For example, an amount of 1000.00 with 250.40 used leaves 749.60 in
        // DISPONIBILE.
        const double used = Budget::commitmentUsed(m_dm, c.year, c.number);
        out << QVector<QVariant> {c.id,     c.number, c.chapterKey(), c.description,
                                  c.amount, used,     c.amount - used};
    }
    return out;
}

std::optional<Budget::Commitment> TfrmImpegni::find(qint64 id)
{
    for (const Budget::Commitment &c : Budget::commitments(m_dm, m_year))
        if (c.id == id)
            return c;
    reload(); // gone meanwhile
    return std::nullopt;
}

void TfrmImpegni::addRecord()
{
    Budget::Commitment fresh;
    fresh.year = m_year;
    // The next number of the year is the likeliest.
    for (const Budget::Commitment &c : Budget::commitments(m_dm, m_year))
        fresh.number = qMax(fresh.number, c.number);
    // Proposes one past the highest number in the year: with 3, 7 and 5 recorded, the editor opens
    // on 8.
    ++fresh.number;
    // A new commitment has nothing used yet, hence 0.0.
    if (m_editor->edit(fresh, Budget::chapters(m_dm), 0.0) == QDialog::Accepted)
        reload(m_editor->stored().id);
}

void TfrmImpegni::changeRecord(qint64 id)
{
    const auto commitment = find(id);
    if (!commitment)
        return;
    // The amount already used goes to the editor with the commitment, read at the moment the
    // dialog opens.
    const double used = Budget::commitmentUsed(m_dm, commitment->year, commitment->number);
    if (m_editor->edit(*commitment, Budget::chapters(m_dm), used) == QDialog::Accepted)
        reload(m_editor->stored().id);
}

void TfrmImpegni::removeRecord(qint64 id)
{
    const auto commitment = find(id);
    // Stops unless the commitment still exists and the user answers Yes. The question names it as
    // number/year.
    if (!commitment
        || MessageBox::question(this, windowTitle(),
                                QStringLiteral("Eliminare l'impegno %1/%2?")
                                    .arg(commitment->number)
                                    .arg(commitment->year),
                                QMessageBox::No)
            != QMessageBox::Yes)
        return;
    if (LedgerAct::run(this, [&] { Ledger(m_dm).removeCommitment(id); }))
        reload();
}

void TfrmImpegni::importFile(const QString &path)
{
    const bool stored = BudgetImportFlow::run<Budget::Commitment>(
        this, QStringLiteral("Importa impegni"),
        {QStringLiteral("impegno"), QStringLiteral("impegni")}, path,
        [this](const SheetFile::Sheet &sheet) {
            // The planner gets Budget::commitments called with 0 as the year, unlike the
            // register's reads, which pass m_year. m_year and the chapters are passed separately.
            return BudgetImport::planCommitments(sheet, m_year, Budget::commitments(m_dm, 0),
                                                 Budget::chapters(m_dm));
        },
        [this](const QList<Budget::Commitment> &added, const QList<Budget::Commitment> &changed) {
            Ledger(m_dm).importCommitments(added, changed);
        });
    if (stored)
        reload();
}
