/*
 * Checks, one data row per layout, the name that AccessibleNames announces for a control. Each row
 * builds a small window around a control and states the expected caption. captions() installs the
 * application-wide filter, shows the window and compares the result. buddyFollowsTheCaption calls
 * nameControls on a window that is never shown, then checks that the label becomes the buddy and
 * that a later text change reaches the name.
 */
#include "support/TestSupport.h"
#include "widgets/AccessibleNames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

// Each layout the program's forms use, with the caption a sighted user reads for the field:
// what a screen reader must announce for it.
class TestAccessibleNames : public QObject
{
    Q_OBJECT
private slots:
    // The Italian locale and a fixed date keep every row independent of the machine.
    void initTestCase() { pinTestEnvironment(); }

    void captions_data()
    {
        // build receives the window to lay out and returns the control whose announced name is
        // compared.
        QTest::addColumn<std::function<QWidget *(QWidget *)>>("build");
        QTest::addColumn<QString>("expected");
        using Build = std::function<QWidget *(QWidget *)>;

        // The caption comes from the form row itself; the test creates no label widget here.
        QTest::newRow("form row") << Build([](QWidget *w) {
            auto *form = new QFormLayout(w);
            auto *edit = new QLineEdit(w);
            form->addRow(QStringLiteral("Fornitore:"), edit);
            return edit;
        }) << QStringLiteral("Fornitore:"); // Qt's own buddy, read with its colon
        // There are two label-and-field rows, and the field in row 1 must take the label on its
        // own row, Importo, not Data above it.
        QTest::newRow("grid, label to the left") << Build([](QWidget *w) {
            auto *grid = new QGridLayout(w);
            grid->addWidget(new QLabel(QStringLiteral("Data"), w), 0, 0);
            grid->addWidget(new QLineEdit(w), 0, 1);
            grid->addWidget(new QLabel(QStringLiteral("Importo"), w), 1, 0);
            auto *edit = new QLineEdit(w);
            grid->addWidget(edit, 1, 1);
            return edit;
        }) << QStringLiteral("Importo");
        // With no label to its left, the field takes the label directly above it in the same
        // column.
        QTest::newRow("grid, heading above") << Build([](QWidget *w) {
            auto *grid = new QGridLayout(w);
            grid->addWidget(new QLabel(QStringLiteral("Capitolo"), w), 0, 0);
            auto *edit = new QLineEdit(w);
            grid->addWidget(edit, 1, 0);
            return edit;
        }) << QStringLiteral("Capitolo");
        // The spacing item between the label and the field must not break the pairing.
        QTest::newRow("row of widgets") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            row->addWidget(new QLabel(QStringLiteral("Totale complessivo"), w));
            row->addSpacing(8);
            auto *edit = new QLineEdit(w);
            row->addWidget(edit);
            return edit;
        }) << QStringLiteral("Totale complessivo");
        // The label and the field sit in an inner row layout, not directly in the window's layout.
        QTest::newRow("caption in a nested layout") << Build([](QWidget *w) {
            auto *column = new QVBoxLayout(w);
            auto *row = new QHBoxLayout;
            column->addLayout(row);
            row->addWidget(new QLabel(QStringLiteral("N. Fattura"), w));
            auto *edit = new QLineEdit(w);
            row->addWidget(edit);
            return edit;
        }) << QStringLiteral("N. Fattura");
        // "Salva & Esci" as a buddy would lose its ampersand to a mnemonic.
        QTest::newRow("caption with an ampersand") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            // The label's text holds a doubled ampersand, while the expected name holds a single
            // one.
            row->addWidget(new QLabel(QStringLiteral("Beni && servizi"), w));
            auto *edit = new QLineEdit(w);
            row->addWidget(edit);
            return edit;
        }) << QStringLiteral("Beni & servizi");
        // There is no label at all, so the tool tip is the only text this row offers.
        QTest::newRow("tool tip") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            auto *edit = new QLineEdit(w);
            edit->setToolTip(QStringLiteral("Cerca nel documento"));
            row->addWidget(edit);
            return edit;
        }) << QStringLiteral("Cerca nel documento");
        // Likewise, the only text here is a placeholder.
        QTest::newRow("placeholder") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            auto *edit = new QLineEdit(w);
            edit->setPlaceholderText(QStringLiteral("Testo da cercare"));
            row->addWidget(edit);
            return edit;
        }) << QStringLiteral("Testo da cercare");
        // The field's only caption is the title of the group box that holds it.
        QTest::newRow("group title") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            auto *group = new QGroupBox(QStringLiteral("Note"), w);
            row->addWidget(group);
            auto *inside = new QVBoxLayout(group);
            auto *edit = new QLineEdit(group);
            inside->addWidget(edit);
            return edit;
        }) << QStringLiteral("Note");
        // The page is created without a parent, and addTab makes it a child of the tab widget. The
        // mnemonic ampersand of the tab text is dropped from the expected name.
        QTest::newRow("tab page") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            auto *tabs = new QTabWidget(w);
            row->addWidget(tabs);
            auto *page = new QWidget;
            auto *inside = new QVBoxLayout(page);
            auto *edit = new QLineEdit(page);
            inside->addWidget(edit);
            tabs->addTab(page, QStringLiteral("&Rimborsi"));
            return edit;
        }) << QStringLiteral("Rimborsi");
        QTest::newRow("editable combo box") << Build([](QWidget *w) {
            auto *form = new QFormLayout(w);
            auto *combo = new QComboBox(w);
            combo->setEditable(true);
            form->addRow(QStringLiteral("Capitolo:"), combo);
            // The control checked is the line edit inside the editable combo box, and it must take
            // the caption given to the combo's form row.
            return combo->lineEdit();
        }) << QStringLiteral("Capitolo:");
        // The window's own name is never replaced.
        QTest::newRow("own name kept") << Build([](QWidget *w) {
            auto *form = new QFormLayout(w);
            auto *edit = new QLineEdit(w);
            // An accessible name set beforehand wins over the form caption "C.F.:".
            edit->setAccessibleName(QStringLiteral("Codice fiscale del fornitore"));
            form->addRow(QStringLiteral("C.F.:"), edit);
            return edit;
        }) << QStringLiteral("Codice fiscale del fornitore");
        QTest::newRow("button caption") << Build([](QWidget *w) {
            auto *row = new QHBoxLayout(w);
            row->addWidget(new QLabel(QStringLiteral("Etichetta"), w));
            // A button next to a label is named by its own text with the mnemonic removed, not by
            // the label.
            auto *button = new QPushButton(QStringLiteral("&Aggiungi"), w);
            row->addWidget(button);
            return button;
        }) << QStringLiteral("Aggiungi");
    }
    // Each control is named as the program names it: on show, through the application-wide
    // filter.
    void captions()
    {
        QFETCH(std::function<QWidget *(QWidget *)>, build);
        QFETCH(QString, expected);
        // The filter is installed for every data row; the control is built first and is named only
        // once the window is shown.
        AccessibleNames::install(*qApp);
        QWidget window;
        QWidget *control = build(&window);
        window.show();
        QCOMPARE(AccessibleNames::announcedName(control), expected);
    }

    // A caption that is made the field's buddy keeps the name in step with its text.
    void buddyFollowsTheCaption()
    {
        // The window is never shown and no filter is installed, so nameControls alone must make
        // the label the edit's buddy.
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *caption = new QLabel(QStringLiteral("Disponibilità"), &window);
        auto *edit = new QLineEdit(&window);
        row->addWidget(caption);
        row->addWidget(edit);
        AccessibleNames::nameControls(&window);
        QCOMPARE(caption->buddy(), edit);
        // Once the label is the buddy, the announced name follows its new text without the
        // controls being named again.
        caption->setText(QStringLiteral("Disponibilità residua"));
        QCOMPARE(AccessibleNames::announcedName(edit), QStringLiteral("Disponibilità residua"));
    }
};

// QTEST_MAIN creates the QApplication that qApp and the widgets require.
QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
