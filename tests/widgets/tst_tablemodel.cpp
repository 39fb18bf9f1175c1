/*
 * Tests TableModel, the item model that shows a TDm Table as rows and named columns. Rows follow
 * the table's index order and its records, and live edits, posts, inserts, removals, closing and
 * reopening all reach the model. The current row is kept in step with the table's current record.
 * Cells are formatted by field type and ColumnFormat. A detail table follows its master, and
 * checkbox and editable columns write back into the table. Each test gets a fresh TempAppDir and a
 * TDm built on it in init(), and cleanup() releases them.
 */
#include "data/TDm.h"
#include "support/LedgerBuilder.h"
#include "support/TestSupport.h"
#include "widgets/GridViewModel.h"
#include "widgets/TableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace LedgerBuilder;

namespace {
// Gathers the display text of one column over every top-level row, so a whole column can be
// compared with one expected list. A null or empty cell comes back as "".
QStringList columnTexts(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, column).data().toString();
    return texts;
}
} // namespace

class TestTableModel : public QObject
{
    Q_OBJECT
private:
    // Created again for each test in init(), so no test sees another's records.
    std::unique_ptr<TempAppDir> m_dir;
    // Passed to every TDm by reference; it outlives each data module built on it.
    RecordingHost m_host;
    // Built on m_dir's path, so it must be released before m_dir, which cleanup() does.
    std::unique_ptr<TDm> m_dm;

private slots:
    void initTestCase() { pinTestEnvironment(); }
    void init()
    {
        m_dir = std::make_unique<TempAppDir>();
        m_dm = std::make_unique<TDm>(m_dir->path(), m_host);
    }
    void cleanup()
    {
        // The data module goes first so that nothing built on the directory's path outlives the
        // directory object.
        m_dm.reset();
        m_dir.reset();
    }

    // Covers the row order, a header, a live edit that is cancelled and then posted, an insert, a
    // removal, and close/open.
    void followsTheRecordsOfItsTable()
    {
        addSupplier(*m_dm, QStringLiteral("BETA SRL"));
        addSupplier(*m_dm, QStringLiteral("ALFA SPA"));
        addSupplier(*m_dm, QStringLiteral("GAMMA SNC"));
        // The model keeps a pointer to this table, which belongs to m_dm, so the model must not
        // outlive m_dm; both end with this test.
        Table &ditte = m_dm->ttDitte;
        TableModel model(&ditte);
        model.addColumn(QStringLiteral("RagSoc"), QStringLiteral("Ragione Sociale"));
        model.addColumn(QStringLiteral("Citta"), QStringLiteral("Comune"));
        // In Fatal mode any inconsistent signal or index aborts the test at once. It stays alive
        // for the whole test, so it also checks the later edits, inserts and removals.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);

        // The rows come in the order of the table's index, on RagSoc.
        QCOMPARE(columnTexts(model, 0), QStringList({"ALFA SPA", "BETA SRL", "GAMMA SNC"}));
        // Header section 1 is the label given to the second addColumn call.
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Comune"));

        // An edit in progress shows at once, in the row of the record being edited.
        QVERIFY(ditte.locate(QStringLiteral("RagSoc"), QStringLiteral("BETA SRL")));
        // The spy is created after the locate, so it counts only the change made by the edit.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        ditte.edit();
        ditte.field(QStringLiteral("Citta")).setAsString(QStringLiteral("Roma"));
        // Setting one field of a record in Edit state emits exactly one dataChanged, for that
        // record's row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Roma"));
        // Cancel drops the unposted value, and the cell goes back to the stored empty value.
        ditte.cancel();
        QCOMPARE(model.index(1, 1).data().toString(), QString());

        ditte.edit();
        ditte.field(QStringLiteral("Citta")).setAsString(QStringLiteral("Milano"));
        ditte.post();
        // Only the posted row carries the city; the other rows stay "".
        QCOMPARE(columnTexts(model, 1), QStringList({"", "Milano", ""}));

        // "AAA COOP" sorts first on RagSoc, so it goes in at row 0 and pushes the others down.
        addSupplier(*m_dm, QStringLiteral("AAA COOP"));
        QCOMPARE(columnTexts(model, 0),
                 QStringList({"AAA COOP", "ALFA SPA", "BETA SRL", "GAMMA SNC"}));
        QVERIFY(ditte.locate(QStringLiteral("RagSoc"), QStringLiteral("ALFA SPA")));
        // Removing the current record (ALFA, row 1) drops that row alone.
        ditte.remove();
        QCOMPARE(columnTexts(model, 0), QStringList({"AAA COOP", "BETA SRL", "GAMMA SNC"}));
        ditte.close();
        // A closed table shows no rows; reopening brings back the three stored records.
        QCOMPARE(model.rowCount(), 0);
        ditte.open();
        QCOMPARE(model.rowCount(), 3);
    }

