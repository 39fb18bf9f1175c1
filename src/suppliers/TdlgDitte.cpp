/*
 * Shows the fields of one supplier as line edits, each bound by its field name in m_bindings.
 * execOn loads a Supplier into the record buffer, puts the buffer into editing, fills the editors,
 * puts focus on the first one and runs the dialog modally. The save button copies the editors back
 * into the buffer, then runs checkSupplier on the typed text. An error keeps the dialog open. A
 * question the user does not answer Yes also keeps it open. Otherwise the dialog is accepted, and
 * the buffer is left for the caller to read through supplier().
 */
#include "suppliers/TdlgDitte.h"

#include "data/DataSet.h"
#include "data/SupplierCheck.h"
#include "data/TableDefs.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Caption of the message boxes the save check shows.
const QString kCaption = QStringLiteral("Fornitori");
}

TdlgDitte::TdlgDitte(DataSet &suppliers, QWidget *parent)
    : QDialog(parent), m_suppliers(suppliers), m_record(TableDefs::ditte())
{
    setObjectName(QStringLiteral("dlgDitte"));
    setWindowTitle(QStringLiteral("Anagrafica ditta"));
    setModal(true);

    // Created in the order the fields are typed, which is also the order Tab and Enter follow.
    auto *grid = new QGridLayout;
    int row = 0;
    // The label goes in `column` and the editor just right of it across `span` columns. The
    // default span of 3 fills the row. Two fields share a row with span 1: Città in columns 0–1,
    // Prov. in 2–3.
    const auto place = [&](const QString &label, QLineEdit *edit, int column = 0, int span = 3) {
        auto *caption = new QLabel(label, this);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, column);
        grid->addWidget(edit, row, column + 1, 1, span);
    };
    place(QStringLiteral("Ragione Sociale / Cognome Nome"), addField("dbRagSoc", "RagSoc"));
    ++row;
    place(QStringLiteral("Partita Iva / Codice Fiscale"), addField("dbPIva", "PIva"));
    ++row;
    place(QStringLiteral("Città"), addField("dbCitta", "Citta"), 0, 1);
    QLineEdit *prov = addField("dbProv", "Prov");
    makeUpperCase(prov);
    // Four "M" glyphs plus 12 pixels keeps the province field narrow, leaving the width to Città.
    prov->setMaximumWidth(prov->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + 12);
    place(QStringLiteral("Prov."), prov, 2, 1);
    ++row;
    place(QStringLiteral("Indirizzo"), addField("dbIndirizzo", "Indirizzo"));
    ++row;
    place(QStringLiteral("C.A.P."), addField("dbCap", "Cap"), 0, 1);
    ++row;
    place(QStringLiteral("Telefono"), addField("dbTelefono", "Telefono"), 0, 1);
    place(QStringLiteral("Fax"), addField("dbFax", "Fax"), 2, 1);
    ++row;
    place(QStringLiteral("Email"), addField("dbEMail", "EMail"));
    ++row;
    place(QStringLiteral("Referente"), addField("dbReferente", "Referente"));
    // Only column 1, the first editor column, grows with the dialog.
    grid->setColumnStretch(1, 1);

    // The doubled ampersand shows as one: no mnemonic is meant on "Salva & Esci".
    const DialogButtons buttons
        = addDialogButtons(this, QStringLiteral("Salva && Esci"), "btnSalva",
                           QStringLiteral("&Annulla"), "btnAnnulla");
    addSaveShortcut(this, buttons.ok);
    // Enter moves between the fields; only a click saves.
    buttons.ok->setAutoDefault(false);
    buttons.cancel->setAutoDefault(false);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgDitte::btnSalvaClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons.box);
    setMinimumWidth(560);

    // Called last, once every field of the form exists.
    enableEnterToNextField(this);
    highlightFocusedField(this);
}

// The editor is bound to the record field `field` and returned, so that the caller can adjust it,
// as it does with Prov.
QLineEdit *TdlgDitte::addField(const char *name, const char *field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    m_bindings.text(edit, field);
    return edit;
}

int TdlgDitte::execOnCurrent()
{
    // A copy of the table's current row, so the table is not edited by typing in the dialog.
    return execOn(Supplier(RowRecord::fromCurrent(m_record.def(), m_suppliers)));
}

int TdlgDitte::execOnNew()
{
    return execOn(Supplier());
}

int TdlgDitte::execOn(const Supplier &supplier)
{
    // Load, then edit, then bindings.load: the editors show the values of the record as it is
    // being edited.
    m_record.loadOne(supplier);
    m_record.edit();
    m_bindings.load(m_record);
    m_bindings.first()->setFocus();
    return exec();
}

void TdlgDitte::btnSalvaClick()
{
    // Stored first: even when a check keeps the dialog open, the buffer already holds what was
    // typed.
    m_bindings.store(m_record);
    const SupplierCheck check
        = checkSupplier([this](const QString &field) { return m_bindings.textOf(field); });
    // An error leaves the dialog open and puts focus back on the first field.
    if (!check.error.isEmpty()) {
        MessageBox::error(this, kCaption, check.error);
        m_bindings.first()->setFocus();
        return;
    }
    // A question is a warning the user may accept; any answer other than Yes keeps the dialog
    // open.
    if (!check.question.isEmpty()
        && MessageBox::question(this, kCaption, check.question, QMessageBox::Yes,
                                QMessageBox::Information)
            != QMessageBox::Yes) {
        // Back to the code to correct it, the likeliest reason for not saving.
        if (check.taxCodeWrong)
            m_bindings.editorOf(QStringLiteral("PIva"))->setFocus();
        return;
    }
    // Ends exec with Accepted, which the caller checks before reading supplier().
    accept();
}
