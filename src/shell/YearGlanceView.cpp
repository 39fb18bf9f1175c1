/*
 * Builds a summary card for one year: a row of five figures, each with a caption, a value and a
 * note; a bar chart of committed and paid amounts for twelve months; and a list of the suppliers
 * with the highest spending. The constructor builds every widget once, and setGlance can then
 * refill them any number of times. setGlance finds the notes through a property set on each value
 * label, and the supplier widgets by their grid positions. The chart's tool tips pass from the
 * series' hovered signal, through m_barTip, to the event filter on the chart's viewport.
 */
#include "shell/YearGlanceView.h"

#include "core/Money.h"
#include "data/YearGlance.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Index 0 to 11 is the bar position in both sets, the category on the axis and the index into the
// glance's months.
const char *const kMonths[12]
    = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu", "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
// The number of supplier rows built in advance. Suppliers beyond this many are not shown, and rows
// without a supplier are hidden.
constexpr int kSuppliers = 5;
// The work area's blue, so the summary reads as part of the same page.
const QColor kInk(29, 60, 110);
const QColor kCommitted(29, 60, 110);
const QColor kPaid(214, 160, 40); // the coin of the logo

// The text's colour through the palette, not a style sheet: a style sheet would reach the tool
// tips of the label too, and paint them as black boxes.
void setInk(QWidget *widget, const char *colour)
{
    // The palette is copied first, so only the text colour changes and every other role stays as
    // it was.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(colour)));
    widget->setPalette(palette);
}

// A supplier's name cut with an ellipsis where its column ends, rather than in mid-letter.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The label draws its text itself, so it can elide it to the width of contentsRect. It uses
    // the WindowText colour, so setInk still applies.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        p.drawText(r, int(alignment()),
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

// What a supplier's spending is beside the first one's: a thin bar under its name.
class ShareBar : public QWidget
{
public:
    explicit ShareBar(QWidget *parent) : QWidget(parent) { setFixedHeight(5); }
    void setShare(double share)
    {
        // The share is clamped to 0..1, so the filled part never runs past the track. A supplier
        // of 250 beside a first one of 1000 fills a quarter of the bar.
        m_share = qBound(0.0, share, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(226, 232, 242));
        // The pale track is drawn across the full width first, and the filled part is drawn over
        // it.
        p.drawRoundedRect(rect(), 2, 2);
        p.setBrush(kCommitted); // the amounts are what was committed, as in the chart
        p.drawRoundedRect(QRectF(0, 0, width() * m_share, height()), 2, 2);
    }

private:
    double m_share = 0.0;
};

QFont pixelFont(const QFont &base, int pixels, bool bold)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
} // namespace

// Stretches of 3 and 2 give the chart three fifths of the bottom row's extra width and the
// supplier list two fifths.
YearGlanceView::YearGlanceView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlSintesi"));
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblSintesi"));
    m_title->setFont(pixelFont(font(), 20, true));
    setInk(m_title, "#1d3c6e");

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(24);
    bottom->addWidget(createChart(), 3);
    bottom->addWidget(createSuppliers(), 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(createFigures());
    layout->addLayout(bottom, 1);
}

// Each figure takes one grid column with three rows: caption, value and note. The returned value
// label carries its note in the dynamic property "note", so callers keep a single pointer per
// figure.
QLabel *YearGlanceView::addFigure(QGridLayout *grid, int column, const char *name,
                                  const QString &caption)
{
    auto *title = new QLabel(caption, this);
    title->setFont(pixelFont(font(), 13, false));
    setInk(title, "#4a5d7e");
    auto *value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    value->setFont(pixelFont(font(), 24, true));
    setInk(value, "#1d3c6e");
    auto *note = new QLabel(this);
    note->setObjectName(QString::fromLatin1(name) + QStringLiteral("Nota"));
    note->setFont(pixelFont(font(), 11, false));
    setInk(note, "#4a5d7e");
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(title, 0, column);
    grid->addWidget(value, 1, column);
    grid->addWidget(note, 2, column);
    grid->setColumnStretch(column, 1);
    value->setProperty("note", QVariant::fromValue<QObject *>(note));
    return value;
}

QLabel *YearGlanceView::noteOf(QLabel *value) const
{
    // Returns null for a label that was not made by addFigure, because that label has no "note"
    // property.
    return qobject_cast<QLabel *>(value->property("note").value<QObject *>());
}

QWidget *YearGlanceView::createFigures()
{
    auto *figures = new QWidget(this);
    auto *grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(2);
    // The captions the statement window gives the same figures.
    m_anticipazione = addFigure(grid, 0, "vAnticipazione", QStringLiteral("Anticipazione"));
    m_impegni = addFigure(grid, 1, "vImpegni", QStringLiteral("Totale impegni"));
    m_pagamenti = addFigure(grid, 2, "vPagamenti", QStringLiteral("Pagamenti effettuati"));
    m_giacenti = addFigure(grid, 3, "vGiacenti", QStringLiteral("Somme giacenti in cassa"));
    m_disponibilita
        = addFigure(grid, 4, "vDisponibilita", QStringLiteral("Disponibilità di cassa"));
    grid->setRowMinimumHeight(2, 28); // two lines of note, so the row keeps its height
    return figures;
}

