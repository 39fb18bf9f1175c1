/*
 * Edits one fiscal year's record through a RecordBuffer copy. exec or execOn loads a year into the
 * copy and the editors. OKBtnClick writes the editors back with store, refuses a year of zero, and
 * lists the warnings and asks before it accepts. The caller reads year() after the OK result. The
 * year number is shown but never stored back, so it stays as the record or the caller set it.
 */
#include "years/TdlgEsercizio.h"

#include "data/Table.h"
#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/FieldBinding.h"
#include "widgets/MessageBox.h"
#include "widgets/MoneyEdit.h"
#include "widgets/WholeNumberEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The caption of this dialog's message boxes.
const QString kCaption = QStringLiteral("Esercizo Finanziario");

template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
} // namespace

TdlgEsercizio::TdlgEsercizio(Table &years, QWidget *parent)
    : QDialog(parent), m_years(years), m_record(years.def())
{
    setObjectName(QStringLiteral("dlgEsercizio"));
    setWindowTitle(QStringLiteral("Dettaglio Esercizio Finanziario"));

    dAnno = named(new WholeNumberEdit(this), "dAnno");
    // The year is fixed when the record is created.
    makeDisplayOnly(dAnno);
    dOggetto = named(new QLineEdit(this), "dOggetto");
    dOggetto->setMaxLength(100);
    dOggetto->setMinimumWidth(360);
    dNumMandato = named(new WholeNumberEdit(this), "dNumMandato");
    dDataMandato = named(new DateEdit(this), "dDataMandato");
    dImporto = named(new MoneyEdit(this), "dImporto");
    dLimite = named(new MoneyEdit(this), "dLimite");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Anno Fin."), dAnno);
    form->addRow(QStringLiteral("Oggetto"), dOggetto);
    form->addRow(QStringLiteral("N. mandato"), dNumMandato);
    form->addRow(QStringLiteral("Data Mandato"), dDataMandato);
    form->addRow(QStringLiteral("Importo"), dImporto);
    form->addRow(QStringLiteral("Limite Max per singola spesa:"), dLimite);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("&OK"), "OKBtn",
                                                   QStringLiteral("&Annulla"), "CancelBtn");

    addSaveShortcut(this, buttons.ok);
    // Enter walks the fields; only a click or Alt+O confirms.
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgEsercizio::OKBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons.box);
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

int TdlgEsercizio::exec()
{
    // Both paths go through execOn, so a stored year and a new one are loaded and focused the same
    // way.
    return execOn(FiscalYear(RowRecord::fromCurrent(m_years.def(), m_years)));
}

int TdlgEsercizio::execOn(const FiscalYear &year)
{
    m_record.loadOne(year);
    m_record.edit();
    load();
    dOggetto->setFocus();
    return QDialog::exec();
}

void TdlgEsercizio::load()
{
    dAnno->load(m_record.field(QStringLiteral("ANNO")));
    dOggetto->setText(m_record.field(QStringLiteral("OGGETTO")).asString());
    dNumMandato->load(m_record.field(QStringLiteral("NUM_MANDATO")));
    FieldBinding::loadDate(dDataMandato, m_record.field(QStringLiteral("DATA_MANDATO")));
    dImporto->setValue(m_record.field(QStringLiteral("ANTICIPAZIONE")).asFloat());
    dLimite->setValue(m_record.field(QStringLiteral("LIMITE_MAX_SP")).asFloat());
}

void TdlgEsercizio::store()
{
    const QString oggetto = dOggetto->text();
    // An empty subject is stored as a cleared field rather than as an empty string.
    if (oggetto.isEmpty())
        m_record.field(QStringLiteral("OGGETTO")).clear();
    else
        m_record.field(QStringLiteral("OGGETTO")).setAsString(oggetto);
    dNumMandato->store(m_record.field(QStringLiteral("NUM_MANDATO")));
    FieldBinding::storeDate(dDataMandato, m_record.field(QStringLiteral("DATA_MANDATO")));
    // Unlike the mandate number and date, the amounts are always written back as numbers, so store
    // never leaves them empty.
    m_record.field(QStringLiteral("ANTICIPAZIONE")).setAsFloat(dImporto->value());
    m_record.field(QStringLiteral("LIMITE_MAX_SP")).setAsFloat(dLimite->value());
}

// Each check adds its line on its own, so several can appear. For example, anno 2001, numMandato
// 0, a set date, anticipazione 500 and limite 0 give the year, mandate-number and limit lines, in
// that order.
QStringList TdlgEsercizio::warnings(qint64 anno, qint64 numMandato, bool hasDataMandato,
                                    double anticipazione, double limite)
{
    QStringList out;
    // A year below 2002 only draws a warning; a year of zero is refused outright, by OKBtnClick.
    if (anno < 2002)
        out << QStringLiteral("Campo Esercizio Finanziario minore 2002");
    if (numMandato == 0)
        out << QStringLiteral("Campo Num. Mandato mancante;");
    if (!hasDataMandato)
        out << QStringLiteral("Campo Data Mandato mancante;");
    if (anticipazione == 0)
        out << QStringLiteral("Campo Anticipazione mancante;");
    if (limite == 0)
        out << QStringLiteral("Campo Limite Massimo per Singola Spesa mancante;");
    return out;
}

void TdlgEsercizio::OKBtnClick()
{
    // Dates are checked before store, so an unreadable date leaves the copy untouched.
    if (!FieldBinding::datesReadable(this, {dDataMandato}))
        return;
    store();
    // The year is read from the copy, because dAnno's text is never stored.
    const qint64 anno = m_record.field(QStringLiteral("ANNO")).asInteger();
    if (anno == 0) {
        MessageBox::error(this, kCaption,
                          QStringLiteral("Campo Esercizio Finanziario obbligatorio"));
        return;
    }
    const QStringList found
        = warnings(anno, m_record.field(QStringLiteral("NUM_MANDATO")).asInteger(),
                   m_record.field(QStringLiteral("DATA_MANDATO")).asDate().isSet(),
                   m_record.field(QStringLiteral("ANTICIPAZIONE")).asFloat(),
                   m_record.field(QStringLiteral("LIMITE_MAX_SP")).asFloat());
    if (!found.isEmpty()) {
        const QString text
            = QStringLiteral("Attenzione sono state rilevate le seguenti segnalazioni:\n\n")
            + found.join(QLatin1Char('\n')) + QStringLiteral("\n\nSalvare i dati comunque?");
        // No is the default answer, so pressing Enter on the question keeps the dialog open for
        // correction.
        if (MessageBox::question(this, kCaption, text, QMessageBox::No, QMessageBox::Information)
            != QMessageBox::Yes)
            return;
    }
    accept();
}

void TdlgEsercizio::CancelBtnClick()
{
    // QDialog::reject is called by name, because reject() here calls this method and would
    // otherwise recurse.
    QDialog::reject();
}

void TdlgEsercizio::reject()
{
    // Esc and the close box arrive here and take the same path as a direct call to CancelBtnClick.
    CancelBtnClick();
}
