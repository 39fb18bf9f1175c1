/*
 * Shows the outcome of Journal::verify in a dialog: the summary on top in a selectable label, the
 * findings below, one per row. showOutcome fills both widgets, and outcomeText and findingLines
 * read them back. The Copia button joins those two reads into clipboard text, so what is copied is
 * exactly what is shown.
 */
#include "maintenance/TdlgVerificaArchivio.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TdlgVerificaArchivio::TdlgVerificaArchivio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgVerificaArchivio"));
    setWindowTitle(QStringLiteral("Verifica archivio"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    lbEsito = new QLabel(this);
    lbEsito->setObjectName(QStringLiteral("lbEsito"));
    lbEsito->setWordWrap(true);
    // The fingerprint is read and compared by hand: it can be selected and copied.
    lbEsito->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lbDifferenze = new QListWidget(this);
    lbDifferenze->setObjectName(QStringLiteral("lbDifferenze"));
    lbDifferenze->setWordWrap(true);
    lbDifferenze->setAlternatingRowColors(true);

    OKBtn = new QPushButton(QStringLiteral("&Chiudi"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    btnCopia = new QPushButton(QStringLiteral("C&opia"), this);
    btnCopia->setObjectName(QStringLiteral("btnCopia"));
    btnCopia->setAutoDefault(false);
    btnCopia->setToolTip(QStringLiteral("Copia l'esito e le differenze negli appunti"));
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Copia puts the summary first, then each finding on a line of its own, joined with line
    // breaks.
    connect(btnCopia, &QPushButton::clicked, this, [this] {
        QStringList lines {outcomeText()};
        lines += findingLines();
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCopia);
    buttons->addWidget(OKBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbEsito);
    layout->addWidget(lbDifferenze, 1);
    layout->addLayout(buttons);
    resize(720, 420);
}

void TdlgVerificaArchivio::showOutcome(const Journal::Verification &verification)
{
    lbEsito->setText(verification.summary());
    // The list is cleared first, so a second call shows only the new findings.
    lbDifferenze->clear();
    for (const Journal::Finding &finding : verification.findings)
        lbDifferenze->addItem(finding.text);
    // When the archive is intact the list is hidden and the window shrinks to the height of what
    // remains, so no empty band is left below the outcome.
    lbDifferenze->setVisible(!verification.intact());
    if (verification.intact())
        resize(width(), sizeHint().height());
}

QString TdlgVerificaArchivio::outcomeText() const
{
    return lbEsito->text();
}

// Read from the list widget rather than kept separately, so the copied lines always match the rows
// on screen.
QStringList TdlgVerificaArchivio::findingLines() const
{
    QStringList lines;
    for (int row = 0; row < lbDifferenze->count(); ++row)
        lines << lbDifferenze->item(row)->text();
    return lines;
}

void VerifyArchive(QWidget *parent, Database &db)
{
    // The replay reports its progress: the program's progress window shows the hourglass and,
    // on a large archive, the bar.
    const Journal::Verification verification = Journal::verify(db);
    // The dialog is built only after the replay has finished, so it opens with the outcome already
    // in place.
    TdlgVerificaArchivio dialog(parent);
    dialog.showOutcome(verification);
    dialog.exec();
}