QWidget *YearGlanceView::createChart()
{
    m_committed = new QBarSet(QStringLiteral("Totale impegni"));
    m_paid = new QBarSet(QStringLiteral("Pagamenti effettuati"));
    m_committed->setColor(kCommitted);
    m_committed->setBorderColor(kCommitted);
    m_paid->setColor(kPaid);
    m_paid->setBorderColor(kPaid);
    // Every month starts at zero, so setGlance can replace each month by its index instead of
    // appending.
    for (int m = 0; m < 12; ++m) {
        m_committed->append(0.0);
        m_paid->append(0.0);
    }
    auto *series = new QBarSeries;
    series->append(m_committed);
    series->append(m_paid);
    // The amount of the bar under the mouse, shown when Qt asks for a tool tip: the chart's own
    // answer to that request, having no tool tips of its own, would hide one shown at once.
    connect(series, &QBarSeries::hovered, this, [this](bool entered, int month, QBarSet *set) {
        // The series gives the bar set and the category index, and that index selects the month's
        // name and amount. Leaving a bar clears the text, so the event filter stops answering tool
        // tip requests.
        m_barTip = entered ? QStringLiteral("%1, %2: %3")
                                 .arg(set->label(), QString::fromLatin1(kMonths[month]),
                                      formatMoney(set->at(month)))
                           : QString();
        if (!entered)
            QToolTip::hideText();
    });

    m_chart = new QChart;
    m_chart->addSeries(series);
    m_chart->setTitle(QStringLiteral("Impegni e pagamenti per mese"));
    m_chart->setTitleFont(pixelFont(font(), 13, true));
    m_chart->setTitleBrush(kInk);
    m_chart->setBackgroundVisible(false);
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    // The chart's own margins and its layout's margins are both zeroed, so the plot reaches the
    // edges of the view.
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The axis shows amounts with the separators of the user's locale, as formatMoney does.
    m_chart->setLocalizeNumbers(true);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->legend()->setFont(pixelFont(font(), 12, false));
    m_chart->legend()->setLabelColor(kInk);

    auto *months = new QBarCategoryAxis;
    for (const char *month : kMonths)
        months->append(QString::fromLatin1(month));
    months->setGridLineVisible(false);
    months->setLabelsFont(pixelFont(font(), 11, false));
    months->setLabelsColor(kInk);
    m_chart->addAxis(months, Qt::AlignBottom);
    series->attachAxis(months);
    m_amounts = new QValueAxis;
    // The amount axis shows whole numbers, without decimals.
    m_amounts->setLabelFormat(QStringLiteral("%.0f"));
    m_amounts->setLabelsFont(pixelFont(font(), 11, false));
    m_amounts->setLabelsColor(kInk);
    m_amounts->setGridLineColor(QColor(200, 213, 234));
    m_chart->addAxis(m_amounts, Qt::AlignLeft);
    series->attachAxis(m_amounts);

    m_chartView = new QChartView(m_chart, this);
    m_chartView->setObjectName(QStringLiteral("chtMesi"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    // Only the view itself: the tool tips of the bars must keep the desktop's look.
    m_chartView->setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; }"));
    m_chartView->setFrameShape(QFrame::NoFrame);
    m_chartView->setMinimumHeight(220);
    // A graphics view receives tool tip events on its viewport, so the filter is installed there
    // and not on the view.
    m_chartView->viewport()->installEventFilter(this);
    return m_chartView;
}

QWidget *YearGlanceView::createSuppliers()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Fornitori con la spesa maggiore"), box);
    title->setFont(pixelFont(font(), 13, true));
    setInk(title, "#1d3c6e");
    layout->addWidget(title);

    m_suppliers = new QGridLayout;
    m_suppliers->setHorizontalSpacing(10);
    m_suppliers->setVerticalSpacing(4);
    // Only the name column stretches, so the rank and amount columns keep their natural widths.
    m_suppliers->setColumnStretch(1, 1);
    for (int i = 0; i < kSuppliers; ++i) {
        auto *rank = new QLabel(QStringLiteral("%1.").arg(i + 1), box);
        QLabel *name = new ElidedLabel(box);
        name->setObjectName(QStringLiteral("lblFornitore%1").arg(i + 1));
        // The whole of a long name is in its tool tip.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        auto *amount = new QLabel(box);
        amount->setObjectName(QStringLiteral("vFornitore%1").arg(i + 1));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QLabel *l : {rank, name, amount}) {
            // Only the amount is bold.
            l->setFont(pixelFont(font(), 13, l == amount));
            setInk(l, "#1d3c6e");
        }
        // Supplier i takes grid row 2i for rank, name and amount, and row 2i + 1 for its share
        // bar, which spans the name and amount columns. setGlance looks the widgets up again at
        // these same positions.
        m_suppliers->addWidget(rank, 2 * i, 0);
        m_suppliers->addWidget(name, 2 * i, 1);
        m_suppliers->addWidget(amount, 2 * i, 2);
        m_suppliers->addWidget(new ShareBar(box), 2 * i + 1, 1, 1, 2);
    }
    layout->addLayout(m_suppliers);
    m_noSuppliers = new QLabel(QStringLiteral("Nessuna spesa con fornitori nell'esercizio."), box);
    m_noSuppliers->setObjectName(QStringLiteral("lblNessunFornitore"));
    m_noSuppliers->setFont(pixelFont(font(), 12, false));
    setInk(m_noSuppliers, "#4a5d7e");
    layout->addWidget(m_noSuppliers);
    layout->addStretch();
    return box;
}

