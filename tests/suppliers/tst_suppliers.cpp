/*
 * Tests the supplier list window TfrmDitte over the real supplier table of a TDm. Each test gets a
 * fresh temporary directory, data module, detail dialog, find dialog and window in init(), and
 * cleanup() destroys them. ModalDriver::onNextModal scripts whichever modal dialog a command opens
 * next. MessageBox scripting records every box shown and supplies the answers queued with
 * setNextAnswer. Messages, captions, icons and buttons are compared exactly. The table's current
 * record is read back to prove where the cursor ended up.
 */
#include "data/TDm.h"
#include "reports/PreparedReport.h"
#include "reports/ReportVariables.h"
#include "reports/preview/PageView.h"
#include "reports/preview/ReportPreview.h"
#include "suppliers/TdlgDitte.h"
#include "suppliers/Tdlgfind.h"
#include "suppliers/TfrmDitte.h"
#include "support/LedgerBuilder.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using FieldValues = QMap<QString, QString>; // dialog field name -> text typed
// Registering the map type lets QTest::addColumn<FieldValues> hold it in data rows.
Q_DECLARE_METATYPE(FieldValues)

namespace {
// Every save question is this heading, then one line per warning, then kWarningsQuestion.
const QString kWarningsHeading
    = QStringLiteral("Attenzione sono state rilevate le seguenti segnalazioni:\n");
const QString kWarningsQuestion = QStringLiteral("\nSi vuole comunque salvare?");
// These seven lines are what a save with only the name typed produces, in the dialog's checking
// order; a subset keeps the same order.
const QString kSevenWarnings = QStringLiteral("Campo Partita Iva/Codice Fiscale mancante;\n"
                                              "Campo Città mancante;\n"
                                              "Campo Provincia mancante;\n"
                                              "Campo Indirizzo mancante;\n"
                                              "Campo Telefono mancante;\n"
                                              "Campo Fax mancante;\n"
                                              "Campo Email mancante;\n");

// Every dialog field is filled, including postal code and contact, so saving it shows no box at
// all (see the "everything" row).
FieldValues everyField()
{
    return {{"dbRagSoc", "ROSSI S.R.L."},  {"dbPIva", "01234567897"},
            {"dbCitta", "Perugia"},        {"dbProv", "PG"},
            {"dbIndirizzo", "Via Roma 1"}, {"dbCap", "06100"},
            {"dbTelefono", "075 123456"},  {"dbFax", "075 654321"},
            {"dbEMail", "info@rossi.it"},  {"dbReferente", "Mario Rossi"}};
}
} // namespace

// The supplier registry over the real supplier table: the list's commands, the detail dialog's
// checks with their exact messages, the search and the printed list.
class TestSuppliers : public QObject
{
    Q_OBJECT
private:
    // Recreated in every init(); unique_ptr lets cleanup() destroy them in a fixed order.
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    std::unique_ptr<TDm> m_dm;
    // Not recreated in init(), so variables set during one test remain for the tests after it.
    ReportVariables m_variables;
    std::unique_ptr<TdlgDitte> m_detail;
    std::unique_ptr<Tdlgfind> m_find;
    std::unique_ptr<TfrmDitte> m_window;

