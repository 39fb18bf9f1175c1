/*
 * A horizontal QHeaderView that, when bands are set, reserves a band row at its top. paintEvent
 * lets the base class draw the column titles, which paintSection pushes below that row. It then
 * paints one bold caption cell per band, and an empty cell over each column outside every band.
 * The band list is owned elsewhere and read through a pointer; while it is null or empty,
 * bandRowHeight is 0 and the header behaves like a plain one. The mouse handlers stop clicks on
 * the band row from sorting and turn a left-button drag of a title into columnDragRequested. Drops
 * are accepted only for one mime format with an exact payload, and are announced as acceptedDrop.
 */
#include "widgets/GridHeader.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

GridHeader::GridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSortIndicatorShown(true);
    // Column -1 means no column shows a sort arrow at the start.
    setSortIndicator(-1, Qt::AscendingOrder);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAcceptDrops(true);
    // Drag events arrive at the viewport of a scroll area, so the viewport must accept drops too.
    viewport()->setAcceptDrops(true);
}

void GridHeader::setBands(const QList<GridBand> *bands)
{
    m_bands = bands;
    // sizeHint's height depends on the band row, so the layout must ask for it again.
    updateGeometry();
    viewport()->update();
}

void GridHeader::setAcceptedDropFormat(const QString &format, const QByteArray &payload)
{
    m_dropFormat = format;
    m_dropPayload = payload;
}

void GridHeader::setCoveredLeft(int width)
{
    if (width == m_coveredLeft)
        return;
    m_coveredLeft = width;
    viewport()->update();
}

int GridHeader::bandRowHeight() const
{
    if (!m_bands || m_bands->isEmpty())
        return 0;
    // The height of a header section holding bold "Xg", a sample with a tall and a descending
    // letter. The band row then fits any bold caption, whatever its text.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.text = QStringLiteral("Xg");
    QFont bold = font();
    bold.setBold(true);
    opt.fontMetrics = QFontMetrics(bold);
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this).height();
}

int GridHeader::baseHeight() const
{
    // With a partner, the base height is taken from the main header. Because both headers read the
    // same band list, they then report the same total height.
    if (m_partner)
        return m_partner->baseHeight();
    return QHeaderView::sizeHint().height();
}

QSize GridHeader::sizeHint() const
{
    return QSize(QHeaderView::sizeHint().width(), baseHeight() + bandRowHeight());
}

// The union of the visible sections in [first, first + count), stopping at the last section.
// Example: sections at x=100 (width 80) and x=180 (width 60) give left 100 and width 140. If no
// section is visible, left stays INT_MAX and right stays INT_MIN, and the result is an empty rect.
QRect GridHeader::spanRect(int first, int count) const
{
    int left = INT_MAX;
    int right = INT_MIN;
    for (int c = first; c < first + count && c < this->count(); ++c) {
        if (isSectionHidden(c))
            continue;
        const int x = sectionViewportPosition(c);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(c));
    }
    if (left >= right)
        return QRect();
    return QRect(left, 0, right - left, bandRowHeight());
}

QRect GridHeader::bandRect(int band) const
{
    if (!m_bands || band < 0 || band >= m_bands->size())
        return QRect();
    const GridBand &b = m_bands->at(band);
    return spanRect(b.firstColumn, b.columnCount);
}

QRect GridHeader::sectionRect(int logicalIndex) const
{
    // The title sits below the band row and reaches down to the bottom of the viewport.
    const int top = bandRowHeight();
    return QRect(sectionViewportPosition(logicalIndex), top, sectionSize(logicalIndex),
                 viewport()->height() - top);
}

void GridHeader::paintCell(QPainter *painter, const QRect &rect, const QString &text,
                           bool bold) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.textAlignment = Qt::AlignCenter;
    // Drawn as a middle section with no sort arrow and no sunken or hover state, so a band cell
    // never looks pressed or sorted.
    opt.position = QStyleOptionHeader::Middle;
    opt.sortIndicator = QStyleOptionHeader::None;
    opt.state |= QStyle::State_Raised;
    opt.state &= ~(QStyle::State_Sunken | QStyle::State_MouseOver);
    // The bold font is set only between save and restore, so the painter's font is unchanged for
    // later cells.
    painter->save();
    QFont font = painter->font();
    font.setBold(bold);
    painter->setFont(font);
    opt.fontMetrics = QFontMetrics(font);
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // A band scrolled half out of sight keeps its caption in the part still shown.
    QRect visible = rect.intersected(viewport()->rect());
    // Example: a band spanning x=-50..150 with 120 covered on the left draws its label in
    // 120..150.
    visible.setLeft(qMax(visible.left(), m_coveredLeft));
    if (visible.width() > 0 && !text.isEmpty()) {
        opt.rect = visible;
        opt.text = text;
        style()->drawControl(QStyle::CE_HeaderLabel, &opt, painter, this);
    }
    painter->restore();
}

