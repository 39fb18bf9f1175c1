#pragma once

#include "data/RecordBuffer.h"

#include <functional>

// A buffer of records edited in place in a grid, each stored on its own when the user leaves it
// (as a table edited in place always stored it): the record goes to `store`, an act of the
// ledger, and the buffer then holds what was stored. When the act refuses or fails, its error
// goes to whoever posted the record and the record stays in edit, as a failed store of a table
// left it.
class StoringRecordBuffer : public RecordBuffer
{
    Q_OBJECT
public:
    using Store = std::function<RowRecord(const RowRecord &edited)>;

    StoringRecordBuffer(const TableDef &def, Store store, QObject *parent = nullptr);

protected:
    void storeRow(Row &row, bool inserting) override;

private:
    Store m_store;
};
