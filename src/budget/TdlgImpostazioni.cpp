/*
 * Edits the office settings: the cash threshold, the proposed CIG exemption and the list of
 * generic descriptions. edit() reads the stored settings and loads them into the form. typed()
 * reads them back, cleaning the word list. Only the threshold is checked before store() hands the
 * settings to the ledger, and the ledger's result is not kept.
 */
#include "budget/TdlgImpostazioni.h"

#include "data/Ledger.h"
#include "data/TDm.h"
#include "data/TableDefs.h"
#include "widgets/MoneyEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TdlgImpostazioni::TdlgImpostazioni(TDm &dm, QWidget *parent)
    : RecordDialog(QStringLiteral("Impostazioni dell'ufficio"), "dlgImpostazioni", parent), m_dm(dm)
{
    m_threshold = new MoneyEdit(this);
    m_threshold->setObjectName(QStringLiteral("edSogliaContanti"));
    m_threshold->setMaximumWidth(160);
    form()->addRow(QStringLiteral("&Soglia dei pagamenti in contanti"), m_threshold);
    auto *thresholdHint
        = new QLabel(QStringLiteral("Un pagamento in contanti di questo importo o più a uno "
                                    "stesso beneficiario è rifiutato (art. 49 D.Lgs 231/2007)."),
                     this);
    thresholdHint->setWordWrap(true);
    form()->addRow(QString(), thresholdHint);
    m_cigExemption = addText(QStringLiteral("&Esenzione dal CIG proposta"), "edEsenzioneCig",
                             TableDefs::buoniAggiuntivi(), "ESENZIONE_CIG");
    m_cigExemption->setPlaceholderText(
        QStringLiteral("es. spesa economale esclusa dalla tracciabilità"));
    m_genericWords = new QPlainTextEdit(this);
    m_genericWords->setObjectName(QStringLiteral("edParoleGeneriche"));
    // Tab moves to the next field instead of typing a tab into the list.
    m_genericWords->setTabChangesFocus(true);
    form()->addRow(QStringLiteral("&Descrizioni generiche\n(una per riga)"), m_genericWords);
    finishLayout();
    setMinimumWidth(680); // the exemption is a sentence, read whole
}

int TdlgImpostazioni::edit()
{
    // The settings are read afresh on every edit(), so each run starts from what is stored.
    const Budget::Settings settings = Budget::settings(m_dm);
    m_threshold->setValue(settings.cashThreshold);
    m_cigExemption->setText(settings.cigExemption);
    m_cigExemption->setCursorPosition(0); // the reason's beginning, not its end
    m_genericWords->setPlainText(settings.genericWords.join(u'\n'));
    return run();
}

Budget::Settings TdlgImpostazioni::typed() const
{
    Budget::Settings settings;
    settings.cashThreshold = m_threshold->value();
    settings.cigExemption = m_cigExemption->text().trimmed();
    settings.genericWords.clear();
    // Each line has its spaces trimmed and collapsed, and empty lines and case-insensitive repeats
    // are dropped, keeping the first spelling. The lines "Varie", "  varie ", "Spese   diverse"
    // and "" give "Varie" and "Spese diverse".
    for (const QString &line : m_genericWords->toPlainText().split(u'\n')) {
        const QString word = line.simplified();
        if (!word.isEmpty() && !settings.genericWords.contains(word, Qt::CaseInsensitive))
            settings.genericWords << word;
    }
    return settings;
}

QStringList TdlgImpostazioni::problems() const
{
    // A threshold of zero or less is the only problem. An empty exemption or an empty word list
    // may be stored.
    if (m_threshold->value() <= 0.0)
        return {QStringLiteral("la soglia dei pagamenti in contanti deve essere maggiore di "
                               "zero")};
    return {};
}

void TdlgImpostazioni::store()
{
    Ledger(m_dm).storeSettings(typed());
}
