/*
 * Shows the grouping area above a grid and carries its two drags. showGroup switches between the
 * hint and the chip, and isShowingHint and groupCaption report which one is visible. A column
 * title's payload is built by columnPayload and parsed back by droppedColumn in the same
 * "owner:column" layout, so the two must change together. A drop is accepted only when that
 * payload names this panel's owner, and it is passed on as columnDropped. The chip and its caption
 * are watched by eventFilter, which turns a left press plus enough movement into a drag of the
 * chip.
 */
#include "widgets/GroupPanel.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

GroupPanel::GroupPanel(const QString &columnFormat, const QString &chipFormat,
                       const QByteArray &owner, QWidget *parent)
    : QFrame(parent), m_columnFormat(columnFormat), m_chipFormat(chipFormat), m_owner(owner)
{
    setObjectName(QStringLiteral("groupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE4, 0xE8, 0xEE));
    p.setColor(QPalette::WindowText, QColor(0x5F, 0x6B, 0x7A));
    setPalette(p);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 5, 8, 5);
    layout->setSpacing(6);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblGroupHint"));
    // The hint is long: it must not make the grid, and so its window, any wider.
    m_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hint->setMinimumWidth(1);
    // A narrow grid, or large fonts, wrap it onto a second line rather than cut it.
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint, 1);

    m_chip = new QFrame(this);
    m_chip->setObjectName(QStringLiteral("groupChip"));
    m_chip->setFrameShape(QFrame::StyledPanel);
    m_chip->setFrameShadow(QFrame::Raised);
    m_chip->setAutoFillBackground(true);
    QPalette chipPalette = m_chip->palette();
    chipPalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    chipPalette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ButtonText));
    m_chip->setPalette(chipPalette);
    m_chip->setCursor(Qt::OpenHandCursor);
    auto *chipLayout = new QHBoxLayout(m_chip);
    chipLayout->setContentsMargins(8, 2, 2, 2);
    chipLayout->setSpacing(4);
    m_chipCaption = new QLabel(m_chip);
    m_chipCaption->setObjectName(QStringLiteral("lblGroupCaption"));
    chipLayout->addWidget(m_chipCaption);
    m_remove = new QToolButton(m_chip);
    m_remove->setObjectName(QStringLiteral("btnRemoveGroup"));
    m_remove->setText(QStringLiteral("×"));
    m_remove->setToolTip(tr("Elimina il raggruppamento"));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::ArrowCursor);
    chipLayout->addWidget(m_remove);
    layout->addWidget(m_chip, 0);
    layout->addStretch(0);
    // The caption covers most of the chip, so a press on it must reach the filter as well as one
    // on the chip's frame.
    m_chip->installEventFilter(this);
    m_chipCaption->installEventFilter(this);
    // The remove button is not filtered; its click goes straight out as removeRequested.
    connect(m_remove, &QToolButton::clicked, this, &GroupPanel::removeRequested);

    // As tall as a chip, whether the hint or a chip is showing, so the grid does not jump.
    setMinimumHeight(m_chip->sizeHint().height() + layout->contentsMargins().top()
                     + layout->contentsMargins().bottom());
    // Starts with no group: the hint shows and the chip is hidden.
    showGroup(QString());
}

void GroupPanel::setHint(const QString &hint)
{
    m_hint->setText(hint);
}

QString GroupPanel::hint() const
{
    return m_hint->text();
}

void GroupPanel::showGroup(const QString &caption)
{
    const bool grouped = !caption.isEmpty();
    QString oneLine = caption;
    // The chip is one line high, so a caption "Comune:\nROMA" shows as "Comune: ROMA".
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_chipCaption->setText(oneLine);
    m_chip->setVisible(grouped);
    m_hint->setVisible(!grouped);
}

bool GroupPanel::isShowingHint() const
{
    // isHidden reads the widget's own flag, so the answer is right even before the panel is on
    // screen, unlike isVisible.
    return !m_hint->isHidden();
}

QString GroupPanel::groupCaption() const
{
    // Empty while the hint shows, matching showGroup's rule that an empty caption means no group.
    return m_chip->isHidden() ? QString() : m_chipCaption->text();
}

QByteArray GroupPanel::columnPayload(const QByteArray &owner, int column)
{
    // Owner "grid1" and column 3 give "grid1:3".
    return owner + ':' + QByteArray::number(column);
}

int GroupPanel::droppedColumn(const QMimeData *mime) const
{
    if (!mime || !mime->hasFormat(m_columnFormat))
        return -1;
    const QByteArray data = mime->data(m_columnFormat);
    // The colon is part of the prefix, so owner "ab" does not accept "abc:2".
    const QByteArray prefix = m_owner + ':';
    if (!data.startsWith(prefix))
        return -1;
    bool ok = false;
    // For "grid1:3" the rest is "3", giving column 3; a rest that is not a number gives -1.
    const int column = data.mid(prefix.size()).toInt(&ok);
    return ok ? column : -1;
}

void GroupPanel::dragEnterEvent(QDragEnterEvent *event)
{
    // Checked again on every move, so the drop cursor shows only over payloads this panel would
    // use.
    if (droppedColumn(event->mimeData()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupPanel::dragMoveEvent(QDragMoveEvent *event)
{
    if (droppedColumn(event->mimeData()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupPanel::dropEvent(QDropEvent *event)
{
    const int column = droppedColumn(event->mimeData());
    if (column < 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit columnDropped(column);
}

bool GroupPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any other watched object go to the base class.
    if (watched != m_chip && watched != m_chipCaption)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left press arms the drag and is consumed; the press point is kept in global
        // coordinates because it may land on the caption or on the frame.
        m_chipPressed = mouse->button() == Qt::LeftButton;
        m_pressPos = mouse->globalPosition().toPoint();
        return m_chipPressed;
    }
    case QEvent::MouseButtonRelease:
        // Disarms on release, so a later move without a new press starts nothing.
        m_chipPressed = false;
        return false;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With a drag distance of 10, a move 4 right and 5 down (Manhattan length 9) is passed on
        // and no drag starts.
        if (!m_chipPressed || !(mouse->buttons() & Qt::LeftButton)
            || (mouse->globalPosition().toPoint() - m_pressPos).manhattanLength()
                < QApplication::startDragDistance())
            return false;
        // Disarmed before exec, so moves after the drag ends cannot start a second one.
        m_chipPressed = false;
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        // The chip's payload is the owner alone; the panel does not change itself when the drag
        // ends.
        mime->setData(m_chipFormat, m_owner);
        drag->setMimeData(mime);
        drag->setPixmap(m_chip->grab());
        // The press point in chip coordinates keeps the picture under the pointer where it was
        // grabbed.
        drag->setHotSpot(m_chip->mapFromGlobal(m_pressPos));
        drag->exec(Qt::MoveAction);
        return true;
    }
    default:
        return false;
    }
}