void GridHeader::paintEvent(QPaintEvent *event)
{
    // The base class draws the title sections first; the band row is painted over the top strip
    // they leave free.
    QHeaderView::paintEvent(event);
    const int height = bandRowHeight();
    if (height == 0)
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    // Above a column outside every band sits an empty cell, so the band row reads as one row.
    int column = 0;
    // Walks the logical columns. The first band containing a column is painted once, and the walk
    // jumps past that band's end. Every pass moves the column forward, so the loop always ends.
    while (column < count()) {
        int band = -1;
        for (int b = 0; b < m_bands->size(); ++b) {
            const GridBand &gb = m_bands->at(b);
            if (column >= gb.firstColumn && column < gb.firstColumn + gb.columnCount) {
                band = b;
                break;
            }
        }
        if (band >= 0) {
            const GridBand &gb = m_bands->at(band);
            const QRect rect = spanRect(gb.firstColumn, gb.columnCount);
            if (rect.isValid())
                paintCell(&painter, rect, gb.caption, true);
            column = gb.firstColumn + gb.columnCount;
        } else {
            const QRect rect = spanRect(column, 1);
            if (rect.isValid())
                paintCell(&painter, rect, QString(), false);
            ++column;
        }
    }
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Shifts each title below the band row.
    QHeaderView::paintSection(painter, rect.adjusted(0, bandRowHeight(), 0, 0), logicalIndex);
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The office's grids point the arrow up for ascending, the way Qt's styles draw SortUp.
    if (option->sortIndicator == QStyleOptionHeader::SortDown)
        option->sortIndicator = QStyleOptionHeader::SortUp;
    else if (option->sortIndicator == QStyleOptionHeader::SortUp)
        option->sortIndicator = QStyleOptionHeader::SortDown;
}

// True within the grip margin of a section's right edge when that section is interactive. It is
// also true near the left edge when the previous visible section, in visual order, is interactive,
// because that is the section the edge resizes.
bool GridHeader::onHandle(const QPoint &pos) const
{
    const int section = logicalIndexAt(pos.x());
    if (section < 0)
        return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(section);
    const int right = left + sectionSize(section);
    if (right - pos.x() <= grip && sectionResizeMode(section) == Interactive)
        return true;
    if (pos.x() - left <= grip) {
        for (int c = visualIndex(section) - 1; c >= 0; --c) {
            const int before = logicalIndex(c);
            if (!isSectionHidden(before))
                return sectionResizeMode(before) == Interactive;
        }
    }
    return false;
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_pressedSection = -1;
    // Computed before the band-row check, so a press on a resize grip in the band row still
    // reaches the base class and resizes.
    m_pressedOnHandle = onHandle(pos);
    // The band row is only a caption: a click there sorts nothing.
    if (pos.y() < bandRowHeight() && !m_pressedOnHandle) {
        event->accept();
        return;
    }
    // Only a left-button press off a grip records a section that a drag can start from.
    if (event->button() == Qt::LeftButton && !m_pressedOnHandle) {
        m_pressPos = pos;
        m_pressedSection = logicalIndexAt(pos);
    }
    QHeaderView::mousePressEvent(event);
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The drag starts once the pointer has moved at least the platform's start-drag distance,
    // measured as a Manhattan length.
    if (m_pressedSection >= 0 && (event->buttons() & Qt::LeftButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        const int section = m_pressedSection;
        m_pressedSection = -1;
        // The header forgets the press first, so the end of the drag is not taken for a click.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-1, -1), event->globalPosition(),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&release);
        emit columnDragRequested(section);
        return;
    }
    QHeaderView::mouseMoveEvent(event);
}

void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // Clearing the section means later moves without a press start no drag.
    m_pressedSection = -1;
    QHeaderView::mouseReleaseEvent(event);
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click on the band row is swallowed unless it falls on a grip, where the base class
    // handles it.
    if (event->position().y() < bandRowHeight() && !onHandle(event->position().toPoint())) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

bool GridHeader::acceptsDrop(const QMimeData *mime) const
{
    // An empty drop format accepts nothing. Otherwise the payload must match byte for byte.
    return mime && !m_dropFormat.isEmpty() && mime->hasFormat(m_dropFormat)
        && mime->data(m_dropFormat) == m_dropPayload;
}

void GridHeader::dragEnterEvent(QDragEnterEvent *event)
{
    // The drag must be accepted on entry for later move and drop events to follow.
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeader::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GridHeader::dropEvent(QDropEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit acceptedDrop();
}
