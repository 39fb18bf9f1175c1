/*
 * Turns what a DataGrid shows into an ExportTable and writes it to a file the user picks. tableOf
 * walks the view model's rows in the shown order, group after group when grouped, and gives each
 * column an export kind and each cell a typed value. exportList proposes a path, asks for the
 * file, settles the format, and only then builds the table and writes it under a busy cursor,
 * showing any failure in a message box. addToGrid puts the command in the grid's context menu as a
 * QAction, which the tool button and push button reuse. The folder of the last successful export
 * is kept for the rest of the run and proposed next time.
 */
#include "widgets/GridExport.h"

#include "core/Date.h"
#include "core/Error.h"
#include "export/ExportTable.h"
#include "export/TableExport.h"
#include "widgets/Choosers.h"
#include "widgets/DataGrid.h"
#include "widgets/GridViewModel.h"
#include "widgets/MessageBox.h"
#include "widgets/StatusMessage.h"
#include "widgets/TableModel.h"
#include "widgets/WindowParts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

namespace {

// The default caption of the file dialog and of the messages; commandText appends "..." to it.
const QString kCaption = QStringLiteral("Esporta in Excel");

// Sets the wait cursor for one scope. The destructor restores it even when writeFile or the list
// builder throws, because it runs during unwinding. Copying is deleted so each set is matched by
// exactly one restore.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// The column's format decides first: both money formats give Money, and a checkbox gives Text
// because cellValue writes it as "Sì" or "No". Only Auto falls through to the field type:
// integers, auto-increments and floats give Number, dates give Date, and strings give Text.
ExportTable::Kind kindOf(const TableModel &model, int column)
{
    switch (model.column(column).format) {
    case ColumnFormat::Money:
    case ColumnFormat::UnsignedMoney:
        return ExportTable::Kind::Money;
    case ColumnFormat::CheckBox:
        return ExportTable::Kind::Text;
    case ColumnFormat::Auto:
        break;
    }
    switch (model.fieldType(column)) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Float:
        return ExportTable::Kind::Number;
    case FieldType::Date:
        return ExportTable::Kind::Date;
    case FieldType::String:
        break;
    }
    return ExportTable::Kind::Text;
}

// The cell as the grid shows it, in the type the writers put in a spreadsheet's cell.
QVariant cellValue(const TableModel &model, int row, int column)
{
    // The raw value rather than the display text, so numbers and dates reach the writer as typed
    // values.
    const QVariant raw = model.data(model.index(row, column), TableModel::RawValueRole);
    const ColumnFormat format = model.column(column).format;
    // The checkbox test comes before the null test, so a null tick exports as "No" rather than as
    // an empty cell.
    if (format == ColumnFormat::CheckBox)
        return raw.toString() == QLatin1String("1") ? QStringLiteral("Sì") : QStringLiteral("No");
    if (!raw.isValid() || raw.isNull())
        return QVariant();
    if (format == ColumnFormat::Money)
        return raw.toDouble();
    // An unsigned amount loses its sign: -12.5 is written as 12.5.
    if (format == ColumnFormat::UnsignedMoney)
        return qAbs(raw.toDouble());
    switch (model.fieldType(column)) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return raw.toLongLong();
    case FieldType::Float:
        return raw.toDouble();
    case FieldType::Date: {
        // A date that Date::fromIso cannot set becomes an empty cell rather than text.
        const Date date = Date::fromIso(raw.toString());
        return date.isSet() ? QVariant(date.toQDate()) : QVariant();
    }
    case FieldType::String:
        break;
    }
    return raw.toString();
}

