#include "cash/TfrmRendiconto.h"
#include "data/TableDefs.h"
#include "shell/IndexTree.h"
#include "shell/ProgramFixture.h"
#include "shell/TfrmMain.h"
#include "support/ModalDriver.h"
#include "support/TestSupport.h"
#include "support/VoucherSteps.h"
#include "widgets/DataGrid.h"
#include "widgets/MessageBox.h"
#include "widgets/TableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace VoucherSteps;

// The tables a month of work leaves, as written by the program before the ledger's writes moved
// out of the windows. Set ORDAVO_WRITE_GOLDEN=1 to write this file from the run instead of
// comparing with it; only ever do so for a change of behaviour that is meant.
static const char kGolden[] = ORDAVO_FIXTURES_DIR "/month/tables.txt";

namespace {
// The two suppliers of the month.
const QString kRossi = QStringLiteral("CARTOLERIA ROSSI S.R.L.");
const QString kVerdi = QStringLiteral("FERRAMENTA VERDI SNC");

// The header of an order voucher as the bursar fills it in, in the order of its fields; the
// dates the editor proposes (today) are kept.
struct Order
{
    QString protocol;
    QString office; // the service that asked for the supply
    QString request; // its request's protocol number...
    QString requestDate; // ...and date
    QString supplier;
    QString intervento;
    QString capitolo;
    QString impegno;
};

ModalDriver::Step issue(const Order &order, const QList<ModalDriver::Step> &items)
{
    return [=](QWidget *editor) {
        ModalDriver::fill(editor, "edtRichiedente", order.office);
        ModalDriver::fill(editor, "edtNProt_Ric", order.request);
        ModalDriver::fill(editor, "edtData_Ric", order.requestDate);
        ModalDriver::fill(editor, "lkDitte", order.supplier);
        ModalDriver::fill(editor, "edtTitolo", QStringLiteral("1"));
        ModalDriver::fill(editor, "edtFunzione", QStringLiteral("01"));
        ModalDriver::fill(editor, "edtServizio", QStringLiteral("02"));
        ModalDriver::fill(editor, "edtIntervento", order.intervento);
        ModalDriver::fill(editor, "edtCapitolo", order.capitolo);
        voucher(items, order.impegno, order.protocol)(editor);
    };
}

// `step`, then a look that it closed its dialog: a refusal keeps the dialog open, and the test
// fails at once, with the last message shown, instead of waiting there for its time limit.
ModalDriver::Step closing(const ModalDriver::Step &step)
{
    return [step](QWidget *dlg) {
        step(dlg);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(
            !dlg->isVisible(),
            qPrintable(dlg->windowTitle() + QStringLiteral(" stayed open; last message: ")
                       + (MessageBox::shown().isEmpty() ? QStringLiteral("none")
                                                        : MessageBox::shown().constLast().text)));
    };
}

// Picks the row of `grid` that shows `text` in the column of `field`, as a click on it does.
void pick(DataGrid *grid, const char *field, const QString &text)
{
    TableModel *model = grid->tableModel();
    const int column = model->columnOfField(QString::fromLatin1(field));
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, column).data().toString() == text) {
            grid->view()->setCurrentIndex(grid->viewIndexOfRow(row));
            // Leaving a record being edited stores it after the click's own handling.
            QTRY_COMPARE(grid->currentRow(), row);
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no row shows %1 in %2").arg(text, field)));
}

// A value as SQLite holds it: its storage class, then the value; reals with every digit, texts
// quoted with their line breaks and quotes escaped.
QString typedValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QStringLiteral("integer ") + QString::number(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: {
        char digits[40];
        std::snprintf(digits, sizeof digits, "%.17g", sqlite3_column_double(stmt, column));
        return QStringLiteral("real ") + QString::fromLatin1(digits);
    }
    case SQLITE_TEXT: {
        QString text
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                sqlite3_column_bytes(stmt, column));
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"))
            .replace(QLatin1Char('\n'), QLatin1String("\\n"))
            .replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return QStringLiteral("text '") + text + QLatin1Char('\'');
    }
    default:
        return QStringLiteral("blob ")
            + QString::fromLatin1(
                   QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                              sqlite3_column_bytes(stmt, column))
                       .toHex());
    }
}

