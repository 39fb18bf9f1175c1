/*
 * Lays out the title, subtitle and caption in a column, with the year summary between them, hidden
 * until setGlance is given a year. The logo sits outside the layout; placeLogo moves it by hand
 * from the constructor, setGlance and every resize. A window embedded with setEmbedded is raised
 * over all of this and resized to the whole area on each resize. It is held through a QPointer, so
 * a window deleted elsewhere is simply skipped.
 */
#include "shell/WorkArea.h"

#include "data/YearGlance.h"
#include "shell/Artwork.h"
#include "shell/YearGlanceView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

WorkArea::WorkArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("workArea"));
    m_title = new QLabel(QStringLiteral("Ordavo"), this);
    m_title->setObjectName(QStringLiteral("lblTitolo"));
    m_subtitle = new QLabel(QStringLiteral("Gestione Servizio Economato"), this);
    m_subtitle->setObjectName(QStringLiteral("lblSottotitolo"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("lblEsercizio"));

    QFont big = font();
    big.setPixelSize(40);
    big.setBold(true);
    m_title->setFont(big);
    QFont medium = font();
    medium.setPixelSize(22);
    m_subtitle->setFont(medium);
    QFont caption = font();
    caption.setPixelSize(26);
    caption.setBold(true);
    m_caption->setFont(caption);
    for (QLabel *l : {m_title, m_subtitle, m_caption})
        l->setStyleSheet(QStringLiteral("color: #1d3c6e; background: transparent;"));

    m_glance = new YearGlanceView(this);
    m_glance->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    layout->addSpacing(8);
    layout->addWidget(m_glance, 1);
    layout->addStretch();
    layout->addWidget(m_caption, 0, Qt::AlignRight | Qt::AlignBottom);

    // The logo floats above the layout so that it can stay exactly in the centre.
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setPixmap(Artwork::logo(220));
    m_logo->setAccessibleName(QStringLiteral("Logo di Ordavo: un registro e una moneta"));
    // The label takes the pixmap's device-independent size, so a high-resolution pixmap is not
    // laid out at twice its size. placeLogo needs this size to centre it.
    m_logo->resize(m_logo->pixmap().deviceIndependentSize().toSize());
    m_logo->lower(); // the titles stay readable over it in a small window
    // At this point the widget still has its default size, so the real placement comes with the
    // first resize.
    placeLogo();
}

void WorkArea::setGlance(const YearGlance &glance)
{
    const bool shown = glance.hasYear();
    if (shown)
        m_glance->setGlance(glance);
    // isVisibleTo(this) tests the view's own visibility even while the work area itself is hidden.
    // The pixmap is swapped only when visibility changes: 76 pixels beside the summary, 220 alone.
    // A glance without a year leaves the previous figures in the hidden view.
    if (shown != m_glance->isVisibleTo(this)) {
        m_glance->setVisible(shown);
        m_logo->setPixmap(Artwork::logo(shown ? 76 : 220));
        m_logo->resize(m_logo->pixmap().deviceIndependentSize().toSize());
    }
    placeLogo();
}

void WorkArea::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString WorkArea::caption() const
{
    return m_caption->text();
}

void WorkArea::placeLogo()
{
    // Beside the summary the logo sits in the top right corner, 12 pixels from the top. For
    // example, a width of 800, a right margin of 32 and a logo 76 wide give x = 692. Alone in an
    // 800-wide area, a logo 220 wide gets left = (800 - 220) / 2 = 290.
    if (m_glance->isVisibleTo(this))
        m_logo->move(width() - layout()->contentsMargins().right() - m_logo->width(), 12);
    else
        m_logo->move((width() - m_logo->width()) / 2, (height() - m_logo->height()) / 2);
}

void WorkArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The gradient runs from the top-left to the bottom-right corner, so it is diagonal.
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, QColor(247, 249, 252));
    background.setColorAt(1, QColor(200, 213, 234));
    p.fillRect(rect(), background);
}

void WorkArea::setEmbedded(QWidget *window)
{
    // Passing null only forgets the window; it neither hides nor deletes it.
    m_embedded = window;
    if (window) {
        // Filling rect() and raising the window covers the titles, the summary and the floating
        // logo.
        window->setGeometry(rect());
        window->raise();
    }
}

void WorkArea::resizeEvent(QResizeEvent *event)
{
    // The base handler runs first, so width() and height() are the new size when placeLogo reads
    // them.
    QWidget::resizeEvent(event);
    placeLogo();
    if (m_embedded)
        m_embedded->setGeometry(rect());
}
