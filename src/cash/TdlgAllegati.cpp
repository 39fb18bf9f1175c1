/*
 * Lists the documents attached to a voucher with their size and integrity state, and lets the user
 * add, open or remove them within the rights the caller grants. showFor stores the voucher and its
 * Attachments::Access, fills the list through reload and runs the dialog modally. Each add or
 * remove goes through Attachments::add or Attachments::remove and is followed by reload, which
 * rebuilds the rows from what Attachments reports. updateCommands sets the buttons from the access
 * and the current row, at each reload and each change of row. The state text in the third column
 * is also what btnApriClick reads back to refuse links and to ask before opening a document that
 * is not intact.
 */
#include "cash/TdlgAllegati.h"

#include "data/Codes.h"
#include "data/TDm.h"
#include "einvoice/EInvoiceFile.h"
#include "reports/InvoiceDocument.h"
#include "reports/ReportVariables.h"
#include "reports/preview/ReportShow.h"
#include "widgets/Choosers.h"
#include "widgets/CommandGuard.h"
#include "widgets/LayoutMemory.h"
#include "widgets/MessageBox.h"
#include "widgets/UrlOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Allegati");

QString stateText(Attachments::State state)
{
    switch (state) {
    case Attachments::State::Intact:
        return QStringLiteral("Integro");
    case Attachments::State::Altered:
        return QStringLiteral("Alterato dopo l'inserimento");
    case Attachments::State::Missing:
        return QStringLiteral("Mancante");
    case Attachments::State::Link:
        return QStringLiteral("Collegamento simbolico, non seguito");
    }
    // Reached only for a value outside the four states; the column is then left empty.
    return QString();
}

QString accessText(Attachments::Access access)
{
    switch (access) {
    case Attachments::Access::AddAndRemove:
        return QStringLiteral("Buono non pagato: si possono aggiungere e rimuovere documenti; "
                              "dopo il pagamento solo aggiungerne.");
    case Attachments::Access::AddOnly:
        return QStringLiteral("Buono pagato: si possono aggiungere documenti, non rimuoverli.");
    case Attachments::Access::ReadOnly:
        return QStringLiteral("Rendiconto registrato: i documenti si possono consultare, non "
                              "aggiungere né rimuovere.");
    }
    // Reached only for a value outside the three kinds of access; the label is then empty.
    return QString();
}

} // namespace

TdlgAllegati::TdlgAllegati(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgAllegati"));
    setModal(true);
    resize(620, 360);

    lstAllegati = new QTreeWidget(this);
    lstAllegati->setObjectName(QStringLiteral("lstAllegati"));
    lstAllegati->setHeaderLabels(
        {QStringLiteral("Documento"), QStringLiteral("Dimensione"), QStringLiteral("Stato")});
    lstAllegati->setRootIsDecorated(false);
    lstAllegati->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lstAllegati->header()->setStretchLastSection(false);
    lstAllegati->header()->resizeSection(1, 100);
    lstAllegati->header()->resizeSection(2, 190);

    lblConsentito = new QLabel(this);
    lblConsentito->setObjectName(QStringLiteral("lblConsentito"));
    lblConsentito->setWordWrap(true);

    btnAggiungi = new QPushButton(QStringLiteral("&Aggiungi..."), this);
    btnAggiungi->setObjectName(QStringLiteral("btnAggiungi"));
    btnApri = new QPushButton(QStringLiteral("A&pri"), this);
    btnApri->setObjectName(QStringLiteral("btnApri"));
    btnRimuovi = new QPushButton(QStringLiteral("&Rimuovi"), this);
    btnRimuovi->setObjectName(QStringLiteral("btnRimuovi"));
    btnChiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    btnChiudi->setObjectName(QStringLiteral("btnChiudi"));
    // Only Chiudi is a default button, so Enter closes the dialog instead of pressing Aggiungi,
    // Apri or Rimuovi.
    for (QPushButton *button : {btnAggiungi, btnApri, btnRimuovi})
        button->setAutoDefault(false);
    btnChiudi->setDefault(true);

    connect(btnAggiungi, &QPushButton::clicked, this, &TdlgAllegati::btnAggiungiClick);
    connect(btnApri, &QPushButton::clicked, this, &TdlgAllegati::btnApriClick);
    connect(btnRimuovi, &QPushButton::clicked, this, &TdlgAllegati::btnRimuoviClick);
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstAllegati, &QTreeWidget::itemDoubleClicked, this, &TdlgAllegati::btnApriClick);
    // Each change of current row sets the buttons again for the new selection.
    connect(lstAllegati, &QTreeWidget::currentItemChanged, this, &TdlgAllegati::updateCommands);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAggiungi);
    buttons->addWidget(btnApri);
    buttons->addWidget(btnRimuovi);
    buttons->addStretch(1);
    buttons->addWidget(btnChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lstAllegati, 1);
    layout->addWidget(lblConsentito);
    layout->addLayout(buttons);
    // The window is remembered under the object name given at the top, so that name has to be set
    // before this call.
    LayoutMemory::keepWindow(this, objectName());
}