void YearGlanceView::setGlance(const YearGlance &g)
{
    m_title->setText(QStringLiteral("L'esercizio %1 in sintesi").arg(g.anno));

    m_anticipazione->setText(formatMoney(g.anticipazione));
    m_impegni->setText(formatMoney(g.impegnato));
    m_pagamenti->setText(formatMoney(g.pagato));
    // The note appears only when there are payments settled after approval. Otherwise it is
    // cleared, so a note from an earlier year does not stay.
    noteOf(m_pagamenti)
        ->setText(g.pagatoDopoApprovazione != 0.0
                      ? QStringLiteral("più %1 regolarizzati dopo l'approvazione")
                            .arg(formatMoney(g.pagatoDopoApprovazione))
                      : QString());
    m_giacenti->setText(formatMoney(g.giacenza));
    // Where the figure comes from, so that it can be found again in the statement window.
    QString cashNote;
    // A closed year always shows the repayment note. Otherwise, cashStatement 3 with openStatement
    // 4 gives "al Rendiconto N. 3, registrato", both equal to 4 give "al Rendiconto N. 4", and a
    // cashStatement of 0 leaves the note empty.
    if (g.closed)
        cashNote = QStringLiteral("Anticipazione restituita");
    else if (g.cashStatement != 0 && g.cashStatement != g.openStatement)
        cashNote = QStringLiteral("al Rendiconto N. %1, registrato").arg(g.cashStatement);
    else if (g.cashStatement != 0)
        cashNote = QStringLiteral("al Rendiconto N. %1").arg(g.cashStatement);
    noteOf(m_giacenti)->setText(cashNote);
    // An available cash amount is shown only while a statement is open; without one, the value is
    // a dash.
    if (g.openStatement != 0) {
        m_disponibilita->setText(formatMoney(g.disponibile));
        noteOf(m_disponibilita)
            ->setText(QStringLiteral("Rendiconto aperto: N. %1").arg(g.openStatement));
    } else {
        m_disponibilita->setText(QStringLiteral("—"));
        noteOf(m_disponibilita)->setText(QStringLiteral("Nessun rendiconto aperto"));
    }

    // The axis maximum is the highest month in either series. When every month is zero it becomes
    // 100, so the axis still has a range. applyNiceNumbers then rounds the bounds to tidy ticks,
    // so a highest value of 1234.5 gets a top above it.
    double highest = 0.0;
    for (int m = 0; m < 12; ++m) {
        m_committed->replace(m, g.months[m].committed);
        m_paid->replace(m, g.months[m].paid);
        highest = qMax(highest, qMax(g.months[m].committed, g.months[m].paid));
    }
    m_amounts->setRange(0.0, highest > 0.0 ? highest : 100.0);
    m_amounts->applyNiceNumbers();

    // Every cell addressed here was filled in createSuppliers, so widget() is taken without a null
    // check.
    const auto cell = [this](int row, int column) {
        return m_suppliers->itemAtPosition(row, column)->widget();
    };
    for (int i = 0; i < kSuppliers; ++i) {
        const bool shown = i < g.topSuppliers.size();
        for (int c = 0; c < 3; ++c)
            cell(2 * i, c)->setVisible(shown);
        cell(2 * i + 1, 1)->setVisible(shown);
        if (!shown)
            continue;
        const SupplierSpending &s = g.topSuppliers.at(i);
        auto *name = static_cast<QLabel *>(cell(2 * i, 1));
        name->setText(s.name);
        name->setToolTip(s.name);
        static_cast<QLabel *>(cell(2 * i, 2))->setText(formatMoney(s.amount));
        static_cast<ShareBar *>(cell(2 * i + 1, 1))
            ->setShare(s.amount / g.topSuppliers.constFirst().amount);
    }
    // The empty-list message appears only when there are no suppliers at all.
    m_noSuppliers->setVisible(g.topSuppliers.isEmpty());
}

bool YearGlanceView::eventFilter(QObject *watched, QEvent *event)
{
    // The event is consumed only while a bar is under the mouse, so the chart's own answer cannot
    // hide the tip just shown. Any other event goes on to the default handling.
    if (event->type() == QEvent::ToolTip && !m_barTip.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), m_barTip,
                           m_chartView->viewport());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void YearGlanceView::paintEvent(QPaintEvent *)
{
    // A light card over the work area's gradient: the page stays the program's, the figures
    // stay readable.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(176, 194, 222), 1));
    p.setBrush(QColor(255, 255, 255, 215));
    // The half-pixel inset puts the 1-pixel antialiased border on pixel centres, so the line stays
    // sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