// The rows of one SQL statement, each as the list of its typed values.
QList<QStringList> typedRows(sqlite3 *db, const QString &sql)
{
    QList<QStringList> rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        rows.append({QStringLiteral("error ") + QString::fromUtf8(sqlite3_errmsg(db))});
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row << typedValue(stmt, c);
        rows.append(row);
    }
    sqlite3_finalize(stmt);
    return rows;
}

// The first column of a statement's rows, as plain text.
QStringList names(sqlite3 *db, const QString &sql)
{
    QStringList out;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

// Every table of every table file of the data folder, read with a connection of its own: one
// line per table, then one per value, "table[key] column: type value". Files and tables go by
// name, records by their primary key (by all their columns when they have none), so that the
// text depends on what the tables hold and on nothing else. sqlite_sequence is a table too: the
// numbers an insertion rolled back would leave taken show there.
QStringList dumpTables(const QString &dataDir)
{
    const QDir dir(dataDir);
    QStringList files
        = dir.entryList({QStringLiteral("*.DAT"), QStringLiteral("*.dat")}, QDir::Files);
    std::sort(files.begin(), files.end());
    // The journal tells how the tables came to be, entry by entry with their hashes: its own
    // test checks it, and here it would tie the month's figures to every detail of each write.
    files.removeIf([](const QString &file) {
        return file.compare(TableDefs::giornale().fileName, Qt::CaseInsensitive) == 0;
    });
    QStringList lines;
    for (const QString &file : files) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(dir.filePath(file)).constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK) {
            lines << file + QStringLiteral(": cannot be opened");
            sqlite3_close(db);
            continue;
        }
        const QStringList tables = names(
            db,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        for (const QString &table : tables) {
            const QString info
                = QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table);
            const QStringList columns = names(db, info + QStringLiteral(" ORDER BY cid"));
            const QStringList key = names(db, info + QStringLiteral(" WHERE pk > 0 ORDER BY pk"));
            QStringList order;
            for (const QString &column : key.isEmpty() ? columns : key)
                order << QLatin1Char('"') + column + QLatin1Char('"');
            const QList<QStringList> rows
                = typedRows(db,
                            QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2")
                                .arg(table, order.join(QLatin1Char(','))));
            lines << QStringLiteral("%1 %2 by %4, records: %3")
                         .arg(file, table)
                         .arg(rows.size())
                         .arg(key.isEmpty() ? QStringLiteral("every column")
                                            : key.join(QLatin1Char(',')));
            for (int r = 0; r < rows.size(); ++r) {
                // A record is named by its key; one without a key (sqlite_sequence) by its
                // first value.
                QStringList keyValues;
                for (const QString &column : key)
                    keyValues
                        << rows[r].value(columns.indexOf(column)).section(QLatin1Char(' '), 1);
                if (key.isEmpty())
                    keyValues << rows[r].value(0).section(QLatin1Char(' '), 1);
                const QString name
                    = QStringLiteral("%1[%2] ").arg(table, keyValues.join(QLatin1Char(',')));
                for (int c = 0; c < columns.size(); ++c)
                    lines << name + columns.at(c) + QStringLiteral(": ") + rows[r].value(c);
            }
        }
        sqlite3_close(db);
    }
    return lines;
}

// The first lines where two texts part, with a few after them, for a failure message.
QString firstDifference(const QStringList &expected, const QStringList &actual)
{
    int i = 0;
    while (i < expected.size() && i < actual.size() && expected.at(i) == actual.at(i))
        ++i;
    QString text = QStringLiteral("tables differ from %1 at line %2 (expected %3 lines, got %4)")
                       .arg(QString::fromLatin1(kGolden))
                       .arg(i + 1)
                       .arg(expected.size())
                       .arg(actual.size());
    for (int j = i; j < i + 6; ++j) {
        if (j < expected.size())
            text += QStringLiteral("\n  expected %1: %2").arg(j + 1).arg(expected.at(j));
        if (j < actual.size())
            text += QStringLiteral("\n  actual   %1: %2").arg(j + 1).arg(actual.at(j));
    }
    return text;
}
} // namespace

