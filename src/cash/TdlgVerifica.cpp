/*
 * Shows the findings of a regularity check for a period and, depending on the mode, either offers
 * only Chiudi or asks whether to go on despite them. The constructor copies each finding into an
 * in-memory table of seven fields; the grid displays that table and the export button reads it.
 * When a showDocument callback is given, it opens the printable form over the dialog. With
 * findings in BeforeRegistration or BeforeFiling mode, a bold question and two buttons appear:
 * Accepted means go on, and Rejected, the default, means stop.
 */
#include "cash/TdlgVerifica.h"

#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/LayoutMemory.h"
#include "widgets/WindowParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// "Buoni verificati: 12. Rilievi: 3 su 2 buoni."
QString outcome(const RegularityCheck::Result &result)
{
    // Vouchers are counted as runs of equal voucherId in consecutive findings, so findings for ids
    // 7, 7, 9 count 2. With 12 vouchers checked this gives "Buoni verificati: 12. Rilievi: 3 su 2
    // buoni.", and a single voucher reads "un buono".
    const qsizetype found = result.findings.size();
    const QString checked = QStringLiteral("Buoni verificati: %1. ").arg(result.vouchers);
    if (found == 0)
        return checked + QStringLiteral("Nessun rilievo.");
    qsizetype vouchers = 0;
    for (qsizetype i = 0; i < found; ++i)
        if (i == 0 || result.findings.at(i).voucherId != result.findings.at(i - 1).voucherId)
            ++vouchers;
    return checked
        + QStringLiteral("Rilievi: %1 su %2.")
              .arg(found)
              .arg(vouchers == 1 ? QStringLiteral("un buono")
                                 : QStringLiteral("%1 buoni").arg(vouchers));
}
} // namespace

