/*
 * Builds the frame shared by every register and routes its commands to the subclass's overrides.
 * The constructor lays out the title, toolbar, grid and Esci. The subclass then adds its fields
 * with addField and calls start, which opens the in-memory table and fills it from records(). Each
 * command and each row activation runs inside CommandGuard::run. Modifica and Elimina act only
 * when a record is current, and take that record's ID from the table. reload refills the rows and
 * moves back to a record by ID.
 */
#include "budget/RegisterWindow.h"

#include "data/MemoryTable.h"
#include "widgets/Choosers.h"
#include "widgets/CommandGuard.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/LayoutMemory.h"
#include "widgets/WindowParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

RegisterWindow::RegisterWindow(TDm &dm, const QString &title, const char *objectName,
                               const QString &exportTitle, bool importable, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_rows(new MemoryTable(this))
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(title);
    auto *caption = WindowParts::titleLabel(title, this);
    caption->setObjectName(QStringLiteral("lblTitolo"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbRegistro"));
    bar->setIconSize(QSize(20, 20));
    // Makes one toolbar button with its icon, hint and shortcut. The handler is a member pointer,
    // called on this window inside CommandGuard::run.
    const auto add = [&](const char *name, const QString &text, const char *themeIcon,
                         QStyle::StandardPixmap icon, const QString &hint,
                         void (RegisterWindow::*handler)(), const QKeySequence &keys) {
        QToolButton *button
            = WindowParts::addToolButton(bar, name, text, WindowParts::themedIcon(themeIcon, icon),
                                         hint, Qt::ToolButtonTextBesideIcon);
        connect(button, &QToolButton::clicked, this,
                [this, handler] { CommandGuard::run(this, [&] { (this->*handler)(); }); });
        WindowParts::giveShortcut(button, keys);
    };
    // The same commands and keys as the supplier list's.
    add("btnNuovo", QStringLiteral("Nuovo"), "document-new", QStyle::SP_FileIcon,
        QStringLiteral("Nuova voce"), &RegisterWindow::btnNuovoClick, QKeySequence::New);
    add("btnModifica", QStringLiteral("Modifica"), "document-properties",
        QStyle::SP_FileDialogDetailedView, QStringLiteral("Modifica la voce selezionata"),
        &RegisterWindow::btnModificaClick, QKeySequence::Open);
    add("btnElimina", QStringLiteral("Elimina"), "edit-delete", QStyle::SP_TrashIcon,
        QStringLiteral("Elimina la voce selezionata"), &RegisterWindow::btnEliminaClick,
        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Only a register built with importable true gets the separator, Importa and Ctrl+I.
    if (importable) {
        bar->addSeparator();
        add("btnImporta", QStringLiteral("Importa..."), "document-import", QStyle::SP_ArrowDown,
            QStringLiteral("Importa un file CSV o Excel dell'ufficio ragioneria"),
            &RegisterWindow::btnImportaClick, QKeySequence(Qt::CTRL | Qt::Key_I));
    }

    m_grid = new DataGrid(m_rows, this);
    // The grid's name is the window's with its first three characters replaced by "grd":
    // "dlgCapitoli" gives "grdCapitoli".
    m_grid->setObjectName(QStringLiteral("grd") + QString::fromLatin1(objectName).mid(3));
    bar->addSeparator();
    GridExport::addToolButton(bar, m_grid, exportTitle);
    // Activating a row does what Modifica does, under the same guard.
    connect(m_grid, &DataGrid::rowActivated, this,
            [this] { CommandGuard::run(this, [this] { btnModificaClick(); }); });
    setFocusProxy(m_grid);

    auto *esci = new QPushButton(QStringLiteral("&Esci"), this);
    esci->setObjectName(QStringLiteral("btnEsci"));
    // Not auto-default, so Enter pressed in the list does not trigger Esci.
    esci->setAutoDefault(false);
    connect(esci, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addStretch(1);
    buttons->addWidget(esci);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    layout->addWidget(caption);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    resize(1000, 520);
    LayoutMemory::keepWindow(this, QString::fromLatin1(objectName));
}

void RegisterWindow::addField(const QString &name, FieldType type)
{
    m_rows->addField(name, type);
}

void RegisterWindow::start()
{
    // The table opens with the fields addField has added so far, and the grid's kept layout is
    // applied only after that.
    m_rows->open();
    LayoutMemory::keepGrid(m_grid);
    reload();
    // The arrows go to the list at once, and come back to it after every command.
    m_grid->setFocus();
}

void RegisterWindow::reload(qint64 id)
{
    // With no id given, the record current before the refill is kept: reload() after changing
    // record 42 reads the list again and locates 42. On an empty list the id is 0, and nothing is
    // located.
    if (id == 0)
        id = currentId();
    m_rows->setRecords(records());
    if (id != 0)
        m_rows->locate(QStringLiteral("ID"), id);
}

qint64 RegisterWindow::currentId() const
{
    // 0 stands for no record, because an empty table has no ID to read.
    return m_rows->isEmpty() ? 0 : m_rows->field(QStringLiteral("ID")).asInteger();
}

void RegisterWindow::btnNuovoClick()
{
    addRecord();
}

void RegisterWindow::btnModificaClick()
{
    // On an empty list the id is 0, so no editor opens.
    if (const qint64 id = currentId())
        changeRecord(id);
}

void RegisterWindow::btnEliminaClick()
{
    // For the same reason, removeRecord is never called with 0.
    if (const qint64 id = currentId())
        removeRecord(id);
}

void RegisterWindow::btnImportaClick()
{
    Choosers::FileRequest request;
    request.caption = QStringLiteral("Importa");
    request.filters = QStringLiteral("Tabelle (*.csv *.xlsx);;File CSV (*.csv);;"
                                     "Cartelle di lavoro Excel (*.xlsx);;Tutti i file (*)");
    const QString path = Choosers::chooseFile(this, request);
    // An empty path, as when no file is chosen, imports nothing.
    if (!path.isEmpty())
        importFile(path);
}
