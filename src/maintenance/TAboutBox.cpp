/*
 * Builds the about box: a painted emblem, the program's name and version, the edition year, the
 * entity that uses the program and the folder of its data, and a close button. The constructor
 * creates and lays out every widget once. `ShowAbout` then fills in the texts that change and runs
 * the dialog modally, so one box can be shown again with other values. The free `ShowAbout` builds
 * a box on the stack for a single showing. `programEmblem` draws the picture at the given pixel
 * ratio, so it keeps its detail on high-density screens.
 */
#include "maintenance/TAboutBox.h"

#include "core/ProgramInfo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Sets the object name that `findChild` and style-sheet selectors match on.
QLabel *namedLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Works on the point size of the dialog's own font: a 9 pt font with factor 1.3 gives 11.7 pt.
QFont scaledFont(const QFont &base, qreal factor, bool bold)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}
} // namespace

QPixmap programEmblem(int size, qreal devicePixelRatio)
{
    // The backing store is in device pixels: size 96 at ratio 1.5 gives 144×144.
    // `setDevicePixelRatio` keeps painter coordinates in 0..size, so all the geometry below is
    // written as fractions of `s`.
    QPixmap pixmap(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // The transparent fill lets the background show through outside the tile's rounded corners.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // The tile.
    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0, QColor(0x2c, 0x5a, 0x9e));
    tile.setColorAt(1, QColor(0x14, 0x2f, 0x5c));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // The corner radius is 16% of the side, which is 15.36 px at size 96.
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.16, s * 0.16);

    // An open ledger: two pages with ruled lines.
    const QRectF book(s * 0.14, s * 0.22, s * 0.64, s * 0.46);
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    p.setPen(QPen(QColor(0x0d, 0x22, 0x44), s * 0.015));
    // The left page runs from the spine's top, curves up to the outer top corner, goes down the
    // outer edge, then curves back to the spine's foot. The path is closed so that the brush fills
    // it.
    QPainterPath left;
    left.moveTo(book.center().x(), book.top() + s * 0.04);
    left.quadTo(book.left() + book.width() * 0.25, book.top() - s * 0.03, book.left(),
                book.top() + s * 0.02);
    left.lineTo(book.left(), book.bottom());
    left.quadTo(book.left() + book.width() * 0.25, book.bottom() - s * 0.05, book.center().x(),
                book.bottom() + s * 0.02);
    left.closeSubpath();
    p.drawPath(left);
    // Translating by twice the centre and then scaling x by -1 maps each x to 2·cx − x. The left
    // page is reflected about the spine this way, instead of being traced a second time.
    QTransform mirror;
    mirror.translate(2 * book.center().x(), 0);
    mirror.scale(-1, 1);
    p.drawPath(mirror.map(left));
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xbf), s * 0.012));
    // Five rules are drawn on each page, at top + 0.05s + i·h/7 for i = 1..5. Each stops 0.04s
    // short of the spine so the fold stays clear.
    for (int i = 1; i <= 5; ++i) {
        const qreal y = book.top() + s * 0.05 + i * book.height() / 7.0;
        p.drawLine(QPointF(book.left() + s * 0.05, y), QPointF(book.center().x() - s * 0.04, y));
        p.drawLine(QPointF(book.center().x() + s * 0.04, y), QPointF(book.right() - s * 0.05, y));
    }

    // The coin, over the ledger's corner.
    const QRectF coin(s * 0.52, s * 0.50, s * 0.36, s * 0.36);
    QLinearGradient gold(coin.topLeft(), coin.bottomRight());
    gold.setColorAt(0, QColor(0xf7, 0xd7, 0x6a));
    gold.setColorAt(1, QColor(0xc8, 0x92, 0x1c));
    p.setBrush(gold);
    p.setPen(QPen(QColor(0x8a, 0x5d, 0x0a), s * 0.018));
    p.drawEllipse(coin);
    QFont euro;
    euro.setBold(true);
    // `qMax` keeps the pixel size at least 1 for very small emblems, where 0.24·s would round to
    // 0.
    euro.setPixelSize(qMax(1, qRound(s * 0.24)));
    p.setFont(euro);
    p.setPen(QColor(0x6b, 0x45, 0x05));
    p.drawText(coin, Qt::AlignCenter, QStringLiteral("€"));
    return pixmap;
}