void TdlgAllegati::showFor(const Attachments::Voucher &voucher, const QString &caption,
                           Attachments::Access access)
{
    // Voucher and access are stored first because reload and updateCommands read them.
    m_voucher = voucher;
    m_access = access;
    setWindowTitle(QStringLiteral("Allegati - %1").arg(caption));
    lblConsentito->setText(accessText(access));
    reload();
    // A problem with the voucher's folder is reported over the already filled list, before the
    // dialog runs.
    if (const QString problem = Attachments::folderProblem(voucher); !problem.isEmpty())
        MessageBox::warning(this, kCaption, problem);
    // Blocks until the dialog closes; each add or remove has already been carried out through
    // Attachments by then.
    exec();
}

void TdlgAllegati::reload()
{
    // Rebuilt from scratch each time, so the rows reflect what Attachments::list and stateOf
    // report at this moment.
    lstAllegati->clear();
    const QDir folder(Attachments::folderOf(m_voucher));
    for (const Attachments::Item &item : Attachments::list(m_voucher)) {
        const Attachments::State state = Attachments::stateOf(m_voucher, item);
        const QFileInfo info(folder.filePath(item.name));
        auto *row = new QTreeWidgetItem(lstAllegati);
        row->setText(0, item.name);
        // A link's size would be that of what it points to, which is not read.
        row->setText(1,
                     state == Attachments::State::Missing || state == Attachments::State::Link
                         ? QString()
                         : QLocale().formattedDataSize(info.size()));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        row->setText(2, stateText(state));
        // The stored SHA-256 shows on hover, beside the file's name.
        row->setToolTip(0, QStringLiteral("SHA-256: %1").arg(item.sha256));
        // Altered, Missing and Link rows have their state drawn in red.
        if (state != Attachments::State::Intact)
            row->setForeground(2, Qt::red);
    }
    // Setting the current item fires currentItemChanged; an empty list fires nothing, hence the
    // explicit updateCommands below.
    if (lstAllegati->topLevelItemCount() > 0)
        lstAllegati->setCurrentItem(lstAllegati->topLevelItem(0));
    updateCommands();
}

void TdlgAllegati::updateCommands()
{
    // A row counts as selected when selectedName returns a non-empty name.
    const bool any = !selectedName().isEmpty();
    // Adding needs any access but ReadOnly; removing needs AddAndRemove and a selected row;
    // opening needs only a selected row.
    btnAggiungi->setEnabled(m_access != Attachments::Access::ReadOnly);
    btnRimuovi->setEnabled(m_access == Attachments::Access::AddAndRemove && any);
    btnApri->setEnabled(any);
}

QString TdlgAllegati::selectedName() const
{
    const QTreeWidgetItem *item = lstAllegati->currentItem();
    return item ? item->text(0) : QString();
}