    // The current row is kept in step in both directions: from the table to the model, and from
    // the model to the table.
    void carriesTheCurrentRecord()
    {
        for (const char *name : {"A", "B", "C"})
            addSupplier(*m_dm, QString::fromLatin1(name));
        Table &ditte = m_dm->ttDitte;
        TableModel model(&ditte);
        model.addColumn(QStringLiteral("RagSoc"), QStringLiteral("Ragione Sociale"));
        QSignalSpy current(&model, &TableModel::currentRowChanged);
        // Moving the table emits currentRowChanged exactly once, carrying the new row.
        ditte.moveTo(1);
        QCOMPARE(current.count(), 1);
        QCOMPARE(current.last().at(0).toInt(), 1);
        QCOMPARE(model.currentRow(), 1);
        // Setting the model's row moves the table's record. With A, B, C in RagSoc order, row 2 is
        // C.
        model.setCurrentRow(2);
        QCOMPARE(ditte.recNo(), 2);
        QCOMPARE(ditte.field(QStringLiteral("RagSoc")).asString(), QStringLiteral("C"));
    }

    // Each row gives a field, a format, a stored value, the expected text and the alignment. Money
    // shows "." for thousands and "," for decimals with two places, so 1234567.891 becomes
    // "1.234.567,89". UnsignedMoney drops the sign (-12.5 gives "12,50"). Auto prints a float
    // unpadded ("22,5") and a date as dd/MM/yyyy. A null value shows "" but keeps its type's
    // alignment: numbers on the right, dates and text on the left.
    void showsEachTypeAsTheOfficeReadsIt_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("rightAligned");
        // The formats are stored as int in the data table and cast back to ColumnFormat where the
        // column is added.
        const int autoFormat = int(ColumnFormat::Auto);
        const int money = int(ColumnFormat::Money);
        const int unsignedMoney = int(ColumnFormat::UnsignedMoney);
        QTest::newRow("amount") << "Totale1" << money << QVariant(1234.5) << "1.234,50" << true;
        QTest::newRow("millions") << "Totale1" << money << QVariant(1234567.891) << "1.234.567,89"
                                  << true;
        QTest::newRow("zero amount") << "Totale1" << money << QVariant(0.0) << "0,00" << true;
        QTest::newRow("empty amount") << "Totale1" << money << QVariant() << "" << true;
        QTest::newRow("negative amount")
            << "Imp_Pag" << money << QVariant(-12.5) << "-12,50" << true;
        QTest::newRow("payment without sign")
            << "Imp_Pag" << unsignedMoney << QVariant(-12.5) << "12,50" << true;
        QTest::newRow("plain float") << "Iva_tot" << autoFormat << QVariant(22.5) << "22,5" << true;
        QTest::newRow("date") << "Data_B" << autoFormat << QVariant(QStringLiteral("2017-03-05"))
                              << "05/03/2017" << false;
        QTest::newRow("empty date") << "Data_B" << autoFormat << QVariant() << "" << false;
        QTest::newRow("integer") << "N_Impegno" << autoFormat << QVariant(12345) << "12345" << true;
        QTest::newRow("empty integer") << "N_Impegno" << autoFormat << QVariant() << "" << true;
        QTest::newRow("text") << "Richiedente" << autoFormat
                              << QVariant(QStringLiteral("Ufficio Tecnico")) << "Ufficio Tecnico"
                              << false;
    }

    void showsEachTypeAsTheOfficeReadsIt()
    {
        QFETCH(QString, field);
        QFETCH(int, format);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(bool, rightAligned);
        // A voucher needs a year and a statement before it. The new voucher is left as the current
        // record, which the edit below changes.
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        addVoucher(*m_dm);
        Table &buoni = m_dm->ttBuoni;
        buoni.edit();
        // An invalid QVariant (the "empty" rows) stores a null field.
        buoni.field(field).setValue(value);
        buoni.post();

        // The model is built after the post, so the only row (row 0) is the edited voucher.
        TableModel model(&buoni);
        model.addColumn(field, field, ColumnFormat(format));
        const QModelIndex cell = model.index(0, 0);
        QCOMPARE(cell.data().toString(), shown);
        // TextAlignmentRole comes back as an int of Qt::Alignment flags, and only the
        // right-alignment bit is checked.
        const auto alignment = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
        QCOMPARE(bool(alignment & Qt::AlignRight), rightAligned);
    }

    // The vouchers shown are those of the current statement of the current year. N_Buono keeps
    // counting across statements (1, 2, then 3).
    void detailFollowsItsMaster()
    {
        addYear(*m_dm, 2017);
        const qint64 first = addStatement(*m_dm);
        addVoucher(*m_dm, 100.0);
        addVoucher(*m_dm, 1234.5);
        const qint64 second = addStatement(*m_dm);
        addVoucher(*m_dm, 7.0);
        // The 2018 year has no statements, so choosing it leaves no statement for vouchers to
        // follow.
        addYear(*m_dm, 2018); // no statements

        TableModel model(&m_dm->ttBuoni);
        model.addColumn(QStringLiteral("N_Buono"), QStringLiteral("N."));
        model.addColumn(QStringLiteral("Totale1"), QStringLiteral("Spesa impegnata"),
                        ColumnFormat::Money);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Changing the master record resets this model, unlike single-record edits.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // The year is chosen first and then its statement; the two vouchers show money formatting,
        // so 1234.5 becomes "1.234,50".
        QVERIFY(m_dm->ttEsercizi.locate(QStringLiteral("ANNO"), 2017));
        QVERIFY(m_dm->ttRendiconto.locate(QStringLiteral("ID_RENDICONTO"), first));
        QCOMPARE(columnTexts(model, 0), QStringList({"1", "2"}));
        QCOMPARE(columnTexts(model, 1), QStringList({"100,00", "1.234,50"}));
        QVERIFY(m_dm->ttRendiconto.locate(QStringLiteral("ID_RENDICONTO"), second));
        QCOMPARE(columnTexts(model, 0), QStringList({"3"}));
        QCOMPARE(columnTexts(model, 1), QStringList({"7,00"}));
        // Only that resets happened is checked, not how many.
        QVERIFY(!resets.isEmpty());

        // A year without statements leaves the vouchers empty.
        QVERIFY(m_dm->ttEsercizi.locate(QStringLiteral("ANNO"), 2018));
        // With no statement there are no vouchers, and the current row is -1 because there is no
        // current record.
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.currentRow(), -1);
        QVERIFY(m_dm->ttEsercizi.locate(QStringLiteral("ANNO"), 2017));
        // Going back to 2017 brings back the two vouchers that belong to it.
        QCOMPARE(model.rowCount(), 2);
    }

    // SortRole gives typed values so that sorting is numeric: a double for money, the date's
    // serial number for a date, and a LongLong for an integer. A null amount or date sorts as 0.
    void sortValuesFollowTheFieldType()
    {
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        addVoucher(*m_dm, 20.0);
        Table &buoni = m_dm->ttBuoni;
        buoni.edit();
        buoni.field(QStringLiteral("Data_B")).setAsDate(Date::fromQDate(QDate(2017, 3, 5)));
        buoni.post();
        // The second voucher then has its total and date cleared, so row 1 holds nulls for both.
        addVoucher(*m_dm);
        buoni.edit();
        buoni.field(QStringLiteral("Totale1")).clear();
        buoni.field(QStringLiteral("Data_B")).clear();
        buoni.post();

        TableModel model(&buoni);
        // addColumn returns the new column's index, and the checks below use that index.
        const int total
            = model.addColumn(QStringLiteral("Totale1"), QString(), ColumnFormat::Money);
        const int date = model.addColumn(QStringLiteral("Data_B"), QString());
        const int number = model.addColumn(QStringLiteral("N_Buono"), QString());
        const auto sortValue = [&](int row, int column) {
            return model.index(row, column).data(TableModel::SortRole);
        };
        QCOMPARE(sortValue(0, total).typeId(), QMetaType::Double);
        QCOMPARE(sortValue(0, total).toDouble(), 20.0);
        QCOMPARE(sortValue(1, total).toDouble(), 0.0); // empty is 0
        QCOMPARE(sortValue(0, date).toLongLong(), Date::fromQDate(QDate(2017, 3, 5)).serial());
        // A missing date has serial 0, so undated rows sort before every dated one.
        QCOMPARE(sortValue(1, date).toLongLong(), 0); // no date is day zero
        QCOMPARE(sortValue(1, number).typeId(), QMetaType::LongLong);
        // EditRole gives a QDate for an editor, and an invalid QDate when the field is null.
        QCOMPARE(model.index(0, date).data(Qt::EditRole).toDate(), QDate(2017, 3, 5));
        QVERIFY(!model.index(1, date).data(Qt::EditRole).toDate().isValid());
    }

    // Stores, moves, inserts and removals reach the models as changes of single rows; both
    // models stay consistent through them, and the table model is never reset.
    void singleRowChangesKeepBothModelsConsistent()
    {
        // The three names are added in RagSoc order, so DELTA SPA sits at row 1 below.
        for (const char *name : {"BETA SRL", "DELTA SPA", "ZETA SNC"})
            addSupplier(*m_dm, QString::fromLatin1(name));
        Table &ditte = m_dm->ttDitte;
        TableModel model(&ditte);
        model.addColumn(QStringLiteral("RagSoc"), QStringLiteral("Ragione Sociale"));
        model.addColumn(QStringLiteral("Citta"), QStringLiteral("Comune"));
        // The grid's view model is stacked on the table model, and both get a fatal tester, so
        // every single-row change must also be consistent through the view.
        GridViewModel view(&model);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester viewTester(&view,
                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The test ends by requiring this count to be 0: no change below may reset the table
        // model.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        QVERIFY(ditte.locate(QStringLiteral("RagSoc"), QStringLiteral("DELTA SPA")));
        ditte.edit();
        ditte.field(QStringLiteral("Citta")).setAsString(QStringLiteral("ROMA"));
        ditte.post();
        // A posted change to a non-key field shows in place, in the same row.
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("ROMA"));
        QVERIFY(changes.count() > 0);

        ditte.edit();
        // Renaming the current record to "ALFA SRL" moves it from row 1 to row 0 by key order.
        ditte.field(QStringLiteral("RagSoc")).setAsString(QStringLiteral("ALFA SRL"));
        ditte.post();
        // The appended record is sorted in at row 2, between BETA and ZETA, and becomes the
        // current row.
        ditte.append();
        ditte.field(QStringLiteral("RagSoc")).setAsString(QStringLiteral("GAMMA SAS"));
        ditte.post();
        QCOMPARE(columnTexts(model, 0),
                 QStringList({"ALFA SRL", "BETA SRL", "GAMMA SAS", "ZETA SNC"}));
        QCOMPARE(model.currentRow(), 2);
        // Removing the current record (GAMMA, row 2) leaves three rows in both the model and the
        // view.
        ditte.remove();
        QCOMPARE(columnTexts(model, 0), QStringList({"ALFA SRL", "BETA SRL", "ZETA SNC"}));
        QCOMPARE(view.rowCount(), 3);
        QCOMPARE(resets.count(), 0);
    }

    // A CheckBox column reports its state through CheckStateRole and shows no text. Columns stay
    // read-only until setColumnEditable, and setData writes into the table without posting it.
    void checkBoxesAndEditsInPlace()
    {
        addYear(*m_dm, 2017);
        addStatement(*m_dm);
        Table &rendiconto = m_dm->ttRendiconto;
        TableModel model(&rendiconto);
        model.addColumn(QStringLiteral("N_Rendiconto"), QStringLiteral("N. "));
        const int reg = model.addColumn(QStringLiteral("Registrato"), QStringLiteral("Reg."),
                                        ColumnFormat::CheckBox);
        const int date = model.addColumn(QStringLiteral("Data_Determ"), QStringLiteral("Del"));
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);

        const QModelIndex check = model.index(0, reg);
        QCOMPARE(check.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(check.data().toString(), QString());
        // Read-only until the window says otherwise.
        QVERIFY(!(model.flags(check) & Qt::ItemIsUserCheckable));
        // setData is refused while the column is not editable, and the flags carry no check or
        // edit bit.
        QVERIFY(!model.setData(check, int(Qt::Checked), Qt::CheckStateRole));

        model.setColumnEditable(reg, true);
        model.setColumnEditable(date, true);
        QVERIFY(model.flags(check) & Qt::ItemIsUserCheckable);
        QVERIFY(model.flags(model.index(0, date)) & Qt::ItemIsEditable);
        // Column 0 was not made editable, so it stays read-only.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        // The first setData puts the table into Edit state; nothing is stored until the post
        // below.
        QVERIFY(model.setData(check, int(Qt::Checked), Qt::CheckStateRole));
        QVERIFY(model.setData(model.index(0, date), QDate(2017, 4, 1)));
        QCOMPARE(rendiconto.state(), DataSetState::Edit);
        QCOMPARE(model.index(0, date).data().toString(), QStringLiteral("01/04/2017"));
        rendiconto.post();
        // A checked box is stored as "1" in the field.
        QCOMPARE(rendiconto.field(QStringLiteral("Registrato")).asString(), QStringLiteral("1"));
        QCOMPARE(rendiconto.field(QStringLiteral("Data_Determ")).asDate(),
                 Date::fromQDate(QDate(2017, 4, 1)));
        QCOMPARE(model.index(0, reg).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Clearing a date stores no date.
        QVERIFY(model.setData(model.index(0, date), QDate()));
        rendiconto.post();
        QVERIFY(rendiconto.field(QStringLiteral("Data_Determ")).isNull());
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included at the end.
QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
