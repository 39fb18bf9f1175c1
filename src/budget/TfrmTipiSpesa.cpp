/*
 * Keeps the register of kinds of expense and their two ceilings. records() shows each ceiling as a
 * cell left empty when the kind has none. Adding, changing and removing go through the owned
 * TdlgTipoSpesa or Ledger, and the register is read again afterwards. This register has no import
 * command.
 */
#include "budget/TfrmTipiSpesa.h"

#include "budget/TdlgTipoSpesa.h"
#include "data/Ledger.h"
#include "data/TDm.h"
#include "widgets/DataGrid.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"

namespace {
QVariant ceilingValue(const std::optional<double> &ceiling)
{
    return ceiling ? QVariant(*ceiling) : QVariant(); // an empty cell: none
}
} // namespace

TfrmTipiSpesa::TfrmTipiSpesa(TDm &dm, QWidget *parent)
    : RegisterWindow(dm, QStringLiteral("Tipi di spesa"), "frmTipiSpesa",
                     QStringLiteral("Tipi di spesa"), false, parent),
      m_editor(new TdlgTipoSpesa(dm, this))
{
    addField(QStringLiteral("ID"), FieldType::Integer);
    addField(QStringLiteral("DESCRIZIONE"), FieldType::String);
    addField(QStringLiteral("MASSIMALE"), FieldType::Float);
    addField(QStringLiteral("MASSIMALE_NON_DOC"), FieldType::Float);
    DataGrid *g = grid();
    g->addColumn(QStringLiteral("DESCRIZIONE"), QStringLiteral("Tipo di spesa"), ColumnFormat::Auto,
                 360);
    g->addBand(QStringLiteral("Massimale"));
    g->addColumn(QStringLiteral("MASSIMALE"), QStringLiteral("Con documento"), ColumnFormat::Money);
    g->addColumn(QStringLiteral("MASSIMALE_NON_DOC"), QStringLiteral("Senza documento"),
                 ColumnFormat::Money);
    start();
}

QVector<QVector<QVariant>> TfrmTipiSpesa::records()
{
    QVector<QVector<QVariant>> out;
    // Each row has four values, in the order of the four fields declared in the constructor.
    for (const Budget::ExpenseKind &k : Budget::expenseKinds(m_dm))
        out << QVector<QVariant> {k.id, k.description, ceilingValue(k.ceiling),
                                  ceilingValue(k.undocumentedCeiling)};
    return out;
}

std::optional<Budget::ExpenseKind> TfrmTipiSpesa::find(qint64 id)
{
    // Looks the kind up directly by id through Budget::expenseKind instead of scanning the whole
    // list.
    if (auto kind = Budget::expenseKind(m_dm, id))
        return kind;
    reload(); // gone meanwhile
    return std::nullopt;
}

void TfrmTipiSpesa::addRecord()
{
    if (m_editor->edit(Budget::ExpenseKind()) == QDialog::Accepted)
        reload(m_editor->stored().id);
}

void TfrmTipiSpesa::changeRecord(qint64 id)
{
    if (const auto kind = find(id); kind && m_editor->edit(*kind) == QDialog::Accepted)
        reload(m_editor->stored().id);
}

void TfrmTipiSpesa::removeRecord(qint64 id)
{
    const auto kind = find(id);
    // Stops when the kind is gone or the user does not answer Yes. The question quotes the kind's
    // description.
    if (!kind
        || MessageBox::question(
               this, windowTitle(),
               QStringLiteral("Eliminare il tipo di spesa «%1»?").arg(kind->description),
               QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // The register is read again only when LedgerAct::run reports that the removal succeeded.
    if (LedgerAct::run(this, [&] { Ledger(m_dm).removeExpenseKind(id); }))
        reload();
}