    Table &suppliers() { return m_dm->ttDitte; }
    // Reads the field at the table's current record, which is how the tests check where the cursor
    // stands.
    QString current(const char *field)
    {
        return suppliers().field(QString::fromLatin1(field)).asString();
    }
    // Collects every name by row index in table order, without needing to move to each record.
    QStringList names()
    {
        QStringList out;
        for (int row = 0; row < suppliers().recordCount(); ++row)
            out << suppliers()
                       .rowValue(row, suppliers().fieldIndex(QStringLiteral("RagSoc")))
                       .toString();
        return out;
    }
    void addSuppliers(const QStringList &names)
    {
        for (const QString &name : names)
            LedgerBuilder::addSupplier(*m_dm, name);
        // Leaves the cursor on the first record, the position the commands start from.
        suppliers().first();
    }

private slots:
    void initTestCase() { pinTestEnvironment(); }

    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        // The data module works in the fresh directory and reports through the shared recording
        // host.
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
        m_detail = std::make_unique<TdlgDitte>(suppliers());
        m_find = std::make_unique<Tdlgfind>();
        // The window holds references to the dm, both dialogs and the variables. The last argument
        // supplies the text that the printed list shows as CDENOM.
        m_window
            = std::make_unique<TfrmDitte>(*m_dm, *m_detail, *m_find, m_variables, m_dir->path(),
                                          [] { return QStringLiteral("Comune di Prova"); });
        m_window->resize(1000, 600);
        // The window is shown so that focus and key tests have a real window to activate.
        m_window->show();
        // Scripting begins only after construction, and clearShown discards anything recorded
        // before the test itself runs.
        MessageBox::startScripting();
        MessageBox::clearShown();
    }

    void cleanup()
    {
        MessageBox::stopScripting();
        // The window goes first because it refers to the dialogs and the dm. m_dir is kept until
        // the next init() replaces it.
        m_window.reset();
        m_find.reset();
        m_detail.reset();
        m_dm.reset();
    }

    void theListAsItShows()
    {
        addSuppliers({QStringLiteral("ROSSI S.R.L."), QStringLiteral("BIANCHI S.P.A.")});
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Anagrafica Fornitori"));
        DataGrid *grid = m_window->grid();
        QCOMPARE(grid->bandCount(), 2);
        QCOMPARE(grid->band(0).caption, QStringLiteral("Dati identificativi"));
        QCOMPARE(grid->band(1).caption, QStringLiteral("Località"));
        // The first two columns, the tax code and the name, stay fixed while the others scroll.
        QCOMPARE(grid->fixedColumnCount(), 2);
        QStringList captions;
        for (int c = 0; c < grid->columnCount(); ++c)
            captions << grid->tableModel()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions,
                 QStringList({"Partita Iva/Cod. Fis.", "Ragione Sociale", "Comune", "Prov.",
                              "Indirizzo", "C.A.P."}));
        // The rows are sorted on column 1, the "Ragione Sociale" column.
        QCOMPARE(grid->sortColumn(), 1);
        QCOMPARE(grid->tableModel()->rowCount(), 2);

        // Every command has its key, named in its hint, as in the statement window.
        const QList<QPair<const char *, QKeySequence>> keys {
            {"btnNuovo", QKeySequence::New},
            {"btnModifica", QKeySequence::Open},
            {"btnElimina", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
            {"btnCerca", QKeySequence::Find},
            {"btnStampa", QKeySequence::Print}};
        for (const auto &[name, key] : keys) {
            auto *button = m_window->findChild<QToolButton *>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            QCOMPARE(button->shortcut(), key);
            // The hint ends with the key's native text in parentheses; for btnNuovo on a platform
            // that writes New as "Ctrl+N", the hint ends in "Ctrl+N)".
            QVERIFY(button->toolTip().endsWith(key.toString(QKeySequence::NativeText) + ")"));
        }
        QVERIFY(m_window->findChild<QToolButton *>("btnNuovo")
                    ->toolTip()
                    .startsWith("Nuovo fornitore ("));
    }

    // Opened from the index the list has the keyboard: the arrows move along it and Ctrl+N
    // starts a new supplier.
    void keyboardOnly()
    {
        addSuppliers({QStringLiteral("ROSSI S.R.L."), QStringLiteral("BIANCHI S.P.A.")});
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->setFocus();
        // Focusing the window hands the keyboard focus to the grid's view.
        QCOMPARE(QApplication::focusWidget(), m_window->grid()->view());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The cursor started on the first record, the supplier added second. One Down reaches the
        // supplier added first.
        QCOMPARE(current("RagSoc"), QStringLiteral("ROSSI S.R.L."));
        // The returned flag becomes true once the callback has handled the dialog. Cancelling
        // closes it without saving.
        auto done = ModalDriver::onNextModal([](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Anagrafica ditta"));
            ModalDriver::click(dialog, "btnAnnulla");
        });
        // The key goes to the window, not to the grid, so the shortcut must be window-wide.
        QTest::keySequence(m_window.get(), QKeySequence::New);
        // QTRY_VERIFY keeps the event loop running until the dialog opened by the shortcut has
        // been handled.
        QTRY_VERIFY(*done);
    }

    void saveChecks_data()
    {
        QTest::addColumn<FieldValues>("typed");
        // 0 means no answer is queued; an error box is answered by the script with its only
        // button.
        QTest::addColumn<int>("answer"); // to the question, when one is asked
        QTest::addColumn<QString>("shown"); // the one box shown, empty for none
        QTest::addColumn<bool>("saved");

        FieldValues nameOnly {{"dbRagSoc", "ROSSI S.R.L."}};
        QTest::newRow("name only, saved anyway")
            << nameOnly << int(QMessageBox::Yes)
            << kWarningsHeading + kSevenWarnings + kWarningsQuestion << true;
        QTest::newRow("name only, not saved")
            << nameOnly << int(QMessageBox::No)
            << kWarningsHeading + kSevenWarnings + kWarningsQuestion << false;
        // All fields filled: no box, and the supplier is saved.
        QTest::newRow("everything") << everyField() << 0 << QString() << true;

        // Leaving out postal code and contact still gives no box, because neither field is
        // checked.
        FieldValues noCapNoReferente = everyField();
        noCapNoReferente.remove("dbCap");
        noCapNoReferente.remove("dbReferente");
        QTest::newRow("postal code and contact are not checked")
            << noCapNoReferente << 0 << QString() << true;

        FieldValues someBlank = everyField();
        // Blanks alone count as missing. Only the two affected fields are listed, still in
        // checking order.
        someBlank["dbPIva"] = "   ";
        someBlank.remove("dbFax");
        QTest::newRow("blanks count as missing") << someBlank << int(QMessageBox::Yes)
                                                 << kWarningsHeading
                + "Campo Partita Iva/Codice Fiscale mancante;\nCampo Fax mancante;\n"
                + kWarningsQuestion << true;

        // The code's check character is verified: a digit typed wrong is warned about.
        FieldValues wrongDigit = everyField();
        // The same length with one digit changed gets its own check-digit message instead of
        // "mancante". Answering No keeps the dialog open.
        wrongDigit["dbPIva"] = "01234567890";
        QTest::newRow("a Partita IVA with a wrong digit") << wrongDigit << int(QMessageBox::No)
                                                          << kWarningsHeading
                + "Campo Partita Iva/Codice Fiscale: la cifra di controllo della Partita IVA "
                  "non corrisponde: verificare le cifre digitate;\n"
                + kWarningsQuestion << false;
        FieldValues person = everyField();
        // A lower-case personal code in the same field passes with no warning.
        person["dbPIva"] = "rssmra85t10a562s";
        QTest::newRow("a person's Codice Fiscale") << person << 0 << QString() << true;

        FieldValues blankName = everyField();
        // A blank name is an error, not a warning: a Critical box with Ok only, and the dialog
        // stays open.
        blankName["dbRagSoc"] = "    ";
        QTest::newRow("a name of blanks is no name")
            << blankName << 0
            << QStringLiteral("Campo Ragione Sociale/Cognome Nome obbligatorio;\n") << false;
    }
    void saveChecks()
    {
        QFETCH(FieldValues, typed);
        QFETCH(int, answer);
        QFETCH(QString, shown);
        QFETCH(bool, saved);

        // Salva leaves the dialog open when the save was refused, so Annulla is clicked to end the
        // modal.
        bool stayedOpen = false;
        auto done = ModalDriver::onNextModal([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Anagrafica ditta"));
            for (auto it = typed.cbegin(); it != typed.cend(); ++it)
                ModalDriver::fill(dialog, qPrintable(it.key()), it.value());
            // The answer is queued before the click so that the question box raised by Salva
            // consumes it.
            if (answer)
                MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
            ModalDriver::click(dialog, "btnSalva");
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                ModalDriver::click(dialog, "btnAnnulla");
        });
        // Opens the detail dialog on a new record, which the callback above fills in.
        m_window->btnNuovoClick();
        QVERIFY(*done);
        QCOMPARE(stayedOpen, !saved);

        const QList<MessageBox::Shown> boxes = MessageBox::shown();
        // One box at most: the question and the error are never both shown.
        QCOMPARE(boxes.size(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty()) {
            QCOMPARE(boxes.first().caption, QStringLiteral("Fornitori"));
            QCOMPARE(boxes.first().text, shown);
            // Rows with an answer expect the Yes/No question (Information icon); the others expect
            // the Critical error with Ok.
            if (answer) {
                QCOMPARE(boxes.first().icon, QMessageBox::Information);
                QCOMPARE(boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
            } else {
                QCOMPARE(boxes.first().icon, QMessageBox::Critical);
                QCOMPARE(boxes.first().buttons, QMessageBox::Ok);
            }
        }
        // A cancelled new supplier leaves nothing behind.
        QCOMPARE(suppliers().recordCount(), saved ? 1 : 0);
        // Whether saved or cancelled, no edit is left pending on the table.
        QVERIFY(!suppliers().isEditing());
        if (saved)
            QCOMPARE(current("RagSoc"), typed.value("dbRagSoc"));
    }

    void typingInTheDialog()
    {
        addSuppliers({QStringLiteral("ROSSI S.R.L.")});
        auto done = ModalDriver::onNextModal([&](QWidget *dialog) {
            // Opened on the supplier being changed.
            QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "dbRagSoc")->text(),
                     QStringLiteral("ROSSI S.R.L."));
            // The edits cap the name at 60 characters and the province at 2.
            QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "dbRagSoc")->maxLength(), 60);
            QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "dbProv")->maxLength(), 2);
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto *piva = ModalDriver::find<QLineEdit>(dialog, "dbPIva");
            piva->setFocus();
            // Return moves the focus to the next field, as the two focus checks below show.
            QTest::keyClick(piva, Qt::Key_Return);
            auto *citta = ModalDriver::find<QLineEdit>(dialog, "dbCitta");
            QCOMPARE(QApplication::focusWidget(), citta);
            QTest::keyClicks(citta, QStringLiteral("Perugia"));
            QTest::keyClick(citta, Qt::Key_Return);
            auto *prov = ModalDriver::find<QLineEdit>(dialog, "dbProv");
            QCOMPARE(QApplication::focusWidget(), prov);
            QTest::keyClicks(prov, QStringLiteral("pg"));
            // The province edit turns typed lower-case letters into upper case.
            QCOMPARE(prov->text(), QStringLiteral("PG"));
            // Yes answers the warnings question, since fields such as telephone and fax are still
            // empty.
            MessageBox::setNextAnswer(QMessageBox::Yes);
            ModalDriver::click(dialog, "btnSalva");
        });
        // A double click on a row is "Modifica".
        emit m_window->grid()->rowActivated(0);
        QVERIFY(*done);
        QCOMPARE(suppliers().recordCount(), 1);
        // The change lands on the existing record; the count stays 1.
        QCOMPARE(current("Citta"), QStringLiteral("Perugia"));
        QCOMPARE(current("Prov"), QStringLiteral("PG"));
        QVERIFY(!suppliers().isEditing());
    }

    void emptyTableCommandsDoNothing()
    {
        // A dialog opened by mistake would block the command: a one-shot check closes it.
        bool opened = false;
        const auto command = [&](void (TfrmDitte::*handler)()) {
            // The zero timer fires once control reaches an event loop. If the handler opened a
            // modal, that modal's own loop runs the check, which records the dialog and closes it
            // so the handler can return.
            QTimer::singleShot(0, [&] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    opened = true;
                    modal->close();
                }
            });
            (m_window.get()->*handler)();
            // When nothing blocks, this short wait lets the timer fire before the next command.
            QTest::qWait(10);
        };
        // With no suppliers added, both commands must return without opening a dialog or showing a
        // box.
        command(&TfrmDitte::btnModificaClick);
        command(&TfrmDitte::btnEliminaClick);
        QVERIFY(!opened);
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(!suppliers().isEditing());
    }

    void deleteAlwaysRefuses_data()
    {
        QTest::addColumn<int>("answer");
        // Either answer leaves both records in place; only Yes goes on to the "in use" message.
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
    }
    void deleteAlwaysRefuses()
    {
        QFETCH(int, answer);
        addSuppliers({QStringLiteral("BIANCHI S.P.A."), QStringLiteral("ROSSI S.R.L.")});
        // The cursor is moved off the first record so the test can check that a refused delete
        // keeps it there.
        suppliers().last();
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
        m_window->btnEliminaClick();
        const QList<MessageBox::Shown> boxes = MessageBox::shown();
        QCOMPARE(boxes.size(), answer == QMessageBox::Yes ? 2 : 1);
        QCOMPARE(boxes.at(0).caption, QStringLiteral("Elimina"));
        QCOMPARE(boxes.at(0).text, QStringLiteral("Eliminare la Ditta selezionata?"));
        QCOMPARE(boxes.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default, so pressing Enter on the question keeps the record.
        QCOMPARE(boxes.at(0).defaultButton, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            QCOMPARE(boxes.at(1).text,
                     QStringLiteral(
                         "La Ditta selezionata è in uso pertanto\nnon può essere eliminata."));
        QCOMPARE(names(), QStringList({"BIANCHI S.P.A.", "ROSSI S.R.L."}));
        QCOMPARE(current("RagSoc"), QStringLiteral("ROSSI S.R.L."));
    }

    void findByPrefix_data()
    {
        QTest::addColumn<QString>("typed"); // as keys pressed
        QTest::addColumn<QString>("found"); // empty: not found
        // The prefix matches two names; the search finds the one that sorts first.
        QTest::newRow("first in name order") << "ROSSI"
                                             << "ROSSI S.R.L.";
        QTest::newRow("typed in small letters") << "ross"
                                                << "ROSSI S.R.L.";
        // Only the longer name matches this prefix.
        QTest::newRow("longer prefix") << "rossin"
                                       << "ROSSINI MARIO";
        // The edit turns what is typed into upper case, yet a mixed-case name is still found, so
        // matching ignores case.
        QTest::newRow("stored in mixed case") << "verdi"
                                              << "Verdi Giuseppe";
        QTest::newRow("nothing with that prefix") << "Z"
                                                  << "";
    }
    void findByPrefix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        addSuppliers({QStringLiteral("ROSSINI MARIO"), QStringLiteral("Verdi Giuseppe"),
                      QStringLiteral("BIANCHI S.P.A."), QStringLiteral("ROSSI S.R.L.")});
        // Starting on a known record shows that a failed search leaves the cursor where it was.
        suppliers().locate(QStringLiteral("RagSoc"), QStringLiteral("BIANCHI S.P.A."));

        auto done = ModalDriver::onNextModal([&](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Cerca..."));
            auto *edit = ModalDriver::find<QLineEdit>(dialog, "eRagSoc");
            QCOMPARE(edit->text(), QString()); // every search starts empty
            QTest::keyClicks(edit, typed);
            QCOMPARE(edit->text(), typed.toUpper());
            ModalDriver::click(dialog, "btnCerca");
        });
        m_window->btnCercaClick();
        QVERIFY(*done);
        if (found.isEmpty()) {
            QCOMPARE(MessageBox::shown().size(), 1);
            QCOMPARE(
                MessageBox::shown().first().text,
                QStringLiteral("In archivio non ci sono fornitori con questa ragione sociale"));
            QCOMPARE(current("RagSoc"), QStringLiteral("BIANCHI S.P.A."));
        } else {
            QVERIFY(MessageBox::shown().isEmpty());
            QCOMPARE(current("RagSoc"), found);
            // The grid's current row follows the table's record number after the search moves the
            // cursor.
            QCOMPARE(m_window->grid()->currentRow(), suppliers().recNo());
        }

        // Cancel moves nothing and says nothing.
        const QString before = current("RagSoc");
        // Cleared so the cancel check below sees only boxes raised by its own search.
        MessageBox::clearShown();
        done = ModalDriver::onNextModal([](QWidget *dialog) {
            // The same find dialog object is reused, yet its edit is empty again at the next
            // search.
            QCOMPARE(ModalDriver::find<QLineEdit>(dialog, "eRagSoc")->text(), QString());
            QTest::keyClicks(ModalDriver::find<QLineEdit>(dialog, "eRagSoc"), QStringLiteral("V"));
            ModalDriver::click(dialog, "btnAnnulla");
        });
        m_window->btnCercaClick();
        QVERIFY(*done);
        QCOMPARE(current("RagSoc"), before);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void printedList()
    {
        // The window reads the template from its application directory. Without this copy the
        // print shows no list, as the next test relies on.
        QVERIFY(QFile::copy(QStringLiteral(ORDAVO_TEMPLATES_DIR "/fornitori.frf"),
                            m_dir->filePath("fornitori.frf")));
        addSuppliers({QStringLiteral("ROSSI S.R.L."), QStringLiteral("BIANCHI & FIGLI S.N.C.")});
        Table &t = suppliers();
        // A third supplier is written field by field, so the printed list has three rows.
        t.append();
        for (const auto &[field, value] :
             std::initializer_list<std::pair<const char *, const char *>> {
                 {"RagSoc", "CARTOLERIA CENTRALE"},
                 {"PIva", "01234567890"},
                 {"Indirizzo", "Via Roma 1"},
                 {"Cap", "06012"},
                 {"Citta", "Città di Castello"},
                 {"Prov", "PG"}})
            t.field(QString::fromLatin1(field)).setAsString(QString::fromUtf8(value));
        t.post();
        // A variable the print does not set, used to prove the print leaves other variables in
        // place.
        m_variables.setText(QStringLiteral("ALTRO"), QStringLiteral("resta"));

        bool suspended = false;
        double zoom = 0;
        auto done = ModalDriver::onNextModal([&](QWidget *dialog) {
            auto *preview = qobject_cast<ReportPreview *>(dialog);
            QVERIFY(preview);
            // Read while the preview is open: the table's controls are disabled during the preview
            // and enabled again after it closes.
            suspended = suppliers().controlsDisabled();
            zoom = preview->pageView()->zoom();
            ModalDriver::click(dialog, "btnClose");
        });
        m_window->btnStampaClick();
        QVERIFY(*done);
        QVERIFY(suspended);
        QVERIFY(!suppliers().controlsDisabled());
        QCOMPARE(zoom, 1.0); // the list opens at its real size
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(m_variables.value(QStringLiteral("CDENOM")).toText(),
                 QStringLiteral("Comune di Prova"));
        // NUMDIT is the supplier count, stored as an integer, here 3.
        QCOMPARE(m_variables.value(QStringLiteral("NUMDIT")).kind(), ReportValue::Kind::Integer);
        QCOMPARE(m_variables.value(QStringLiteral("NUMDIT")).toInteger(), 3);
        QCOMPARE(m_variables.value(QStringLiteral("ALTRO")).toText(), QStringLiteral("resta"));

        const auto doc = m_window->report().preparedReport();
        QVERIFY(doc);
        QFile reference(QStringLiteral(ORDAVO_FIXTURES_DIR "/suppliers/fornitori.txt"));
        QVERIFY(reference.open(QIODevice::ReadOnly));
        // One newline is appended before the body text is compared with the whole reference file.
        const QString text = doc->bodyText() + QLatin1Char('\n');
        // On a mismatch the produced text is written to the working directory so the two can be
        // compared by hand.
        if (text != QString::fromUtf8(reference.readAll())) {
            QFile actual(QStringLiteral("fornitori.actual.txt"));
            if (actual.open(QIODevice::WriteOnly))
                actual.write(text.toUtf8());
            QFAIL("the printed list differs from tests/fixtures/suppliers/fornitori.txt; see "
                  "fornitori.actual.txt");
        }
        // The header pairs the CDENOM text with the list's title.
        QCOMPARE(doc->pageHeaderText(0),
                 QStringLiteral("Comune di Prova | Anagrafica fornitori\nServizio Economato |"));
        QVERIFY(doc->pageFooterText(0).endsWith(QStringLiteral("Pagina 1 di 1")));
    }

    void printWithoutTemplateSaysNothing()
    {
        addSuppliers({QStringLiteral("ROSSI S.R.L.")});
        auto done = ModalDriver::onNextModal(
            [](QWidget *dialog) { ModalDriver::click(dialog, "btnClose"); });
        m_window->btnStampaClick();
        QVERIFY(*done);
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(!suppliers().controlsDisabled());
    }

    void faultyTemplateIsToldAndDisplayResumes()
    {
        QFile file(m_dir->filePath("fornitori.frf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<p>[CDENOM</p>\n");
        file.close();
        addSuppliers({QStringLiteral("ROSSI S.R.L.")});
        m_window->btnStampaClick(); // no preview: the message alone
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().first().text.startsWith(
            QStringLiteral("Modello «fornitori.frf», riga 1: ")));
        QVERIFY(!suppliers().controlsDisabled());
    }
};

QTEST_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