TdlgVerifica::TdlgVerifica(const RegularityCheck::Result &result,
                           const RegularityDocument::Period &period, Mode mode,
                           ShowDocument showDocument, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgVerifica"));
    setWindowTitle(QStringLiteral("VERIFICA DI REGOLARITÀ"));
    auto *title = WindowParts::titleLabel(
        QStringLiteral("VERIFICA DI REGOLARITÀ - ") + period.text().toUpper(), this);
    title->setObjectName(QStringLiteral("lblTitolo"));
    lblEsito = new QLabel(outcome(result), this);
    lblEsito->setObjectName(QStringLiteral("lblEsito"));
    lblEsito->setWordWrap(true);
    lblEsito->setContentsMargins(8, 6, 8, 6);
    // asking is false in Review mode and whenever there are no findings; then only Chiudi is
    // offered.
    const bool asking = mode != Mode::Review && !result.findings.isEmpty();
    const bool filing = mode == Mode::BeforeFiling;
    QLabel *question = nullptr;
    if (asking) {
        question = new QLabel(
            filing
                ? QStringLiteral("Il conto giudiziale si forma solo se i rilievi sono accettati: "
                                 "accettandoli, il conto viene firmato e depositato così "
                                 "come i buoni sono. Vuoi accettare i rilievi e proseguire?")
                : QStringLiteral("Dopo la registrazione i buoni non si possono più "
                                 "correggere. Vuoi registrare comunque il rendiconto?"),
            this);
        question->setObjectName(QStringLiteral("lblDomanda"));
        question->setWordWrap(true);
        question->setContentsMargins(8, 0, 8, 6);
        QFont bold = question->font();
        bold.setBold(true);
        question->setFont(bold);
    }

    m_rows.setObjectName(QStringLiteral("mtRilievi"));
    m_rows.addField(QStringLiteral("Rendiconto"), FieldType::Integer);
    m_rows.addField(QStringLiteral("Buono"), FieldType::Integer);
    m_rows.addField(QStringLiteral("Data"), FieldType::Date);
    m_rows.addField(QStringLiteral("Fornitore"), FieldType::String);
    m_rows.addField(QStringLiteral("Importo"), FieldType::Float);
    m_rows.addField(QStringLiteral("Rilievo"), FieldType::String);
    m_rows.addField(QStringLiteral("Dettaglio"), FieldType::String);
    m_rows.open();
    QVector<QVector<QVariant>> rows;
    rows.reserve(result.findings.size());
    // Each row's values follow the order of the addField calls above, and rows keep the order of
    // result.findings, so the two lists must change together.
    for (const RegularityCheck::Finding &f : result.findings)
        rows << QVector<QVariant> {f.statementNumber,
                                   f.voucherNumber,
                                   f.date.isSet() ? QVariant(f.date.toIso()) : QVariant(),
                                   f.supplier,
                                   f.amount,
                                   f.text(),
                                   f.detail};
    m_rows.setRecords(std::move(rows));

    grdRilievi = new DataGrid(&m_rows, this);
    grdRilievi->setObjectName(QStringLiteral("grdRilievi"));
    grdRilievi->addColumn(QStringLiteral("Rendiconto"), QStringLiteral("Rend."));
    grdRilievi->addColumn(QStringLiteral("Buono"), QStringLiteral("Buono n."));
    grdRilievi->addColumn(QStringLiteral("Data"), QStringLiteral("Data"));
    grdRilievi->addColumn(QStringLiteral("Fornitore"), QStringLiteral("Fornitore"),
                          ColumnFormat::Auto, 220);
    grdRilievi->addColumn(QStringLiteral("Importo"), QStringLiteral("Importo"),
                          ColumnFormat::Money);
    grdRilievi->addColumn(QStringLiteral("Rilievo"), QStringLiteral("Rilievo"), ColumnFormat::Auto,
                          250);
    grdRilievi->addColumn(QStringLiteral("Dettaglio"), QStringLiteral("Dettaglio"),
                          ColumnFormat::Auto, 360);
    LayoutMemory::keepGrid(grdRilievi);

    QPushButton *export_ = GridExport::addPushButton(this, grdRilievi, period.title());
    // The '&' makes the export button's first letter an Alt shortcut, like the other buttons here.
    export_->setText(QLatin1Char('&') + export_->text());
    btnDocumento = new QPushButton(QStringLiteral("&Documento..."), this);
    btnDocumento->setObjectName(QStringLiteral("btnDocumento"));
    btnDocumento->setAutoDefault(false);
    btnDocumento->setToolTip(QStringLiteral("La verifica come documento: anteprima, stampa e PDF"));
    // The callback is checked again at click time, even though the button is disabled when there
    // is none.
    connect(btnDocumento, &QPushButton::clicked, this, [this, showDocument] {
        if (showDocument)
            showDocument(this);
    });
    // Without a callback the button stays in sight but greyed.
    btnDocumento->setEnabled(bool(showDocument));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    buttons->addWidget(export_);
    buttons->addWidget(btnDocumento);
    buttons->addStretch(1);
    if (asking) {
        // Going on is the user's explicit choice: Enter and Esc both stop (the statement stays
        // open, the account is not filed).
        auto *goOn = new QPushButton(filing ? QStringLiteral("&Accetta e prosegui")
                                            : QStringLiteral("&Registra comunque"),
                                     this);
        goOn->setObjectName(filing ? QStringLiteral("btnAccetta") : QStringLiteral("btnRegistra"));
        goOn->setAutoDefault(false);
        auto *stop = new QPushButton(
            filing ? QStringLiteral("&Interrompi") : QStringLiteral("&Non registrare"), this);
        stop->setObjectName(filing ? QStringLiteral("btnInterrompi")
                                   : QStringLiteral("btnNonRegistrare"));
        stop->setDefault(true);
        connect(goOn, &QPushButton::clicked, this, &QDialog::accept);
        connect(stop, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(goOn);
        buttons->addWidget(stop);
    } else {
        auto *close = new QPushButton(QStringLiteral("&Chiudi"), this);
        close->setObjectName(QStringLiteral("btnChiudi"));
        close->setDefault(true);
        // Chiudi accepts rather than rejects. In a mode that asks but has no findings, closing
        // therefore counts as going on, and the caller registers or files as usual.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(close);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(title);
    layout->addWidget(lblEsito);
    if (question)
        layout->addWidget(question);
    layout->addWidget(grdRilievi, 1);
    layout->addLayout(buttons);
    resize(1120, 540);
}
