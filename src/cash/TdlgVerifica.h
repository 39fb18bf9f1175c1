#pragma once

#include "data/MemoryTable.h"
#include "data/RegularityCheck.h"
#include "reports/RegularityDocument.h"

#include <QDialog>
#include <functional>

class DataGrid;
class QLabel;
class QPushButton;

// "VERIFICA DI REGOLARITÀ": what the check found, one finding a row (statement, voucher, date,
// supplier, amount, finding, detail), exported as every list is and shown as a document. Before
// a statement is registered, and before the year's judicial account is filed, it also asks
// whether to go on: Accepted means go on, and stopping is the default.
class TdlgVerifica : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Review, BeforeRegistration, BeforeFiling };
    // Opens the document of the findings shown, over the dialog.
    using ShowDocument = std::function<void(QWidget *parent)>;

    TdlgVerifica(const RegularityCheck::Result &result, const RegularityDocument::Period &period,
                 Mode mode, ShowDocument showDocument, QWidget *parent = nullptr);

    DataGrid *grid() const { return grdRilievi; }
    MemoryTable &rows() { return m_rows; }

private:
    MemoryTable m_rows;
    DataGrid *grdRilievi;
    QLabel *lblEsito;
    QPushButton *btnDocumento;
};