// The records in the order the grid shows them, group after group when it groups them.
QVector<int> shownRows(const GridViewModel &view)
{
    QVector<int> rows;
    // Appends the source row of each child of parent. Indices that sourceRow maps to -1 are
    // skipped.
    const auto addChildren = [&](const QModelIndex &parent) {
        const int count = view.rowCount(parent);
        for (int r = 0; r < count; ++r) {
            const int source = view.sourceRow(view.index(r, 0, parent));
            if (source >= 0)
                rows.append(source);
        }
    };
    // Ungrouped, the top-level rows are the records themselves.
    if (!view.isGrouped()) {
        addChildren(QModelIndex());
        return rows;
    }
    // Grouped, the top-level rows are group rows, whose sourceRow is -1, so only their children
    // are collected. Group headings never become rows of the file.
    for (int g = 0; g < view.groupCount(); ++g)
        addChildren(view.groupIndex(g));
    return rows;
}

// A name the file systems of the office all take.
QString fileNameOf(const QString &title)
{
    // Each run of unsafe characters becomes one space, and simplified() then merges spaces. For
    // example "A/B: C" becomes "A B  C" and then "A B C".
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\n\\r\\t]+"));
    QString name = title;
    name.replace(unsafe, QStringLiteral(" "));
    name = name.simplified();
    // A title made only of unsafe characters or spaces falls back to "Elenco".
    return name.isEmpty() ? QStringLiteral("Elenco") : name;
}

// The folder of the last export of this run, the user's documents before it.
QString &lastFolder()
{
    // A function-local static that lasts for the process. It stays empty until the first
    // successful export.
    static QString folder;
    return folder;
}

QString proposedPath(const QString &title)
{
    QString folder = lastFolder();
    // A folder removed since the last export falls back to the user's documents.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposal always ends in .xlsx, matching the workbook filter that exportList preselects.
    return QDir(folder).filePath(fileNameOf(title) + QStringLiteral(".xlsx"));
}

} // namespace

