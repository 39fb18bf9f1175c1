#pragma once

#include "data/FieldDef.h"
#include "data/repair/PageImage.h"
#include "data/repair/RecordFormat.h"
#include "data/repair/Reporting.h"
#include "data/repair/TableShape.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <functional>
#include <limits>
#include <map>
#include <sqlite3.h>
#include <utility>
#include <vector>

// Every row that can still be read from a damaged table file, gathered from three sources, best
// first:
//  - our own reading of the b-tree from the table's root page (the rows SQLite would return, but
//    cell by cell, so one bad cell or page costs only itself: Salvage.cpp);
//  - SQLite itself, reading rowid ranges and halving the ones that fail (EngineSalvage.cpp);
//  - leaf pages no tree reaches any more (under a destroyed interior page), accepted only for the
//    rowids the broken part of the tree covered and only when their records fit the table
//    (LoosePageSalvage.cpp).
// Along with the rows it finds what the rebuilt file needs besides them: the table's shape, its
// other indexes, the floor of its key sequence, and how many rows the file should have held.

namespace Repair {

constexpr qint64 kMinKey = std::numeric_limits<qint64>::min();
constexpr qint64 kMaxKey = std::numeric_limits<qint64>::max();

struct KeyRange
{
    qint64 lo; // both ends included
    qint64 hi;
};

struct Row
{
    enum Source : quint8 { Tree, Engine, Loose };
    QByteArray record;
    Source source;
};

class Salvage
{
public:
    Salvage(FileImage &image, const TableDef &def, Progress &progress)
        : m_image(image), m_def(def), m_progress(progress)
    {
        // Every overflow page belongs to one payload: a chain read over and over is garbage
        // pointing into the same pages, and the budget keeps it from costing more than a few
        // readings of the file.
        m_overflowBudget = 8 * qint64(image.pageCount) + 64;
    }
    ~Salvage()
    {
        if (m_engine)
            sqlite3_close(m_engine);
    }

    void run();

    TableShape shape;
    std::map<qint64, Row> rows;
    qint64 sequenceFloor = 0; // the next key given must be above this
    qint64 expected = -1;
    QList<SchemaEntry> otherIndexes; // the file's own indexes of the table beyond the definition's

private:
    struct TableWalk
    {
        std::function<void(qint64 rowid, const QByteArray &record, bool inRange)> row;
        QList<KeyRange> missing;
        QSet<qint64> rejected;
        qint64 maxKey = kMinKey;
        bool damaged = false;
    };
    struct IndexWalk
    {
        std::vector<qint64> rowids;
        bool damaged = false;
    };
    enum CellResult { CellOk, CellBadPayload, CellBad };

    CellResult readTableCell(const BTreePage &page, int i, qint64 *rowid, QByteArray *record,
                             RecordFields *fields);
    void walkTable(quint32 no, qint64 lo, qint64 hi, int depth, TableWalk &walk);
    void walkIndex(quint32 no, int depth, IndexWalk &walk);
    void readSchema();
    void readTree();
    void readOtherTrees();
    void scanLoosePages();
    void readThroughEngine();
    void openEngine();
    bool inMissingRange(qint64 rowid) const;
    void offerLoose(qint64 rowid, const QByteArray &record);
    QString text(const QByteArray &record, const RecordField &f) const;

    FileImage &m_image;
    const TableDef &m_def;
    Progress &m_progress;
    sqlite3 *m_engine = nullptr;
    qint64 m_overflowBudget = 0;

    QList<SchemaEntry> m_schema;
    const SchemaEntry *m_entry = nullptr; // our table in the schema
    QSet<quint32> m_used; // pages of some tree, or of an overflow chain
    QSet<quint32> m_free;
    bool m_rootKnown = false;
    bool m_treeDamaged = true;
    QList<KeyRange> m_missing;
    QSet<qint64> m_rejected;
    qint64 m_maxKey = kMinKey;
    bool m_sequenceKnown = false;
    qint64 m_sequence = 0;
    std::vector<qint64> m_indexRowids;
    std::vector<std::pair<qint64, QByteArray>> m_outOfRange;
    bool m_indexComplete = false;
    bool m_indexRead = false;
};

} // namespace Repair
