/*
 * Shows the plan for an import before anything is stored, and asks for confirmation. The
 * constructor counts the lines by outcome and fills an in-memory table with one record per line:
 * its row, its outcome, one value per file column and its note. It then sizes the grid's columns
 * from those values. The added and changed counts decide whether Importa is enabled and how
 * btnImportaClick words its question. Accepting the dialog is the only way out that lets
 * BudgetImportFlow::run hand the plan to the ledger.
 */
#include "budget/TdlgAnteprimaImport.h"

#include "data/MemoryTable.h"
#include "widgets/DataGrid.h"
#include "widgets/DialogHelpers.h"
#include "widgets/GridExport.h"
#include "widgets/WindowParts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using BudgetImport::Outcome;

TdlgAnteprimaImport::TdlgAnteprimaImport(const QString &title, const QString &path,
                                         const Noun &noun, const QStringList &columns,
                                         const QList<BudgetImport::Line> &lines, QWidget *parent)
    : QDialog(parent), m_noun(noun), m_rows(new MemoryTable(this))
{
    setObjectName(QStringLiteral("dlgAnteprimaImport"));
    setWindowTitle(title);
    setModal(true);

    // The added and changed counts are kept as members, because Importa uses them. The unchanged
    // and refused counts are only shown in the summary.
    int unchanged = 0;
    int refused = 0;
    for (const BudgetImport::Line &line : lines) {
        m_added += line.outcome == Outcome::Added ? 1 : 0;
        m_changed += line.outcome == Outcome::Changed ? 1 : 0;
        unchanged += line.outcome == Outcome::Unchanged ? 1 : 0;
        refused += line.outcome == Outcome::Refused ? 1 : 0;
    }

    auto *caption = WindowParts::titleLabel(title, this);
    auto *file = new QLabel(QStringLiteral("File: %1").arg(QDir::toNativeSeparators(path)), this);
    file->setObjectName(QStringLiteral("lblFile"));
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With 10 lines of which 3 are added, 2 changed, 4 unchanged and 1 refused, the label reads
    // "Righe lette: 10 — nuovi: 3, modificati: 2, invariati: 4, scartati: 1".
    auto *counts = new QLabel(QStringLiteral("Righe lette: %1 — nuovi: %2, modificati: %3, "
                                             "invariati: %4, scartati: %5")
                                  .arg(lines.size())
                                  .arg(m_added)
                                  .arg(m_changed)
                                  .arg(unchanged)
                                  .arg(refused),
                              this);
    counts->setObjectName(QStringLiteral("lblConteggi"));
    QFont bold = counts->font();
    bold.setBold(true);
    counts->setFont(bold);
    auto *hint = new QLabel(this);
    hint->setObjectName(QStringLiteral("lblNota"));
    hint->setWordWrap(true);
    // When nothing would be added or changed, the note says there is nothing to import. Otherwise
    // it mentions refused lines if there are any. When neither applies, its text stays empty and
    // the label is hidden.
    if (m_added + m_changed == 0)
        hint->setText(QStringLiteral("Il file non aggiunge né modifica alcuna voce: non c'è "
                                     "niente da importare."));
    else if (refused > 0)
        hint->setText(QStringLiteral("Le righe scartate non vengono importate: si possono "
                                     "correggere nel file e importarlo di nuovo."));
    hint->setVisible(!hint->text().isEmpty());

    // The fields are RIGA, ESITO, then V0 to Vn-1 for the file's n columns, then NOTE. Each record
    // below is built in that same order.
    m_rows->addField(QStringLiteral("RIGA"), FieldType::Integer);
    m_rows->addField(QStringLiteral("ESITO"), FieldType::String);
    for (qsizetype c = 0; c < columns.size(); ++c)
        m_rows->addField(QStringLiteral("V%1").arg(c), FieldType::String);
    m_rows->addField(QStringLiteral("NOTE"), FieldType::String);
    m_rows->open();
    QVector<QVector<QVariant>> records;
    for (const BudgetImport::Line &line : lines) {
        QVector<QVariant> values {line.row, BudgetImport::outcomeText(line.outcome)};
        for (qsizetype c = 0; c < columns.size(); ++c)
            values << line.values.value(c);
        values << line.note;
        records << values;
    }
    m_rows->setRecords(std::move(records));

    m_grid = new DataGrid(m_rows, this);
    m_grid->setObjectName(QStringLiteral("grdAnteprima"));
    m_grid->addBand(QStringLiteral("Riga del file"), true);
    m_grid->addColumn(QStringLiteral("RIGA"), QStringLiteral("Riga"));
    const int outcome = m_grid->addColumn(QStringLiteral("ESITO"), QStringLiteral("Esito"));
    // Never cut: "Scartato" and "Modificato" are what the user reads first.
    m_grid->setColumnWidth(outcome,
                           fontMetrics().horizontalAdvance(QStringLiteral("Modificato")) + 16);
    m_grid->addBand(QStringLiteral("Valori letti"));
    const QFontMetrics metrics = fontMetrics();
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const int column = m_grid->addColumn(QStringLiteral("V%1").arg(c), columns.at(c));
        // The description keeps room for its first words; the codes and amounts are never cut
        // (a cut code is a wrong code); the reasons take what is left.
        int width = metrics.averageCharWidth() * 24;
        // Other columns take the widest of the header and the values in the first 500 lines, plus
        // 16, capped at 24 average characters. At 7 pixels a character the cap is 168: a header of
        // 40 and a widest code of 60 give 76, while a column measuring 200 is held at 168.
        if (columns.at(c) != u"Descrizione") {
            width = metrics.horizontalAdvance(columns.at(c));
            for (qsizetype i = 0; i < lines.size() && i < 500; ++i)
                width = qMax(width, metrics.horizontalAdvance(lines.at(i).values.value(c)));
            width = qMin(width + 16, metrics.averageCharWidth() * 24);
        }
        m_grid->setColumnWidth(column, width);
    }
    m_grid->addBand(QStringLiteral("Esito"));
    m_grid->addColumn(QStringLiteral("NOTE"), QStringLiteral("Motivo dello scarto o modifiche"),
                      ColumnFormat::Auto, 320);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&Importa"), "btnImporta",
                                                   QStringLiteral("&Annulla"), "btnAnnulla");
    // Enabled only when something would be stored. btnImportaClick checks the same counts again.
    buttons.ok->setEnabled(m_added + m_changed > 0);
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    // Importa does not close the dialog by itself: it asks first, and only a Yes accepts.
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgAnteprimaImport::btnImportaClick);
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(8, 0, 8, 0);
    foot->addWidget(GridExport::addPushButton(this, m_grid, title));
    foot->addStretch(1);
    foot->addWidget(buttons.box);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(caption);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(8, 4, 8, 4);
    texts->addWidget(file);
    texts->addWidget(counts);
    texts->addWidget(hint);
    layout->addLayout(texts);
    layout->addWidget(m_grid, 1);
    layout->addLayout(foot);
    WindowParts::resizeWithinScreen(this, QSize(1320, 640));
}

void TdlgAnteprimaImport::btnImportaClick()
{
    if (m_added + m_changed == 0)
        return;
    QString question;
    // With the noun capitolo/capitoli: 3 added only gives "Aggiungere 3 capitoli al registro?". 1
    // changed only gives "Modificare 1 capitolo del registro?". 2 added and 1 changed gives
    // "Aggiungere 2 capitoli al registro e modificarne 1?", where the second count is a bare
    // number.
    if (m_changed == 0)
        question = QStringLiteral("Aggiungere %1 al registro?").arg(m_noun.count(m_added));
    else if (m_added == 0)
        question = QStringLiteral("Modificare %1 del registro?").arg(m_noun.count(m_changed));
    else
        question = QStringLiteral("Aggiungere %1 al registro e modificarne %2?")
                       .arg(m_noun.count(m_added))
                       .arg(m_changed);
    const auto answer = MessageBox::question(this, windowTitle(), question, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        accept();
}