// A month of a bursar's work, and the year's end, played through the program's windows and
// dialogs only; at the end every table is compared, value by value, with what the program wrote
// before its writes moved out of the windows. The steps run in order on one program; once one
// fails, the others are skipped, since they would start from a ledger that is not the month's.
class TestMonth : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TempAppDir> m_dir;
    RecordingHost m_host;
    AppState m_state;
    std::unique_ptr<ProgramFixture> m_program;
    TfrmMain *m_main = nullptr;
    TDm *m_dm = nullptr;
    bool m_broken = false;

    static void on(int day, int month) { pinTestEnvironment(QDate(2017, month, day)); }
    TfrmRendiconto *window() const
    {
        return qobject_cast<TfrmRendiconto *>(m_main->embeddedWindow());
    }
    QString label(const char *name) const
    {
        return window()->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }
    void openNode(QTreeWidgetItem *node)
    {
        QVERIFY(node);
        m_main->index()->setCurrentItem(node);
        m_main->action("actVisualizza")->trigger();
    }
    void openStatement(int number)
    {
        openNode(m_main->index()->FindRend(number));
        QVERIFY(window());
        QCOMPARE(label("lblNumero"), QStringLiteral("RENDICONTO N: %1").arg(number));
    }
    // A command of the statement window whose dialog `step` drives.
    bool run(const char *button, const ModalDriver::Step &step)
    {
        return ModalDriver::run(
            [&] { window()->findChild<QToolButton *>(QString::fromLatin1(button))->click(); },
            closing(step));
    }
    bool menu(const char *action, const ModalDriver::Step &step)
    {
        return ModalDriver::run([&] { m_main->action(action)->trigger(); }, closing(step));
    }
    void selectVoucher(int number)
    {
        pick(window()->voucherGrid(), "N_Buono", QString::number(number));
    }
    // The payment dialog of a voucher: paid or not, with the invoice number when given.
    bool payment(int number, bool paid, const QString &invoice = QString(),
                 bool notCarriedOut = false)
    {
        selectVoucher(number);
        return run("pagamento", [=](QWidget *dlg) {
            ModalDriver::find<QRadioButton>(dlg, paid ? "rbPagato" : "rbNonPagato")->click();
            if (notCarriedOut)
                ModalDriver::find<QCheckBox>(dlg, "chkNonEseguita")->setChecked(true);
            if (!invoice.isEmpty())
                ModalDriver::fill(dlg, "edtFattura", invoice);
            ModalDriver::click(dlg, "btnsalva");
        });
    }
    // The registration of the open statement with its discharge act. When the check before it
    // finds something in the month's vouchers, the statement is registered all the same.
    bool registerStatement(const QString &act, const QString &date)
    {
        MessageBox::setNextAnswer(QMessageBox::Yes); // no more vouchers afterwards
        const ModalDriver::Step discharge = closing([=](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtDeterminazione", act);
            ModalDriver::fill(dlg, "edtData", date);
            ModalDriver::click(dlg, "OKBtn");
        });
        std::shared_ptr<bool> discharged;
        const bool shown = menu("mnuRegistra", [&](QWidget *dlg) {
            if (dlg->objectName() != QLatin1String("dlgVerifica")) {
                discharge(dlg);
                return;
            }
            discharged = ModalDriver::onNextModal(discharge);
            ModalDriver::click(dlg, "btnRegistra");
        });
        return shown && (!discharged || *discharged);
    }
    bool restitution(const char *command, const QString &number, const QString &date)
    {
        return menu(command, [=](QWidget *dlg) {
            ModalDriver::fill(dlg, "dNumero", number);
            ModalDriver::fill(dlg, "dData", date);
            ModalDriver::click(dlg, "btnSalva");
        });
    }
    // The message boxes since the last look were `expected` in number (each answered Yes as
    // queued, or with its default); their texts are in the failure message.
    void expectBoxes(int expected)
    {
        QStringList texts;
        for (const MessageBox::Shown &shown : MessageBox::shown())
            texts << shown.caption + QStringLiteral(": ") + shown.text;
        MessageBox::clearShown();
        QVERIFY2(texts.size() == expected, qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY2(m_host.errors.isEmpty(), qPrintable(m_host.errors.join(QLatin1Char('\n'))));
        QVERIFY(!m_dm->DataBase.inTransaction());
    }

private slots:
    void initTestCase()
    {
        on(2, 1);
        MessageBox::startScripting();
        m_dir = std::make_unique<TempAppDir>();
        // An empty data folder: the program creates its tables, and the year comes from the
        // window like everything else.
        QVERIFY(startLoggedIn(m_program, m_state, m_dir->path(), m_host, {},
                              {{"ENTE", "DENOMINAZIONE", QStringLiteral("COMUNE DI PISA")},
                               {"LOGIN", "LAST_PASSWORD_CHANGE", QStringLiteral("02/01/2017")}}));
        m_main = m_program->main.get();
        m_dm = m_program->dm.get();
        expectBoxes(0);
    }
    void init()
    {
        if (m_broken)
            QSKIP("an earlier step of the month failed");
    }
    void cleanup()
    {
        if (QTest::currentTestFailed())
            m_broken = true;
    }
    void cleanupTestCase()
    {
        m_program.reset();
        MessageBox::stopScripting();
    }

    void yearAndSupplier()
    {
        // 2 January: the year 2017 with its advance; its first statement comes with it.
        std::shared_ptr<bool> detail;
        QVERIFY(menu("mnuNuovoEsercizio", [&detail](QWidget *dlg) {
            detail = ModalDriver::onNextModal([](QWidget *year) {
                ModalDriver::fill(year, "dOggetto", QStringLiteral("FONDO ECONOMALE 2017"));
                ModalDriver::fill(year, "dNumMandato", QStringLiteral("3"));
                ModalDriver::fill(year, "dDataMandato", QStringLiteral("02/01/2017"));
                ModalDriver::fill(year, "dImporto", QStringLiteral("2500"));
                ModalDriver::fill(year, "dLimite", QStringLiteral("300"));
                ModalDriver::click(year, "OKBtn");
            });
            ModalDriver::fill(dlg, "dxAnno", QStringLiteral("2017"));
            ModalDriver::click(dlg, "OKBtn");
        }));
        QVERIFY(detail && *detail);
        expectBoxes(0);
        QCOMPARE(m_main->index()->node(IndexTree::Year)->text(0),
                 QStringLiteral("Esercizio Finanziario: 2017"));

        // 3 January: the stationer, with every datum, in the supplier archive.
        on(3, 1);
        m_main->action("mnuFornitori")->trigger();
        QVERIFY(ModalDriver::run(
            [this] { m_main->embeddedWindow()->findChild<QToolButton *>("btnNuovo")->click(); },
            closing([](QWidget *dlg) {
                ModalDriver::fill(dlg, "dbRagSoc", kRossi);
                const std::pair<const char *, const char *> fields[]
                    = {{"dbPIva", "01234567897"},
                       {"dbCitta", "Pisa"},
                       {"dbProv", "PI"},
                       {"dbIndirizzo", "Via Roma 1"},
                       {"dbCap", "56100"},
                       {"dbTelefono", "050 123456"},
                       {"dbFax", "050 654321"},
                       {"dbEMail", "ordini@cartoleriarossi.it"},
                       {"dbReferente", "Mario Rossi"}};
                for (const auto &[field, text] : fields)
                    ModalDriver::fill(dlg, field, QString::fromUtf8(text));
                ModalDriver::click(dlg, "btnSalva");
            })));
        expectBoxes(0);
        openStatement(1);
        QCOMPARE(label("pnlDisponibile"), QStringLiteral("Disponibile: 2.500,00"));
    }

    void vouchersOfJanuary()
    {
        const Order stationery {
            "E/1", "UFFICIO SEGRETERIA", "12", "02/01/2017", kRossi, "02", "1120", "15"};
        on(3, 1);
        QVERIFY(run("nuovo_buono",
                    issue(stationery,
                          {item("CARTA A4 RISME", "4,50", "10", "rbImponibile", "rbFattura", "22"),
                           item("TONER STAMPANTE", "89,90", "1", "rbImponibile", "rbFattura", "22"),
                           item("CARTELLINE", "0,85", "20", "rbImponibile", "rbFattura", "22")})));
        expectBoxes(0);

        // The hardware shop is new: added from the editor with its name only, the rest
        // to follow, which the archive warns about.
        on(5, 1);
        const Order hardware {
            "E/2", "UFF. ATTIVITÀ PRODUTTIVE", "31", "04/01/2017", kVerdi, "02", "1125", "16"};
        QVERIFY(run("nuovo_buono", [&](QWidget *editor) {
            MessageBox::setNextAnswer(QMessageBox::Yes); // save the supplier all the same
            QVERIFY(ModalDriver::run([editor] { ModalDriver::click(editor, "btnNuovaDitta"); },
                                     [](QWidget *dlg) {
                                         ModalDriver::fill(dlg, "dbRagSoc", kVerdi);
                                         ModalDriver::click(dlg, "btnSalva");
                                     }));
            issue(hardware,
                  {item("VITI E TASSELLI", "2,35", "3", "rbImponibile", "rbScontrino", "22"),
                   item("MARCHE DA BOLLO", "16,00", "2", "rbEsente")})(editor);
        }));
        expectBoxes(1);

        on(10, 1);
        const Order books {"E/3", "UFFICIO GARE", "40", "09/01/2017", kRossi, "03", "1130", "17"};
        QVERIFY(run(
            "nuovo_buono",
            issue(books,
                  {item("CODICE DEGLI APPALTI", "25,00", "2", "rbImponibile", "rbFattura", "4"),
                   item("RINFRESCO CONVEGNO", "150,00", "1", "rbImponibile", "rbFattura", "10")})));
        expectBoxes(0);

        on(12, 1);
        const Order post {"E/4", "UFFICIO PROTOCOLLO", "44", "11/01/2017", kVerdi, "03", "1135",
                          "18"};
        QVERIFY(run(
            "nuovo_buono",
            issue(post,
                  {item("SPEDIZIONE RACCOMANDATE", "5,40", "6", "rbFuoriCampo"),
                   item("BUSTE IMBOTTITE", "1,15", "10", "rbImponibile", "rbScontrino", "22")})));
        expectBoxes(0);

        on(24, 1);
        const Order chair {"E/5", "UFFICIO PERSONALE", "58", "23/01/2017", kRossi, "02", "1120",
                           "19"};
        QVERIFY(
            run("nuovo_buono",
                issue(chair,
                      {item("SEDIA ERGONOMICA", "199,00", "1", "rbImponibile", "rbFattura", "22"),
                       item("POGGIAPIEDI", "35,00", "1", "rbImponibile", "rbFattura", "22")})));
        expectBoxes(0);

        // 54,90 + 109,678 + 20,74; 39,05; 52 + 165; 32,40 + 11,50; 242,78 + 42,70.
        QCOMPARE(window()->voucherGrid()->tableModel()->rowCount(), 5);
        QCOMPARE(label("pnlDisponibile"), QStringLiteral("Disponibile: 1.729,25"));
    }

    void changesAndACancelledVoucher()
    {
        // 16 January: the stationer's toner costs less, the folders are not needed, pens are.
        on(16, 1);
        selectVoucher(1);
        QVERIFY(run("apri_buono", [](QWidget *editor) {
            auto *items = ModalDriver::find<DataGrid>(editor, "grdItems");
            pick(items, "Prodotto", QStringLiteral("TONER STAMPANTE"));
            QVERIFY(ModalDriver::run(
                [editor] { ModalDriver::click(editor, "btnModifica"); },
                item("TONER STAMPANTE", "84,90", "1", "rbImponibile", "rbFattura", "22")));
            pick(items, "Prodotto", QStringLiteral("CARTELLINE"));
            MessageBox::setNextAnswer(QMessageBox::Yes);
            ModalDriver::click(editor, "btnElimina");
            addItems(editor,
                     {item("PENNE A SFERA", "0,35", "50", "rbImponibile", "rbFattura", "22")});
            ModalDriver::click(editor, "btnsalva");
        }));
        expectBoxes(1);

        // 17 January: a voucher begun, with an item, and left: nothing of it may stay.
        on(17, 1);
        QVERIFY(run("nuovo_buono", [](QWidget *editor) {
            ModalDriver::fill(editor, "edtProt_B", QStringLiteral("E/6"));
            addItems(editor, {item("CALENDARI", "3,00", "10", "rbImponibile", "rbFattura", "22")});
            ModalDriver::click(editor, "btnannulla");
        }));
        expectBoxes(0);
        QCOMPARE(window()->voucherGrid()->tableModel()->rowCount(), 5);
        // 5,91 less on voucher 1: 179,828 instead of 185,318.
        QCOMPARE(label("pnlDisponibile"), QStringLiteral("Disponibile: 1.734,74"));
    }

    void paymentsAndAnnulment()
    {
        // 18 January: the invoice of the books arrives.
        on(18, 1);
        selectVoucher(3);
        QVERIFY(run("btninsert", [](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtFattura", QStringLiteral("FT 45/A"));
            ModalDriver::click(dlg, "OKBtn");
        }));
        expectBoxes(0);

        // 20 January: three payments; the second is taken back on the 23rd (wrong receipt).
        on(20, 1);
        QVERIFY(payment(1, true, QStringLiteral("FT 118/2017")));
        QVERIFY(payment(2, true, QStringLiteral("SCONTRINO 42")));
        QVERIFY(payment(3, true));
        expectBoxes(0);
        on(23, 1);
        QVERIFY(payment(2, false));
        expectBoxes(0);
        // 2.500 less 179,828 and 217 paid.
        QCOMPARE(label("pnlGiacenza"), QStringLiteral("Giacenza cassa: 2.103,17"));

        // 26 January: the chair is no longer wanted.
        on(26, 1);
        selectVoucher(5);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QVERIFY(run("elimina_buono", [](QWidget *dlg) {
            ModalDriver::fill(dlg, "edtMotivazione",
                              QStringLiteral("fornitura non piu necessaria"));
            ModalDriver::click(dlg, "btnElimina");
        }));
        expectBoxes(1);

        // 30 January: the post office will not take the parcels: the supply will never be made.
        on(30, 1);
        QVERIFY(payment(4, false, QString(), true));
        expectBoxes(0);
        QCOMPARE(window()->voucherGrid()->tableModel()->rowCount(), 4);
        // 179,828 + 39,05 + 217 + 43,90 committed.
        QCOMPARE(label("pnlDisponibile"), QStringLiteral("Disponibile: 2.020,22"));
    }

    void registrationAndTheNextStatement()
    {
        on(31, 1);
        QVERIFY(registerStatement(QStringLiteral("15"), QStringLiteral("31/01/2017")));
        expectBoxes(1);
        QVERIFY(window()->pages()->isTabVisible(3));

        // 1 February: the next statement and its first voucher, numbered after the annulled 5.
        on(1, 2);
        m_main->action("mnuNuovoRendiconto")->trigger();
        expectBoxes(0);
        QVERIFY(window());
        QCOMPARE(label("lblNumero"), QStringLiteral("RENDICONTO N: 2"));
        const Order paper {"E/7", "UFFICIO SEGRETERIA", "70", "31/01/2017", kRossi, "02", "1120",
                           "21"};
        QVERIFY(run(
            "nuovo_buono",
            issue(paper,
                  {item("CARTA RICICLATA RISME", "5,20", "5", "rbImponibile", "rbFattura", "22"),
                   item("EVIDENZIATORI", "0,90", "12", "rbImponibile", "rbScontrino", "22")})));
        expectBoxes(0);
        QCOMPARE(window()->voucherGrid()->tableModel()->index(0, 0).data().toString(),
                 QStringLiteral("6"));
        // Reimbursed, the advance is whole again for each statement: 2.500 less 42,52.
        QCOMPARE(label("pnlDisponibile"), QStringLiteral("Disponibile: 2.457,48"));

        // 2 February: the hardware shop's right receipt, paid in the registered statement.
        on(2, 2);
        openStatement(1);
        QVERIFY(payment(2, true, QStringLiteral("SCONTRINO 43")));
        expectBoxes(0);

        // 6 February: the treasury's reimbursement mandates of statement 1, the first three
        // collected; the parcels' one is left without a mandate.
        on(6, 2);
        window()->pages()->setCurrentIndex(3);
        auto *grid = window()->findChild<DataGrid *>("grdRimborsi");
        TableModel *model = grid->tableModel();
        QCOMPARE(model->rowCount(), 4);
        for (int voucher = 1; voucher <= 3; ++voucher) {
            pick(grid, "OGGETTO", QStringLiteral("Buono N.%1").arg(voucher));
            const int row = grid->currentRow();
            const auto cell = [&](const char *field) {
                return model->index(row, model->columnOfField(QString::fromLatin1(field)));
            };
            QVERIFY(model->setData(cell("N_RIMBORSO"), 40 + voucher));
            QVERIFY(model->setData(cell("DATA"), QDate(2017, 2, 6)));
            QVERIFY(model->setData(cell("INCASSATO"), int(Qt::Checked), Qt::CheckStateRole));
        }
        window()->pages()->setCurrentIndex(0); // leaving the page stores the last one
        expectBoxes(0);

        // 15 February: the paper of statement 2 is paid.
        on(15, 2);
        openStatement(2);
        QVERIFY(payment(6, true, QStringLiteral("FT 160/2017")));
        expectBoxes(0);
    }

    void yearEnd()
    {
        // 28 December: statement 2 registered, the sums committed and not used returned (the
        // parcels' 43,90); the 29th, the advance.
        on(28, 12);
        QVERIFY(registerStatement(QStringLiteral("250"), QStringLiteral("28/12/2017")));
        expectBoxes(1);
        QVERIFY(restitution("mnuRestituzioneSomme", QStringLiteral("11"),
                            QStringLiteral("28/12/2017")));
        on(29, 12);
        QVERIFY(restitution("mnuRestituzioneAnticipazione", QStringLiteral("12"),
                            QStringLiteral("29/12/2017")));
        expectBoxes(0);
        QVERIFY(m_dm->FiscalYearClosed());

        // The day's work ends as the bursar ends it.
        MessageBox::setNextAnswer(QMessageBox::Yes);
        QVERIFY(m_main->close());
        expectBoxes(1);
        m_program.reset();
    }

    void tablesAreThoseOfTheMonth()
    {
        const QStringList actual = dumpTables(m_dir->dataDir());
        QVERIFY(actual.size() > 7);
        QFile golden(QString::fromLatin1(kGolden));
        if (qEnvironmentVariable("ORDAVO_WRITE_GOLDEN") == QLatin1String("1")) {
            QVERIFY(QDir().mkpath(QFileInfo(golden).path()));
            QVERIFY(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            QSKIP("ORDAVO_WRITE_GOLDEN=1: the tables were written, not compared");
        }
        QVERIFY2(golden.open(QIODevice::ReadOnly), kGolden);
        QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
        if (!expected.isEmpty() && expected.last().isEmpty())
            expected.removeLast();
        if (expected != actual) {
            // The whole text beside the test, for a diff with the golden file.
            QFile out(QStringLiteral("month-tables.actual.txt"));
            if (out.open(QIODevice::WriteOnly))
                out.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            QFAIL(qPrintable(firstDifference(expected, actual)
                             + QStringLiteral("\n(all of it in month-tables.actual.txt)")));
        }
    }
};

QTEST_MAIN(TestMonth)
#include "tst_month.moc"
