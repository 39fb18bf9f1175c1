/*
 * Collects the details of the quarterly cash verification minutes and passes them to
 * Documents::PrintQuarterlyVerification, which builds the report that is then previewed or written
 * as RTF. The Visualizza and Esporta buttons differ only in the action string they pass to
 * PrintQuarterlyVerification. At each showing, showEvent refreshes the responsible person and the
 * proposed quarter, but only in a field that still holds the last proposal, so values the user
 * typed survive. The export goes to exportPath: the user's documents folder, unless setExportPath
 * chose another file.
 */
#include "cash/TFrmVerbaleTrim.h"

#include "core/Date.h"
#include "core/Money.h"
#include "data/TDm.h"
#include "reports/Documents.h"
#include "reports/ReportObjects.h"
#include "reports/preview/ReportShow.h"
#include "widgets/CommandGuard.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

TFrmVerbaleTrim::TFrmVerbaleTrim(TDm &dm, ReportObjects &reports, Entity entity, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_reports(reports), m_entity(std::move(entity))
{
    setObjectName(QStringLiteral("FrmVerbaleTrim"));
    setWindowTitle(QStringLiteral("Verbale Trimestrale"));
    // With the customize hint and only the title hint, the title bar carries the title without the
    // system buttons, so Chiudi is the button meant for closing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *heading = new QLabel(QStringLiteral("Informazioni per il Verbale"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    // Only the four quarters can be chosen.
    ComboTrimestre = new QComboBox(this);
    ComboTrimestre->setObjectName(QStringLiteral("ComboTrimestre"));
    // The combo index is the quarter handed to the minutes, 0 for Primo up to 3 for Quarto, the
    // same numbering proposedQuarter returns.
    ComboTrimestre->addItems({QStringLiteral("Primo"), QStringLiteral("Secondo"),
                              QStringLiteral("Terzo"), QStringLiteral("Quarto")});
    TxtResponsabile = new QLineEdit(this);
    TxtResponsabile->setObjectName(QStringLiteral("TxtResponsabile"));
    // Today's date is proposed as text; whatever the user leaves here is printed as typed and is
    // not checked as a date.
    DataVerbale = new QLineEdit(Date::today().toText(), this);
    DataVerbale->setObjectName(QStringLiteral("DataVerbale"));
    SedeDeposito = new QLineEdit(this);
    SedeDeposito->setObjectName(QStringLiteral("SedeDeposito"));
    PerEuro = new QLineEdit(this);
    PerEuro->setObjectName(QStringLiteral("PerEuro"));
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Tab moves to the next field instead of putting a tab character into the sampled payments.
    RichEdit1->setTabChangesFocus(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Trimestre "), ComboTrimestre);
    form->addRow(QStringLiteral("Responsabile"), TxtResponsabile);
    form->addRow(QStringLiteral("Data Verbale"), DataVerbale);
    form->addRow(QStringLiteral("Il denaro è depositato presso "), SedeDeposito);
    form->addRow(QStringLiteral("per €"), PerEuro);
    form->addRow(new QLabel(QStringLiteral("Pagamenti verificati a campione:"), this));
    form->addRow(RichEdit1);

    auto *visualizza = new QPushButton(QStringLiteral("&Visualizza"), this);
    visualizza->setObjectName(QStringLiteral("btnVisualizza"));
    auto *esporta = new QPushButton(QStringLiteral("&Esporta in RTF"), this);
    esporta->setObjectName(QStringLiteral("btnEsporta"));
    auto *chiudi = new QPushButton(QStringLiteral("&Chiudi"), this);
    chiudi->setObjectName(QStringLiteral("btnChiudi"));
    connect(visualizza, &QPushButton::clicked, this, &TFrmVerbaleTrim::btnVisualizzaClick);
    connect(esporta, &QPushButton::clicked, this, &TFrmVerbaleTrim::btnEsportaClick);
    // Chiudi only accepts the dialog, so every field keeps its contents for the next showing.
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(visualizza);
    buttons->addWidget(esporta);
    buttons->addWidget(chiudi);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(520);
    highlightFocusedField(this);
}

int TFrmVerbaleTrim::proposedQuarter(int openYear, const QDate &today)
{
    // A year already gone by has all its quarters ended: the fourth (index 3) is proposed.
    if (openYear < today.year())
        return 3;
    // A year not yet begun has no ended quarter, so the first is proposed.
    if (openYear > today.year())
        return 0;
    // In the current year this gives the last ended quarter: in May (5-1)/3-1 = 0, the first; in
    // December (12-1)/3-1 = 2, the third; in February (2-1)/3-1 = -1, raised to 0.
    return qMax(0, (today.month() - 1) / 3 - 1);
}

void TFrmVerbaleTrim::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Made at the start of the run, the window would otherwise keep the responsible person of
    // that moment (an entity filled in later printed "tenuta dall'Economo .") and propose the
    // first quarter in December.
    if (TxtResponsabile->text() == m_proposedResponsible) {
        // At the first showing both the field and m_proposedResponsible are empty, so the entity's
        // responsible person is filled in; with no entity callback set the proposal is empty.
        m_proposedResponsible = m_entity ? m_entity().responsible : QString();
        TxtResponsabile->setText(m_proposedResponsible);
    }
    // The combo starts at index 0 and m_proposedQuarter at 0, so the first showing always proposes
    // a quarter; a quarter the user picked is left alone.
    if (ComboTrimestre->currentIndex() == m_proposedQuarter) {
        Table &years = m_dm.ttEsercizi;
        // The open year is the ANNO of the current ttEsercizi row when that table is open and has
        // rows, otherwise the calendar year.
        const int openYear = years.isActive() && !years.isEmpty()
            ? int(years.field(QStringLiteral("ANNO")).asInteger())
            : Date::today().year();
        m_proposedQuarter = proposedQuarter(openYear, Date::today().toQDate());
        ComboTrimestre->setCurrentIndex(m_proposedQuarter);
    }
}

QString TFrmVerbaleTrim::exportPath() const
{
    // A path set through setExportPath takes precedence over the documents folder.
    if (!m_exportPath.isEmpty())
        return m_exportPath;
    // The office's fixed file, in a folder every user has and finds.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Verbale.rtf"));
}

void TFrmVerbaleTrim::btnVisualizzaClick()
{
    PrintQuarterlyVerification(ComboTrimestre->currentIndex(), QStringLiteral("Visualizza"));
}

void TFrmVerbaleTrim::btnEsportaClick()
{
    PrintQuarterlyVerification(ComboTrimestre->currentIndex(), QStringLiteral("Esporta"));
}

void TFrmVerbaleTrim::PrintQuarterlyVerification(int index, const QString &action)
{
    CommandGuard::run(this, [&] {
        Documents::QuarterlyMinutes minutes;
        minutes.quarter = index;
        minutes.date = DataVerbale->text();
        minutes.responsible = TxtResponsabile->text();
        minutes.depositedAt = SedeDeposito->text();
        // A typed "4715,30" is printed as every other amount of the minutes, "4.715,30".
        double deposit = 0.0;
        const QString typed = PerEuro->text().trimmed();
        // An empty field, or text MoneyEdit::parse rejects, is printed exactly as the user typed
        // it.
        minutes.depositAmount
            = !typed.isEmpty() && MoneyEdit::parse(typed, QLocale(), false, &deposit)
            ? formatMoney(deposit)
            : PerEuro->text();
        minutes.sampledPayments = RichEdit1->toPlainText();
        // An empty EntityData stands in when no entity callback is set.
        ReportObject &report = Documents::PrintQuarterlyVerification(
            m_reports, m_dm, m_entity ? m_entity() : EntityData {}, minutes);
        // Lives until the lambda returns, so it spans both the preview and the export paths below.
        SuspendedDisplay years(m_dm.ttEsercizi);
        // Any action string other than Visualizza leads to the export.
        if (action == QLatin1String("Visualizza")) {
            ReportShow::show(report, this);
            return;
        }
        // The report is prepared before any file is touched, so a preparation failure leaves an
        // earlier export in place.
        if (!report.prepare()) {
            ReportShow::showError(report, this);
            return;
        }
        const QString target = exportPath();
        // The target folder is created if missing, and an earlier file at the target is removed
        // before the new one is written.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QCoreApplication::processEvents();
        // On failure the report's error text is shown and the confirmation with the path is
        // skipped.
        if (!report.exportTo(m_reports.frRTFExport1, target)) {
            MessageBox::error(this, MessageBox::applicationCaption(), report.error().text());
            return;
        }
        QCoreApplication::processEvents();
        MessageBox::information(
            this, QStringLiteral("Avviso"),
            QStringLiteral("Il Verbale è Stato salvato nel file: ")
                + QDir::toNativeSeparators(target)
                + QStringLiteral("\n\nIn caso di problema nell'apertura del file appena "
                                 "generato, si invita a chiudere questo applicativo."));
    });
}
