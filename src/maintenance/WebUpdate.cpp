/*
 * Holds two modal dialogs about updates. TdlgSpotBox reminds the user that the check can be run
 * from the "?" menu: "Si" accepts, "No" rejects, and its underlined address label composes a mail
 * through ComposeMail when clicked. TdlgWWWUpdate drives an AutoUpgrader owned by the dialog.
 * OKBtnClick sets the source and the version to compare, disables its button and calls
 * CheckUpdate; the upgrader's signals then move the bar and enable the button again. Any close
 * that rejects the dialog cancels the upgrader first.
 */
#include "maintenance/WebUpdate.h"

#include "core/ProgramInfo.h"
#include "maintenance/AutoUpgrader.h"
#include "maintenance/SupportMail.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TdlgSpotBox::TdlgSpotBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSpotBox"));
    setWindowTitle(QStringLiteral("Verifica disponibilità aggiornamento programma"));
    setModal(true);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Image1"));
    // A stock style icon is used, and the accessible name gives screen readers a word for the
    // picture.
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    picture->setAccessibleName(QStringLiteral("Aggiornamento"));
    picture->setAlignment(Qt::AlignTop);
    auto *text = new QLabel(panel);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    // %1 is filled with kInformationAddress, the same address the label below sends mail to.
    text->setText(
        QStringLiteral("E' possibile verificare la disponibilità di una versione più recente "
                       "del programma utilizzando il comando \"Aggiornamento tramite WEB\" "
                       "del menu \"?\".\n"
                       "Per informazioni: telefono 0461 123456, e-mail %1")
            .arg(QLatin1String(kInformationAddress)));
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(picture);
    panelLayout->addWidget(text, 1);

    auto *question = new QLabel(
        QStringLiteral(
            "Desideri verificare la disponibilità di una versione più recente del programma ora?"),
        this);
    question->setObjectName(QStringLiteral("Label2"));
    question->setWordWrap(true);

    Label3 = new QLabel(QStringLiteral("Scrivi a ") + QLatin1String(kInformationAddress), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setCursor(Qt::PointingHandCursor);
    QFont linkFont = Label3->font();
    linkFont.setUnderline(true);
    Label3->setFont(linkFont);
    // The label has no click signal of its own; eventFilter turns a left-button release on it into
    // Label3Click.
    Label3->installEventFilter(this);

    auto *yes = new QPushButton(QStringLiteral("&Si"), this);
    yes->setObjectName(QStringLiteral("OKBtn"));
    yes->setDefault(true);
    auto *no = new QPushButton(QStringLiteral("&No"), this);
    no->setObjectName(QStringLiteral("CancelBtn"));
    no->setAutoDefault(false);
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects as well

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label3);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(question);
    layout->addLayout(buttons);
    // The wrapped texts need the height they take at this width, which the plain size hint
    // (worked out at a width of its own) does not give: the reminder would be cut at the bottom.
    constexpr int kWidth = 480;
    resize(kWidth, qMax(sizeHint().height(), layout->totalHeightForWidth(kWidth)));
}

void TdlgSpotBox::Label3Click()
{
    // The address is taken from its Latin-1 bytes and passed to ComposeMail along with entityName.
    ComposeMail(this, QString::fromLatin1(kInformationAddress), entityName);
}

bool TdlgSpotBox::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release acts, as on a link; the press and the other buttons pass on to
    // the default handling.
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Label3Click();
        // Returning true consumes the release, so the label does not handle it again.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

