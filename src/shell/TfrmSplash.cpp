/*
 * Shows a fixed 520 by 300 frameless start window: a picture column with the emblem above and the
 * logo below, beside a column of title, subtitle, year and release labels. It is centred on the
 * primary screen and painted with its own gradient and border. Closing it only hides it, so
 * whoever holds the pointer decides when it is destroyed.
 */
#include "shell/TfrmSplash.h"

#include "shell/AppState.h"
#include "shell/Artwork.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Sizes are in pixels, not points, so the text fits the fixed frame the same way whatever the
// screen's resolution.
QLabel *label(QWidget *parent, const char *name, const QString &text, int pixelSize, bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    return l;
}
} // namespace

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(520, 300);

    auto *emblem = new QLabel(this);
    emblem->setObjectName(QStringLiteral("imgEmblem"));
    emblem->setPixmap(Artwork::emblem(96));
    emblem->setAccessibleName(QStringLiteral("Stemma dell'ente"));
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(Artwork::logo(120));
    logo->setAccessibleName(QStringLiteral("Logo di Ordavo: un registro e una moneta"));

    auto *texts = new QVBoxLayout;
    texts->addWidget(label(this, "lblTitolo", QStringLiteral("Ordavo"), 34, true));
    texts->addWidget(
        label(this, "lblSottotitolo", QStringLiteral("Gestione Servizio Economato"), 18, false));
    texts->addSpacing(18);
    texts->addWidget(
        label(this, "lblEsercizio", QStringLiteral("Esercizio Finanziario"), 15, false));
    texts->addWidget(label(this, "lblAnno", QString::number(kEditionYear), 22, true));
    texts->addStretch();
    texts->addWidget(label(this, "lblRilascio", QStringLiteral("01/01/2015"), 12, false));

    auto *pictures = new QVBoxLayout;
    pictures->addWidget(emblem, 0, Qt::AlignHCenter);
    pictures->addStretch();
    pictures->addWidget(logo, 0, Qt::AlignHCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->addLayout(pictures);
    layout->addSpacing(24);
    // The stretch of 1 gives any extra width to the text column, not to the pictures.
    layout->addLayout(texts, 1);

    // rect() is already 520 by 300 here because the size was fixed first. On a 1920 by 1080 screen
    // at the origin, (959, 539) minus (259, 149) moves the window to (700, 390). With no primary
    // screen the window keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The gradient runs from the top edge to the bottom edge, so it is vertical.
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(250, 251, 253));
    background.setColorAt(1, QColor(214, 224, 240));
    p.fillRect(rect(), background);
    p.setPen(QPen(QColor(40, 70, 120), 2));
    // Pulling the rectangle in by one pixel keeps the whole 2-pixel pen inside the widget.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
