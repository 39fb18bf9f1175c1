/*
 * Runs the regularity check of the current statement or of the open year, and shows its findings
 * in TdlgVerifica. check() reads the current rows of ttEsercizi and, for a statement, of
 * ttRendiconto, and gives nothing when a needed row is missing. review() opens the dialog with a
 * callback that builds the document only when the user asks for it. The show methods only display
 * the findings. allowsRegistration and acceptsFiling skip the dialog when nothing was found, and
 * otherwise return whether the user accepted it.
 */
#include "cash/RegularityReview.h"

#include "data/RegularityCheck.h"
#include "data/TDm.h"
#include "reports/RegularityDocument.h"
#include "reports/preview/ReportShow.h"

#include <QGuiApplication>

// The findings together with the year and, for a statement, its number, so the dialog and the
// document describe the same period.
struct RegularityReview::Checked
{
    RegularityCheck::Result result;
    RegularityDocument::Period period;
};

namespace {

// True only when the table is open and has a row whose fields can be read.
bool hasCurrent(Table &table)
{
    return table.isActive() && !table.isEmpty();
}

qint64 integer(Table &table, const char *field)
{
    return table.field(QString::fromLatin1(field)).asInteger();
}

// A busy cursor while the year's rows are read.
struct Busy
{
    Busy() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QGuiApplication::restoreOverrideCursor(); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

} // namespace

RegularityReview::RegularityReview(TDm &dm, ReportVariables &variables, QString applicationDir,
                                   std::function<EntityData()> entity)
    : m_dm(dm),
      m_variables(variables),
      m_applicationDir(std::move(applicationDir)),
      m_entity(std::move(entity))
{
}

std::optional<RegularityReview::Checked> RegularityReview::check(bool statement)
{
    if (!hasCurrent(m_dm.ttEsercizi) || (statement && !hasCurrent(m_dm.ttRendiconto)))
        return std::nullopt;
    const qint64 yearId = integer(m_dm.ttEsercizi, "ID_ESERCIZIO");
    Checked checked;
    checked.period.year = int(integer(m_dm.ttEsercizi, "ANNO"));
    // Made after the current rows are read, so the wait cursor covers the check. The destructor
    // restores the cursor however the function ends.
    const Busy busy;
    if (statement) {
        checked.period.statement = integer(m_dm.ttRendiconto, "N_Rendiconto");
        checked.result = RegularityCheck::checkStatement(
            m_dm, yearId, integer(m_dm.ttRendiconto, "ID_RENDICONTO"));
    } else {
        checked.result = RegularityCheck::checkYear(m_dm, yearId);
    }
    return checked;
}

int RegularityReview::review(const Checked &checked, TdlgVerifica::Mode mode, QWidget *parent)
{
    // The document is made when asked for, from the findings the list shows.
    const auto showDocument = [this, &checked](QWidget *over) {
        RegularityDocument document(m_variables, m_applicationDir);
        ReportShow::show(document.load(checked.result, checked.period, m_entity()), over);
    };
    TdlgVerifica dialog(checked.result, checked.period, mode, showDocument, parent);
    return dialog.exec();
}

void RegularityReview::showStatement(QWidget *parent)
{
    if (const std::optional<Checked> checked = check(true))
        review(*checked, TdlgVerifica::Mode::Review, parent);
}

void RegularityReview::showYear(QWidget *parent)
{
    if (const std::optional<Checked> checked = check(false))
        review(*checked, TdlgVerifica::Mode::Review, parent);
}

bool RegularityReview::allowsRegistration(QWidget *parent)
{
    const std::optional<Checked> checked = check(true);
    // Unlike acceptsFiling, a missing statement does not block registration: it returns true as an
    // empty check does.
    if (!checked || checked->result.findings.isEmpty())
        return true;
    return review(*checked, TdlgVerifica::Mode::BeforeRegistration, parent) == QDialog::Accepted;
}

bool RegularityReview::acceptsFiling(QWidget *parent)
{
    const std::optional<Checked> checked = check(false);
    // A missing year refuses filing, where a missing statement lets registration go ahead.
    if (!checked)
        return false;
    if (checked->result.findings.isEmpty())
        return true;
    return review(*checked, TdlgVerifica::Mode::BeforeFiling, parent) == QDialog::Accepted;
}