// Only the texts that do not depend on a showing are set here; `ShowAbout` sets the rest each
// time.
TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Informazioni su..."));
    // The flags are listed explicitly, so the window has only a title and a close button, with no
    // other title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    imgEmblem = namedLabel(this, "imgEmblem");
    // The emblem is drawn once, at the pixel ratio the dialog reports while it is being built.
    imgEmblem->setPixmap(programEmblem(96, devicePixelRatioF()));
    imgEmblem->setAccessibleName(QStringLiteral("Emblema di Ordavo: un registro e una moneta"));
    imgEmblem->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lbAppName = namedLabel(this, "lbAppName");
    lbAppName->setFont(scaledFont(font(), 1.3, true));
    lbAppVer = namedLabel(this, "lbAppVer");

    // The edition's year is a constant of this version, written once.
    LabelAnno = namedLabel(this, "LabelAnno");
    LabelAnno->setAlignment(Qt::AlignCenter);
    LabelAnno->setFont(scaledFont(font(), 1.1, true));
    LabelAnno->setText(QStringLiteral("Esercizio Finanziario\n")
                       + QString::number(ProgramInfo::kEditionYear));
    LabelAnno->setFrameShape(QFrame::StyledPanel);
    LabelAnno->setMargin(6);

    lbDenominaz1 = namedLabel(this, "lbDenominaz1");
    lbDenominaz1->setText(QStringLiteral("Programma in uso presso:"));
    // This label stays hidden until `ShowAbout` puts the entity's name below it.
    lbDenominaz1->hide();
    lbDenominaz2 = namedLabel(this, "lbDenominaz2");
    lbDenominaz2->setFont(scaledFont(font(), 1.0, true));
    lbDenominaz2->setWordWrap(true);
    // With the fixed-size constraint below, this width is the narrowest the wrapped entity name
    // can make the dialog.
    lbDenominaz2->setMinimumWidth(260);

    // Where this run keeps DATI and Ente.ini: the folder a technician backs up or moves.
    lbCartellaDati = namedLabel(this, "lbCartellaDati");
    lbCartellaDati->setWordWrap(true);
    lbCartellaDati->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // This line is shown by `ShowAbout` only when a data folder is given.
    lbCartellaDati->hide();

    BitBtn1 = new QPushButton(QStringLiteral("&Chiudi"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, it is what Enter presses.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lbAppName);
    texts->addWidget(lbAppVer);
    texts->addSpacing(8);
    texts->addWidget(LabelAnno);
    auto *top = new QHBoxLayout;
    top->addWidget(imgEmblem);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(line);
    layout->addWidget(lbDenominaz1);
    layout->addWidget(lbDenominaz2);
    layout->addSpacing(6);
    layout->addWidget(lbCartellaDati);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // With a fixed size the dialog always takes its size hint and cannot be resized. It refits
    // itself when a later showing changes texts or hides a line.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Every text is set before `exec()`, which blocks until the box is closed. The heading above the
// entity's name is shown even when the name is empty.
void TAboutBox::ShowAbout(const QString &name, const QString &version, const QString &entityName,
                          const QString &dataFolder)
{
    lbAppName->setText(name);
    lbAppVer->setText(version);
    lbDenominaz2->setText(entityName);
    lbDenominaz1->show();
    lbCartellaDati->setText(QStringLiteral("Cartella dei dati: ") + dataFolder);
    // An empty folder hides the line completely, instead of leaving the bare caption.
    lbCartellaDati->setVisible(!dataFolder.isEmpty());
    BitBtn1->setFocus();
    exec();
}

void TAboutBox::BitBtn1Click()
{
    // Closes the box as accepted; the callers do not look at the result.
    accept();
}

void ShowAbout(QWidget *parent, const QString &name, const QString &version,
               const QString &entityName, const QString &dataFolder)
{
    // The box lives on the stack and is destroyed when this call returns, after the user has
    // closed it.
    TAboutBox box(parent);
    box.ShowAbout(name, version, entityName, dataFolder);
}
