/*
 * Edits one expense kind: a description and two optional ceilings, one for spending with a
 * document and one for spending without. A ceiling of zero in the form means none. ceilingOf maps
 * zero to an empty optional when the form is read back, and edit() shows an empty optional as
 * zero. store() hands the kind to the ledger and keeps what it returns.
 */
#include "budget/TdlgTipoSpesa.h"

#include "data/Ledger.h"
#include "data/TableDefs.h"
#include "widgets/MoneyEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Zero is no ceiling: a regulation never sets a ceiling of nothing.
std::optional<double> ceilingOf(const MoneyEdit *edit)
{
    // 0, or a negative amount, gives no ceiling, while 250 gives 250.
    return edit->value() > 0.0 ? std::optional<double>(edit->value()) : std::nullopt;
}
} // namespace

TdlgTipoSpesa::TdlgTipoSpesa(TDm &dm, QWidget *parent)
    : RecordDialog(QStringLiteral("Tipo di spesa"), "dlgTipoSpesa", parent), m_dm(dm)
{
    m_description = addText(QStringLiteral("&Descrizione"), "edDescrizione", TableDefs::tipiSpesa(),
                            "DESCRIZIONE");
    m_ceiling = new MoneyEdit(this);
    m_ceiling->setObjectName(QStringLiteral("edMassimale"));
    form()->addRow(QStringLiteral("Massimale con &documento"), m_ceiling);
    m_undocumentedCeiling = new MoneyEdit(this);
    m_undocumentedCeiling->setObjectName(QStringLiteral("edMassimaleNonDoc"));
    form()->addRow(QStringLiteral("Massimale &senza documento"), m_undocumentedCeiling);
    for (MoneyEdit *edit : {m_ceiling, m_undocumentedCeiling})
        edit->setMaximumWidth(160);
    auto *hint = new QLabel(QStringLiteral("Un massimale lasciato a zero vuol dire che il "
                                           "regolamento non ne fissa alcuno."),
                            this);
    hint->setWordWrap(true);
    form()->addRow(QString(), hint);
    finishLayout();
}

int TdlgTipoSpesa::edit(const Budget::ExpenseKind &kind)
{
    setWindowTitle(kind.id == 0 ? QStringLiteral("Nuovo tipo di spesa")
                                : QStringLiteral("Tipo di spesa"));
    m_id = kind.id;
    m_stored = Budget::ExpenseKind();
    m_description->setText(kind.description);
    // No ceiling is shown as 0, and ceilingOf turns that 0 back into none, so a field left
    // untouched is saved as it came.
    m_ceiling->setValue(kind.ceiling.value_or(0.0));
    m_undocumentedCeiling->setValue(kind.undocumentedCeiling.value_or(0.0));
    return run();
}

Budget::ExpenseKind TdlgTipoSpesa::typed() const
{
    Budget::ExpenseKind kind;
    kind.id = m_id;
    kind.description = m_description->text().trimmed();
    kind.ceiling = ceilingOf(m_ceiling);
    kind.undocumentedCeiling = ceilingOf(m_undocumentedCeiling);
    return kind;
}

QStringList TdlgTipoSpesa::problems() const
{
    // The description is the only requirement: both ceilings may be left at zero.
    if (m_description->text().trimmed().isEmpty())
        return {QStringLiteral("manca la descrizione del tipo di spesa")};
    return {};
}

void TdlgTipoSpesa::store()
{
    // m_stored keeps the value cleared by edit() if the ledger refuses.
    m_stored = Ledger(m_dm).storeExpenseKind(typed());
}
