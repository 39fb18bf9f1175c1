#pragma once

#include "import/BudgetImport.h"
#include "widgets/LedgerAct.h"
#include "widgets/MessageBox.h"

#include <QDialog>
#include <functional>

class DataGrid;
class MemoryTable;

// What importing a file would do, line by line, before anything is stored: each line of the file
// with its row, what becomes of it (nuovo, modificato, invariato, scartato), its values and,
// for a refused line, why, for a changed one, what changes. "Importa" is offered only when
// something would be stored; Annulla stores nothing.
class TdlgAnteprimaImport : public QDialog
{
    Q_OBJECT
public:
    // What the records are called, one and many: "capitolo", "capitoli".
    struct Noun
    {
        QString one;
        QString many;
        QString count(int n) const
        {
            return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
        }
    };

    TdlgAnteprimaImport(const QString &title, const QString &path, const Noun &noun,
                        const QStringList &columns, const QList<BudgetImport::Line> &lines,
                        QWidget *parent = nullptr);

    // Asks for confirmation and accepts.
    void btnImportaClick();
    DataGrid *grid() const { return m_grid; }

private:
    Noun m_noun;
    int m_added = 0;
    int m_changed = 0;
    MemoryTable *m_rows;
    DataGrid *m_grid;
};

namespace BudgetImportFlow {

// Reads the file chosen, shows the plan `makePlan` makes of it and, once the user confirms,
// hands the additions and the changes to the ledger through `store` (all or none) and tells
// what was stored. A file that cannot be read is told as the reader words it. True when
// something was stored.
template<typename Record>
bool run(QWidget *parent, const QString &title, const TdlgAnteprimaImport::Noun &noun,
         const QString &path,
         const std::function<BudgetImport::Plan<Record>(const SheetFile::Sheet &)> &makePlan,
         const std::function<void(const QList<Record> &, const QList<Record> &)> &store)
{
    BudgetImport::Plan<Record> plan;
    try {
        plan = makePlan(SheetFile::read(path));
    } catch (const SheetFile::SheetError &error) {
        MessageBox::error(parent, title, error.message());
        return false;
    }
    TdlgAnteprimaImport preview(title, path, noun, plan.columns, plan.lines, parent);
    if (preview.exec() != QDialog::Accepted)
        return false;
    if (!LedgerAct::run(parent, [&] { store(plan.added, plan.changed); }))
        return false;
    MessageBox::information(parent, title,
                            QStringLiteral("Importazione eseguita (nuovi: %1, modificati: %2).")
                                .arg(plan.added.size())
                                .arg(plan.changed.size()));
    return true;
}

} // namespace BudgetImportFlow