namespace GridExport {

QString commandText()
{
    return kCaption + QStringLiteral("...");
}

// The grid's column count sets both the header and the width of every row, so each row holds
// exactly that many values.
ExportTable tableOf(const DataGrid &grid, const QString &title)
{
    const TableModel &model = *grid.tableModel();
    ExportTable table;
    table.title = title;
    const int columns = grid.columnCount();
    for (int c = 0; c < columns; ++c)
        table.columns.append({model.column(c).caption, kindOf(model, c)});
    // A band with no columns is dropped, because it would caption nothing.
    for (int b = 0; b < grid.bandCount(); ++b) {
        const GridBand &band = grid.band(b);
        if (band.columnCount > 0)
            table.bands.append({band.caption, band.firstColumn, band.columnCount});
    }
    table.frozenColumns = grid.fixedColumnCount();

    // Source rows in the shown order; each value is read from the TableModel at that source row.
    const QVector<int> rows = shownRows(*grid.viewModel());
    table.rows.reserve(rows.size());
    for (const int row : rows) {
        QVariantList values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(cellValue(model, row, c));
        table.rows.append(std::move(values));
    }
    return table;
}

bool exportList(const std::function<ExportTable()> &list, const QString &title, QWidget *parent,
                const QString &caption)
{
    const QString &shown = caption.isEmpty() ? kCaption : caption;
    Choosers::FileRequest request;
    request.kind = Choosers::FileRequest::Save;
    request.caption = shown;
    request.proposed = proposedPath(title);
    request.filters = TableExport::fileFilters();
    request.selectedFilter = TableExport::workbookFilter();
    QString filter;
    // An empty path means the dialog was cancelled. Nothing is written, and the list builder is
    // never called.
    QString path = Choosers::chooseFile(parent, request, &filter);
    if (path.isEmpty())
        return false;

    // The name says the format; a name without one takes the filter's, and since the dialog
    // asked about the name as typed, the question about a file it would replace is ours.
    TableExport::Format format = TableExport::Format::Xlsx;
    if (!TableExport::formatOfPath(path, &format)) {
        format = TableExport::formatOfFilter(filter);
        // The suffix is appended after a dot, so the file written is not the name the dialog
        // checked.
        path += QLatin1Char('.') + TableExport::suffix(format);
        // Declining the replace question returns false before any file is touched.
        if (QFileInfo::exists(path)
            && MessageBox::question(parent, shown,
                                    QStringLiteral("Il file \"%1\" esiste già.\nSostituirlo?")
                                        .arg(QDir::toNativeSeparators(path)))
                != QMessageBox::Yes)
            return false;
    }

    // list() runs inside the try, so an Error thrown while building the table is reported like a
    // failed write. The busy cursor also covers the building.
    try {
        BusyCursor busy;
        TableExport::writeFile(list(), path, format);
    } catch (const Error &error) {
        MessageBox::error(parent, shown, error.message());
        return false;
    } catch (const std::bad_alloc &) {
        MessageBox::error(parent, shown,
                          QStringLiteral("Memoria insufficiente per esportare l'elenco."));
        return false;
    }
    // The folder is remembered only after a successful write; a cancelled or failed export keeps
    // the previous one.
    lastFolder() = QFileInfo(path).absolutePath();
    StatusMessage::showSaved(parent, QStringLiteral("Elenco"), path);
    return true;
}

bool exportTable(const ExportTable &table, QWidget *parent)
{
    // Each call of the lambda returns a copy of table. The sheet and file are named from
    // table.title.
    return exportList([&] { return table; }, table.title, parent);
}

bool exportGrid(DataGrid *grid, const QString &title, QWidget *parent)
{
    // The lambda captures grid and title by reference. exportList calls it before returning, while
    // both are still in scope.
    return exportList([&] { return tableOf(*grid, title); }, title, parent);
}

QAction *addToGrid(DataGrid *grid, Title title)
{
    // The list's title is also what a screen reader calls the grid, when the window gave it no
    // other name.
    if (grid->view()->accessibleName().isEmpty() && !title.fixedText().isEmpty())
        grid->view()->setAccessibleName(title.fixedText());
    // Parented to the grid, so the action is deleted with it.
    auto *action
        = new QAction(WindowParts::themedIcon("x-office-spreadsheet", QStyle::SP_DialogSaveButton),
                      commandText(), grid);
    action->setObjectName(QStringLiteral("actEsporta"));
    // With the grid as context, the connection ends when the grid is destroyed. title is copied
    // into the lambda, so a function title is called again at each trigger. Dialogs are parented
    // to the grid's window.
    QObject::connect(action, &QAction::triggered, grid,
                     [grid, title] { exportGrid(grid, title(), grid->window()); });
    grid->addAction(action);
    // With this policy the grid's context menu lists its actions, this one included.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

QToolButton *addToolButton(QToolBar *bar, DataGrid *grid, Title title)
{
    // The action made here also puts the command in the context menu. WindowParts::followAction
    // ties the tool button to that action.
    QAction *action = addToGrid(grid, std::move(title));
    QToolButton *button = WindowParts::addToolButton(
        bar, "btnEsporta", commandText(), "x-office-spreadsheet", QStyle::SP_DialogSaveButton,
        QStringLiteral("Esporta l'elenco in un foglio di Excel o in un file CSV"));
    WindowParts::giveShortcut(button, QKeySequence(Qt::CTRL | Qt::Key_E));
    WindowParts::followAction(button, action);
    return button;
}

QPushButton *addPushButton(QWidget *parent, DataGrid *grid, Title title)
{
    QAction *action = addToGrid(grid, std::move(title));
    auto *button = new QPushButton(commandText(), parent);
    button->setObjectName(QStringLiteral("btnEsporta"));
    // The button does not become the dialog's default button, so Enter does not start an export.
    button->setAutoDefault(false);
    button->setToolTip(QStringLiteral("Esporta l'elenco in un foglio di Excel o in un file CSV"));
    // A click triggers the shared action, so the button, the tool bar and the context menu all
    // export through the same lambda.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace GridExport
