#pragma once

#include <QFrame>

class QLabel;
class QMimeData;
class QToolButton;

// The grouping area above a grid: the hint while nothing is grouped, a chip with the grouped
// column's caption otherwise. A column title dropped here groups by it; the chip's button, or
// dragging the chip back onto the titles, removes the grouping.
class GroupPanel : public QFrame
{
    Q_OBJECT
public:
    // Drops are taken only with `columnFormat` data starting with `owner` (the grid's own
    // columns); the chip is dragged away as `chipFormat` data holding `owner`.
    GroupPanel(const QString &columnFormat, const QString &chipFormat, const QByteArray &owner,
               QWidget *parent = nullptr);

    void setHint(const QString &hint);
    QString hint() const;
    // An empty caption shows the hint.
    void showGroup(const QString &caption);
    bool isShowingHint() const;
    QString groupCaption() const;

    // "<owner>:<column>", the payload of a column title being dragged.
    static QByteArray columnPayload(const QByteArray &owner, int column);

signals:
    void columnDropped(int column);
    void removeRequested();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int droppedColumn(const QMimeData *mime) const;

    QString m_columnFormat;
    QString m_chipFormat;
    QByteArray m_owner;
    QLabel *m_hint;
    QFrame *m_chip;
    QLabel *m_chipCaption;
    QToolButton *m_remove;
    QPoint m_pressPos;
    bool m_chipPressed = false;
};