TdlgWWWUpdate::TdlgWWWUpdate(const QString &installDir, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgWWWUpdate"));
    setWindowTitle(QStringLiteral("Aggiornamento via Internet"));
    setModal(true);

    Label1 = new QLabel(
        QStringLiteral("Il programma effettuerà una verifica sulla disponibilità di una "
                       "versione più recente del  programma  e nel caso affermativo "
                       "avvierà la procedura di aggiornamento."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);

    avviaagg = new QPushButton(QStringLiteral("Avvia Aggiornamento"), this);
    avviaagg->setObjectName(QStringLiteral("avviaagg"));
    avviaagg->setDefault(true);
    esciagg = new QPushButton(QStringLiteral("Non Aggiornare"), this);
    esciagg->setObjectName(QStringLiteral("esciagg"));
    esciagg->setAutoDefault(false);
    connect(avviaagg, &QPushButton::clicked, this, &TdlgWWWUpdate::OKBtnClick);
    // esciagg goes to the overridden reject, as Esc does, so both stop a transfer that is still
    // running.
    connect(esciagg, &QPushButton::clicked, this, &TdlgWWWUpdate::reject);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    // The upgrader is a child of the dialog and is destroyed with the window.
    aup1 = new AutoUpgrader(this);
    aup1->setObjectName(QStringLiteral("aup1"));
    // InstallDir is set here, before anything runs; the check itself starts only in OKBtnClick.
    aup1->InstallDir = installDir;
    connect(aup1, &AutoUpgrader::progress, this, &TdlgWWWUpdate::aup1Progress);
    connect(aup1, &AutoUpgrader::noUpdateAvailable, this, &TdlgWWWUpdate::aup1NoUpdateAvailable);
    connect(aup1, &AutoUpgrader::aborted, this, &TdlgWWWUpdate::aup1Aborted);
    // Each way a check can end enables the start button again: updated here, noUpdateAvailable and
    // aborted in their own slots.
    connect(aup1, &AutoUpgrader::updated, this, [this] { avviaagg->setEnabled(true); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(avviaagg);
    buttons->addWidget(esciagg);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 1);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);
    resize(420, 170);
}

void TdlgWWWUpdate::OKBtnClick()
{
    // A click while a check is running does nothing, so two checks never overlap.
    if (aup1->isBusy())
        return;
    // The modem notice appears before every check and must be dismissed before the check starts.
    MessageBox::message(
        this,
        QStringLiteral("Si avverte che se si dispone di una connessione diretta ad Internet\n"
                       "tramite Modem, tale connessione non sarà automaticamente chiusa  al\n"
                       "termine della procedura di aggiornamento. Quindi la connessione dovrà\n"
                       "essere chiusa manualmente"));
    aup1->InfoFileURL = updateInfoUrl();
    aup1->VersionControl = AutoUpgrader::Comparison::ByNumber;
    // The version compared is the program's own kVersion, compared by number.
    aup1->VersionDate = QString::fromLatin1(ProgramInfo::kVersion);
    // One check at a time: the button comes back when the check ends, however it ends.
    avviaagg->setEnabled(false);
    aup1->CheckUpdate();
    // If CheckUpdate has already finished when it returns, the button comes back at once instead
    // of waiting for a signal.
    if (!aup1->isBusy())
        avviaagg->setEnabled(true);
}

void TdlgWWWUpdate::reject()
{
    // Leaving the dialog breaks off a transfer still running: nothing is installed behind the
    // user's back once the window is gone.
    aup1->cancel();
    QDialog::reject();
}

void TdlgWWWUpdate::aup1Progress(int percent)
{
    // The bar's range is 0 to 100, so the upgrader's percent goes in unchanged.
    ProgressBar1->setValue(percent);
}

void TdlgWWWUpdate::aup1NoUpdateAvailable()
{
    // The title reports the result while the window stays open, so the user can try again or
    // leave.
    setWindowTitle(QStringLiteral("Aggiornamento non disponibile"));
    avviaagg->setEnabled(true);
}

void TdlgWWWUpdate::aup1Aborted()
{
    setWindowTitle(QStringLiteral("Aggiornamento annullato"));
    // An aborted check empties the bar, whereas the no-update case leaves it where it stopped.
    ProgressBar1->setValue(0);
    avviaagg->setEnabled(true);
}
