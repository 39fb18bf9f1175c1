/*
 * Shows the version history in an editable window and prints whatever the window holds.
 * ShowHistory refills the text from versionHistoryLines each time, so edits from an earlier
 * showing are gone. CancelBtnClick reads the current text back through textLines, frames it with
 * historyPrintLines and sends it to printPlainText once the user has picked a printer.
 */
#include "maintenance/TdlgHistory.h"

#include "maintenance/VersionHistory.h"
#include "widgets/Choosers.h"
#include "widgets/MessageBox.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
} // namespace

TdlgHistory::TdlgHistory(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgHistory"));
    setWindowTitle(QStringLiteral("Storico delle versioni"));
    // The maximize button and the size grip let long lines be seen without scrolling.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    mmHistory = new QPlainTextEdit(this);
    mmHistory->setObjectName(QStringLiteral("mmHistory"));
    // Lines stay whole, as they print: the horizontal bar reaches what is wider than the window.
    mmHistory->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = mmHistory->font();
    // A family named "monospace" may not exist; the TypeWriter hint lets the font system fall back
    // to a fixed-pitch face.
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::TypeWriter);
    mmHistory->setFont(font);

    OKBtn = new QPushButton(QStringLiteral("&Chiudi"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Stampa"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Stampa never becomes the default button, so Enter closes the window rather than starting a
    // print.
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TdlgHistory::CancelBtnClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mmHistory, 1);
    layout->addLayout(buttons);
    resize(520, 420);
}

void TdlgHistory::ShowHistory()
{
    mmHistory->clear();
    for (const QString &line : versionHistoryLines())
        mmHistory->appendPlainText(line);
    // The view opens on the first line, which holds the newest edition.
    mmHistory->moveCursor(QTextCursor::Start);
    OKBtn->setFocus();
    exec();
}

QStringList TdlgHistory::textLines() const
{
    QString text = mmHistory->toPlainText();
    if (text.isEmpty())
        return {};
    // Only one final line break is dropped: "a\nb\n" gives "a" and "b", while "a\n\n" keeps one
    // empty last line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void TdlgHistory::CancelBtnClick()
{
    const QStringList lines = textLines();
    // An empty window prints nothing and asks for no printer; a cancelled printer choice ends the
    // same way, with no message.
    if (lines.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!Choosers::choosePrinter(this, printer))
        return;
    printer.setDocName(QStringLiteral("Storico delle versioni"));
    if (!printPlainText(&printer, historyPrintLines(lines)))
        MessageBox::error(
            this, QStringLiteral("Stampa"),
            QStringLiteral(
                "Impossibile stampare lo storico delle versioni sulla stampante scelta."));
}

void ShowHistory(QWidget *parent)
{
    // The dialog lives on the stack and is destroyed when the modal run returns.
    TdlgHistory dialog(parent);
    dialog.ShowHistory();
}