void TdlgAllegati::btnAggiungiClick()
{
    // Checked again because the method is public and can be called whatever the button's state.
    if (m_access == Attachments::Access::ReadOnly)
        return;
    Choosers::FileRequest request;
    request.caption = QStringLiteral("Allega un documento");
    request.proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.filters = QStringLiteral("Documenti e immagini (*.pdf *.jpg *.jpeg *.png);;"
                                     "Documenti PDF (*.pdf);;Immagini (*.jpg *.jpeg *.png)");
    const QString path = Choosers::chooseFile(this, request);
    // An empty path means the user cancelled the chooser.
    if (path.isEmpty())
        return;
    QString error;
    const QString stored = Attachments::add(m_voucher, path, &error);
    // An empty stored name means the document was not added; error then carries the reason shown
    // after the file's name.
    if (stored.isEmpty()) {
        MessageBox::error(this, kCaption,
                          QStringLiteral("Il documento %1 non è stato allegato.\n%2")
                              .arg(QFileInfo(path).fileName(), error));
        return;
    }
    reload();
    // After reload the first row is current; the row with the name add returned is made current
    // instead when it is found.
    const auto found = lstAllegati->findItems(stored, Qt::MatchExactly, 0);
    if (!found.isEmpty())
        lstAllegati->setCurrentItem(found.first());
}

void TdlgAllegati::btnApriClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    const QString path = QDir(Attachments::folderOf(m_voucher)).filePath(name);
    // Not null: a non-empty name can only come from the current row.
    const QTreeWidgetItem *item = lstAllegati->currentItem();
    // The state is read back from the third column, so that text must stay exactly what stateText
    // returns.
    if (item->text(2) == stateText(Attachments::State::Link)) {
        MessageBox::error(this, kCaption,
                          Attachments::linkRefusal(Attachments::linkOnTheWay(
                              Attachments::rootOf(m_voucher.dataDir), path)));
        return;
    }
    // The desktop opens a file by its extension: only the kinds a document is kept as go to it,
    // whatever an older version let in.
    const Attachments::Viewer viewer = Attachments::viewerFor(name);
    // A name whose kind Attachments::viewerFor does not recognise is refused before anything is
    // opened.
    if (viewer == Attachments::Viewer::None) {
        MessageBox::error(this, kCaption,
                          QStringLiteral("Il documento %1 non è un PDF, un'immagine JPEG o PNG né "
                                         "una fattura elettronica: il programma non lo apre.")
                              .arg(name));
        return;
    }
    // Links have already returned, so this asks about Altered or Missing documents; the state
    // appears in lowercase, for example "mancante", and anything but Yes stops here.
    if (item->text(2) != stateText(Attachments::State::Intact)
        && MessageBox::question(this, kCaption,
                                QStringLiteral("Il documento %1 non è quello allegato "
                                               "(%2).\nAprirlo comunque?")
                                    .arg(name, item->text(2).toLower()))
            != QMessageBox::Yes)
        return;
    // Electronic invoices are shown by the program's own report instead of going to the desktop.
    if (viewer == Attachments::Viewer::Invoice) {
        showInvoice(path);
        return;
    }
    // Other documents go to the desktop's program; a false result means the file could not be
    // opened that way.
    if (!openExternalUrl(QUrl::fromLocalFile(path)))
        MessageBox::error(this, kCaption,
                          QStringLiteral("Nessun programma del computer apre il documento %1.")
                              .arg(QDir::toNativeSeparators(path)));
}

void TdlgAllegati::showInvoice(const QString &path)
{
    // An electronic invoice is XML for machines: it is shown as the document it stands for.
    CommandGuard::run(this, [&] {
        const EInvoiceFile file = readEInvoiceFile(path);
        ReportVariables variables;
        // The templates are beside the program, the folder above the data.
        InvoiceDocument document(variables,
                                 QDir::cleanPath(m_voucher.dataDir + QStringLiteral("/.."))
                                     + QLatin1Char('/'));
        // For a dataDir of /app/data the templates are sought in /app/; the invoice report gets an
        // empty EntityData.
        ReportShow::show(document.load(file, EntityData {}), this);
    });
}

void TdlgAllegati::btnRimuoviClick()
{
    const QString name = selectedName();
    // Checked again for direct calls: removal needs AddAndRemove access and a selected row.
    if (m_access != Attachments::Access::AddAndRemove || name.isEmpty())
        return;
    if (MessageBox::question(
            this, kCaption,
            QStringLiteral("Rimuovere il documento %1 dagli allegati del buono?").arg(name))
        != QMessageBox::Yes)
        return;
    QString error;
    // A failed removal shows the reason; the list is reloaded either way so it shows what
    // Attachments now reports.
    if (!Attachments::remove(m_voucher, name, &error))
        MessageBox::error(this, kCaption,
                          QStringLiteral("Impossibile rimuovere il documento:\n%1").arg(error));
    reload();
}
