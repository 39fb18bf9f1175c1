#include "widgets/LayoutMemory.h"

#include "widgets/DataGrid.h"

#include <QEvent>
#include <QSettings>
#include <QSplitter>
#include <memory>

namespace {

std::unique_ptr<QSettings> &store()
{
    static std::unique_ptr<QSettings> settings;
    return settings;
}

QString gridGroup(const QString &key)
{
    return QStringLiteral("grids/") + key;
}

// Columns are kept by field, not by position: a later version that adds a column to a list
// still finds the widths the user gave the others.
void saveGrid(const DataGrid *grid, const QString &key)
{
    QSettings *settings = store().get();
    if (!settings)
        return;
    settings->beginGroup(gridGroup(key));
    settings->remove(QString());
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->isColumnSizedByUser(c))
            settings->setValue(QStringLiteral("width/") + grid->tableModel()->column(c).field,
                               grid->columnWidth(c));
    const int sorted = grid->sortColumn();
    if (sorted >= 0) {
        settings->setValue(QStringLiteral("sortField"), grid->tableModel()->column(sorted).field);
        settings->setValue(QStringLiteral("descending"), grid->sortOrder() == Qt::DescendingOrder);
    }
    settings->endGroup();
}

void restoreGrid(DataGrid *grid, const QString &key)
{
    QSettings *settings = store().get();
    settings->beginGroup(gridGroup(key));
    for (int c = 0; c < grid->columnCount(); ++c) {
        const int width
            = settings->value(QStringLiteral("width/") + grid->tableModel()->column(c).field)
                  .toInt();
        // A width no one could use is a damaged setting, not the user's choice. Narrow widths
        // (24 px) were also written by an earlier version while it laid out a list opened by a
        // double click, and must not keep those columns collapsed.
        if (width >= 32 && width <= 4000)
            grid->setColumnWidth(c, width);
    }
    const int sorted = grid->tableModel()->columnOfField(
        settings->value(QStringLiteral("sortField")).toString());
    if (sorted >= 0)
        grid->sortByColumn(sorted,
                           settings->value(QStringLiteral("descending")).toBool()
                               ? Qt::DescendingOrder
                               : Qt::AscendingOrder);
    settings->endGroup();
}

// Keeps a window's geometry: restored when it first shows, written whenever it is moved or
// resized, so a crash keeps the last arrangement too.
class WindowKeeper : public QObject
{
public:
    WindowKeeper(QWidget *window, const QString &key) : QObject(window), m_key(key)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        QSettings *settings = store().get();
        if (!settings)
            return false;
        const QString name = QStringLiteral("windows/") + m_key;
        if (event->type() == QEvent::Show && !m_restored) {
            m_restored = true;
            const QByteArray geometry = settings->value(name).toByteArray();
            if (!geometry.isEmpty())
                window->restoreGeometry(geometry);
        } else if (m_restored
                   && (event->type() == QEvent::Resize || event->type() == QEvent::Move
                       || event->type() == QEvent::WindowStateChange)) {
            settings->setValue(name, window->saveGeometry());
        }
        return false;
    }

private:
    QString m_key;
    bool m_restored = false;
};

} // namespace

namespace LayoutMemory {

void useUserSettings()
{
    store() = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                          QStringLiteral("Ordavo"), QStringLiteral("Ordavo"));
}

void useFile(const QString &path)
{
    store() = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

void stop()
{
    store().reset(); // QSettings writes what is pending as it goes
}

void keepGrid(DataGrid *grid)
{
    if (!store())
        return;
    const QString key = grid->objectName();
    restoreGrid(grid, key);
    QObject::connect(grid, &DataGrid::columnsArrangedByUser, grid,
                     [grid, key] { saveGrid(grid, key); });
}

void keepSplitter(QSplitter *splitter, const QString &key)
{
    QSettings *settings = store().get();
    if (!settings)
        return;
    const QString name = QStringLiteral("splitters/") + key;
    const QByteArray state = settings->value(name).toByteArray();
    if (!state.isEmpty())
        splitter->restoreState(state);
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [splitter, name] {
        if (QSettings *s = store().get())
            s->setValue(name, splitter->saveState());
    });
}

void keepWindow(QWidget *window, const QString &key)
{
    if (store())
        new WindowKeeper(window, key);
}

} // namespace LayoutMemory
