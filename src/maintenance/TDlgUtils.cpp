/*
 * Lets the user choose table files under a data folder and have them rebuilt one at a time.
 * ExecuteRepair stores the folder, fills SrcList with every "*.DAT" that FindFilesRecursive finds,
 * shown relative to that folder, and runs the dialog modally. The four move buttons shift entries
 * between SrcList, which is kept in case-insensitive order, and DstList, which keeps the order
 * entries arrive in. btnRepairClick walks DstList, turns each entry back into a path under
 * m_dataDir and passes it to m_repair, writing one result line per table to the log.
 */
#include "maintenance/TDlgUtils.h"

#include "data/TableDefs.h"
#include "data/TableFileLock.h"
#include "data/TableRepair.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Auto-default is off, so giving a move button focus does not make it the button that Enter
// presses.
QPushButton *moveButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setFixedWidth(44);
    button->setAutoDefault(false);
    return button;
}

// Extended selection lets Shift and Ctrl pick several tables, which a single-entry move then
// carries together.
QListWidget *tableList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}
} // namespace

// m_repair starts as the static repairDataFile; setRepairFunction may replace it before
// btnRepairClick runs.
TDlgUtils::TDlgUtils(QWidget *parent) : QDialog(parent), m_repair(&TDlgUtils::repairDataFile)
{
    setObjectName(QStringLiteral("DlgUtils"));
    setWindowTitle(QStringLiteral("Riparazione tabelle ..."));

    SrcList = tableList(this, "SrcList");
    DstList = tableList(this, "DstList");
    IncludeBtn = moveButton(
        this, "IncludeBtn", QStringLiteral(">"),
        QStringLiteral("Invia la Tabella selezionata nella Lista\ndelle tabelle da RIPARARE"));
    IncAllBtn = moveButton(
        this, "IncAllBtn", QStringLiteral(">>"),
        QStringLiteral(
            "Invia tutte le Tabelle disponibile\nnella lista delle Tabelle da riparare"));
    ExcludeBtn = moveButton(
        this, "ExcludeBtn", QStringLiteral("<"),
        QStringLiteral("Rimuove la Tabella selezionata dalla\nLista delle Tabelle da RIPARARE."));
    ExAllBtn = moveButton(this, "ExAllBtn", QStringLiteral("<<"),
                          QStringLiteral("Svuota la Lista delle Tabelle da riparare"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressGauge = new QProgressBar(this);
    ProgressGauge->setObjectName(QStringLiteral("ProgressGauge"));
    ProgressGauge->setRange(0, 100);
    ProgressGauge->setValue(0);
    // The gauge stays hidden until btnRepairClick shows it for each table.
    ProgressGauge->hide();
    Logs = new QPlainTextEdit(this);
    Logs->setObjectName(QStringLiteral("Logs"));
    Logs->setReadOnly(true);
    Logs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnRepair = new QPushButton(QStringLiteral("&Ripara"), this);
    btnRepair->setObjectName(QStringLiteral("btnRepair"));
    CancelBtn = new QPushButton(QStringLiteral("&Chiudi"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        moves->addWidget(b);
    moves->addStretch();
    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Tabelle disponibile:"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Tabelle da riparare:"), this), 0, 2);
    lists->addWidget(SrcList, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(DstList, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnRepair);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 2);
    layout->addWidget(Label1);
    layout->addWidget(ProgressGauge);
    layout->addWidget(Logs, 1);
    layout->addLayout(buttons);
    resize(620, 520);

    connect(IncludeBtn, &QPushButton::clicked, this, &TDlgUtils::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TDlgUtils::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TDlgUtils::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TDlgUtils::ExcAllBtnClick);
    connect(btnRepair, &QPushButton::clicked, this, &TDlgUtils::btnRepairClick);
    // Chiudi rejects the dialog, which ends the exec started in ExecuteRepair.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TDlgUtils::FindFilesRecursive(const QString &folder, const QString &mask)
{
    QStringList found;
    QDir dir(folder);
    // Masks match whatever the letter case, so "buoni_items.dat" answers to "*.DAT".
    dir.setNameFilters({mask});
    // Hidden and system files are listed too, so a table file that carries such an attribute is
    // not missed.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    for (const QString &name : dir.entryList())
        found << dir.filePath(name);
    QDir subfolders(folder);
    subfolders.setFilter(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    subfolders.setSorting(QDir::Name | QDir::IgnoreCase);
    // Subfolders come after the folder's own files, each group sorted by name ignoring case, so
    // the result for a tree is ordered folder by folder.
    for (const QString &name : subfolders.entryList()) {
        // Folders with the hidden attribute are still walked, but names that begin with a dot are
        // skipped here.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // Pending events run before each subfolder, so the window keeps repainting during a long
        // walk through a deep tree.
        QCoreApplication::processEvents();
        found << FindFilesRecursive(subfolders.filePath(name), mask);
    }
    return found;
}

void TDlgUtils::fillSource()
{
    SrcList->clear();
    DstList->clear();
    // The base ends in a slash so that the relative part has no leading separator: for base
    // "/data/" the file "/data/sub/A.DAT" is listed as "sub/A.DAT", with native separators; a path
    // outside the base stays absolute.
    const QString base = QDir(m_dataDir).absolutePath() + QLatin1Char('/');
    for (const QString &path : FindFilesRecursive(m_dataDir, QStringLiteral("*.DAT"))) {
        QString relative = QDir(path).absolutePath();
        if (relative.startsWith(base))
            relative.remove(0, base.size());
        insertSorted(SrcList, QDir::toNativeSeparators(relative));
    }
}

void TDlgUtils::ExecuteRepair(const QString &folder)
{
    m_dataDir = folder;
    // fillSource empties both lists, so each call starts with every table available and none
    // chosen.
    fillSource();
    // The log restarts with one empty entry, which shows as a blank first line.
    m_log = QStringList {QString()};
    Logs->setPlainText(m_log.join(QLatin1Char('\n')));
    Label1->clear();
    // Repair stays off until a move puts something into DstList.
    btnRepair->setEnabled(false);
    updateMoveButtons();
    exec();
}

void TDlgUtils::insertSorted(QListWidget *list, const QString &text)
{
    // Stops after the last entry that sorts before or equal, so duplicates keep their arrival
    // order; inserting "B" into "a", "C" gives row 1, because case is ignored.
    int row = 0;
    while (row < list->count()
           && QString::compare(list->item(row)->text(), text, Qt::CaseInsensitive) <= 0)
        ++row;
    list->insertItem(row, text);
}

int TDlgUtils::firstSelectedRow(QListWidget *list)
{
    // Returns -1 when nothing is selected.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            return row;
    return -1;
}

void TDlgUtils::selectAfterMove(QListWidget *list, int row)
{
    list->clearSelection();
    if (list->count() == 0)
        return;
    // A -1 from firstSelectedRow becomes the first row.
    if (row < 0)
        row = 0;
    // The row is clamped into the shortened list: with five entries and rows 3 and 4 moved, first
    // is 3 and the selection lands on row 2, the new last entry.
    if (row >= list->count())
        row = list->count() - 1;
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
    list->setFocus();
}

void TDlgUtils::updateMoveButtons()
{
    // Each side's buttons follow only whether that side has entries, not whether anything in it is
    // selected.
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

void TDlgUtils::IncludeBtnClick()
{
    if (SrcList->count() == 0)
        return;
    btnRepair->setEnabled(true);
    // The first selected row is taken before anything moves, so afterwards the selection returns
    // near where the moved entries were.
    const int first = firstSelectedRow(SrcList);
    // From the last selected to the first: several moved at once arrive in the opposite order.
    for (int row = SrcList->count() - 1; row >= 0; --row)
        if (SrcList->item(row)->isSelected())
            DstList->addItem(SrcList->takeItem(row)->text());
    selectAfterMove(SrcList, first);
    updateMoveButtons();
}

void TDlgUtils::IncAllBtnClick()
{
    if (SrcList->count() == 0)
        return;
    btnRepair->setEnabled(true);
    // Texts are appended in SrcList's sorted order after whatever DstList already holds, then the
    // source is emptied in one go.
    for (int row = 0; row < SrcList->count(); ++row)
        DstList->addItem(SrcList->item(row)->text());
    SrcList->clear();
    updateMoveButtons();
}

void TDlgUtils::ExcludeBtnClick()
{
    if (DstList->count() == 0)
        return;
    const int first = firstSelectedRow(DstList);
    for (int row = DstList->count() - 1; row >= 0; --row)
        if (DstList->item(row)->isSelected()) {
            QListWidgetItem *item = DstList->takeItem(row);
            // Entries that come back go through insertSorted, so SrcList stays in order whatever
            // order DstList had.
            insertSorted(SrcList, item->text());
            delete item;
        }
    selectAfterMove(DstList, first);
    // Repair stays possible only while entries remain to be repaired.
    btnRepair->setEnabled(DstList->count() > 0);
    updateMoveButtons();
}

void TDlgUtils::ExcAllBtnClick()
{
    if (DstList->count() == 0)
        return;
    for (int row = 0; row < DstList->count(); ++row)
        insertSorted(SrcList, DstList->item(row)->text());
    DstList->clear();
    btnRepair->setEnabled(false);
    updateMoveButtons();
}

void TDlgUtils::appendLog(const QString &line)
{
    // The whole log is rebuilt from m_log for each new line and the view is scrolled to its end,
    // so the newest result stays in sight.
    m_log << line;
    Logs->setPlainText(m_log.join(QLatin1Char('\n')));
    Logs->moveCursor(QTextCursor::End);
}

bool TDlgUtils::repairDataFile(const QString &path, const std::function<void(int)> &progress)
{
    // Only the program's own tables can be rebuilt: their fields are known.
    const QString fileName = QFileInfo(path).fileName();
    const TableDef *def = nullptr;
    // Matched by file name alone, ignoring folder and case; if several definitions match, the last
    // one found is used.
    for (const TableDef *candidate : TableDefs::all())
        if (candidate->fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            def = candidate;
    // Returns false without trying when the name has no definition, when the path is not a regular
    // file, or when tableFileInUse reports the file.
    if (!def || !QFileInfo(path).isFile() || tableFileInUse(path))
        return false;
    // Only the ok flag of repairTableFile's report is passed on.
    return repairTableFile(path, *def, progress).ok;
}

void TDlgUtils::RepairProgress(const QString &tableFile, int percent)
{
    Label1->setText(QStringLiteral(" Riparazione Tabella ") + tableFile + QStringLiteral("..."));
    ProgressGauge->setValue(percent);
    // The repair runs on the GUI thread; processing events here lets the label and the bar repaint
    // between its steps.
    QCoreApplication::processEvents();
}

void TDlgUtils::btnRepairClick()
{
    // Entries stay in DstList after the repair, so a second click repairs them again.
    for (int row = 0; row < DstList->count(); ++row) {
        const QString entry = DstList->item(row)->text();
        Label1->setText(entry);
        // The wait cursor is set and restored once per table, so the override stack stays balanced
        // across the loop.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ProgressGauge->setValue(0);
        ProgressGauge->show();
        QCoreApplication::processEvents();
        // The entry gets forward slashes back and is joined to the data folder: "sub\A.DAT" under
        // "/data" gives "/data/sub/A.DAT"; an absolute entry is used as it stands.
        const QString path = QDir(m_dataDir).filePath(QDir::fromNativeSeparators(entry));
        // The callback captures entry, so each progress report names the table being rebuilt.
        const bool ok = m_repair(path, [&](int percent) { RepairProgress(entry, percent); });
        appendLog(QStringLiteral("Tabella ") + entry
                  + (ok ? QStringLiteral(": Riparata.")
                        : QStringLiteral(": Errore durante la riparazione.")));
        ProgressGauge->hide();
        ProgressGauge->setValue(0);
        QGuiApplication::restoreOverrideCursor();
    }
}
