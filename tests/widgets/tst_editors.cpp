/*
 * Drives the program's editor widgets and dialog helpers with simulated keys, clicks and focus
 * changes: the save shortcut of a dialog, DateEdit's reading of typed dates and its calendar,
 * MoneyEdit's reading, display and pasting of amounts, the colour of the focused field, and arrow
 * keys in a radio group. Each test builds its own widgets on the stack, so none shares state with
 * another. The table-driven tests feed typed text through real key events, then compare the value
 * read at once with what the widget shows after Enter or after the focus leaves.
 */
#include "support/TestSupport.h"
#include "widgets/DateEdit.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MoneyEdit.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

class TestEditors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { pinTestEnvironment(); }

    // Ctrl+S presses a dialog's save button from any field, keeps the button's own mnemonic,
    // and does nothing while the button is disabled.
    void saveKey()
    {
        // The line edit holds the focus, so Ctrl+S is proved to work from a field other than the
        // button.
        QDialog dialog;
        auto *field = new QLineEdit(&dialog);
        const DialogButtons buttons = addDialogButtons(&dialog, QStringLiteral("Salva && Esci"),
                                                       "btnSalva", QStringLiteral("Annulla"), "x");
        // The shortcut is added after the buttons exist, since it is bound to the save button.
        addSaveShortcut(&dialog, buttons.ok);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(buttons.box);
        QSignalSpy saved(buttons.ok, &QPushButton::clicked);
        dialog.show();
        // The dialog is made the active window so its shortcut can fire.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.count(), 1);
        // The button text "Salva && Esci" holds a literal ampersand, shown once in the tooltip,
        // and the button's own mnemonic is kept.
        QCOMPARE(buttons.ok->toolTip(), QStringLiteral("Salva & Esci (Ctrl+S)"));
        // With the button disabled, Ctrl+S must not click it.
        buttons.ok->setEnabled(false);
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saved.count(), 1);
    }

    void dateEditReadsWhatIsTyped_data()
    {
        // valid is what hasValidDate reports; an empty field counts as valid with no date.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QDate>("date"); // invalid: no date
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("full") << "05/03/2017" << true << QDate(2017, 3, 5) << "05/03/2017";
        QTest::newRow("digits only") << "05032017" << true << QDate(2017, 3, 5) << "05/03/2017";
        QTest::newRow("short year") << "050317" << true << QDate(2017, 3, 5) << "05/03/2017";
        QTest::newRow("single digits") << "5/3/2017" << true << QDate(2017, 3, 5) << "05/03/2017";
        QTest::newRow("dots") << "5.3.2017" << true << QDate(2017, 3, 5) << "05/03/2017";
        // Empty text and the date typed as day zero both give no date but stay valid.
        QTest::newRow("empty") << "" << true << QDate() << "";
        QTest::newRow("day zero is no date") << "30/12/1899" << true << QDate() << "";
        // Impossible days, months, three-digit years and dates before day zero are invalid and are
        // left as typed.
        QTest::newRow("no such day") << "31/02/2017" << false << QDate() << "31/02/2017";
        QTest::newRow("no such month") << "05/13/2017" << false << QDate() << "05/13/2017";
        QTest::newRow("three-digit year") << "05/03/201" << false << QDate() << "05/03/201";
        QTest::newRow("before day zero") << "01/01/1850" << false << QDate() << "01/01/1850";
        // An incomplete date is invalid, and the text shown after Enter ends with a slash after
        // the month.
        QTest::newRow("half typed") << "05/03" << false << QDate() << "05/03/";
        // The letter is dropped as it is typed, so the remaining digits still read as a full date.
        QTest::newRow("letters refused")
            << "05/0a3/2017" << true << QDate(2017, 3, 5) << "05/03/2017";
    }

    void dateEditReadsWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QDate, date);
        QFETCH(QString, shownAfter);
        DateEdit edit;
        QSignalSpy invalid(&edit, &DateEdit::invalidInput);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.hasValidDate(), valid);
        // Serials are compared so that an invalid QDate and an unset Date agree through fromQDate.
        QCOMPARE(edit.date().serial(), Date::fromQDate(date).serial());
        QCOMPARE(edit.date().isSet(), date.isValid());

        // Enter shows a readable date the one way dates are shown, and reports the rest.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), shownAfter);
        // Invalid input is reported once through invalidInput, with the text as shown after Enter;
        // valid input reports nothing.
        QCOMPARE(invalid.count(), valid ? 0 : 1);
        if (!valid)
            QCOMPARE(invalid.first().at(0).toString(), shownAfter);
    }

    void dateEditEmptyIsDayZero()
    {
        // setDate emits dateChanged on each change; clearing to an unset Date gives empty text, a
        // valid state and serial 0.
        DateEdit edit;
        QSignalSpy changed(&edit, &DateEdit::dateChanged);
        edit.setDate(Date::fromQDate(QDate(2017, 3, 5)));
        QCOMPARE(edit.text(), QStringLiteral("05/03/2017"));
        QCOMPARE(changed.count(), 1);
        edit.setDate(Date());
        QCOMPARE(edit.text(), QString());
        QVERIFY(edit.isEmpty());
        QVERIFY(edit.hasValidDate());
        QCOMPARE(edit.date().serial(), 0);
        QCOMPARE(changed.count(), 2);
    }

    void dateEditCalendarPicksADate()
    {
        DateEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // The calendar opens from the field's action; with an empty field it starts on the day the
        // test takes as today.
        edit.calendarAction()->trigger();
        QCalendarWidget *calendar = edit.calendar();
        QVERIFY(calendar && calendar->isVisible());
        // An empty field opens on today, in an Italian calendar.
        QCOMPARE(calendar->selectedDate(), QDate(2017, 3, 15));
        QCOMPARE(calendar->locale().language(), QLocale::Italian);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // Picking a day fills the field with slashes and closes the calendar.
        emit calendar->clicked(QDate(2017, 4, 20));
        QCOMPARE(edit.text(), QStringLiteral("20/04/2017"));
        QVERIFY(!calendar->isVisible());

        // F4 reopens the calendar on the date now in the field.
        QTest::keyClick(&edit, Qt::Key_F4);
        QVERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2017, 4, 20));
    }

    // Negative rows are typed with negatives allowed; the rest are not.
    void moneyEditReadsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("typed"); // '#' is the decimal key of the numeric keypad
        QTest::addColumn<bool>("negative");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("decimal comma") << "1234,5" << false << 1234.5 << "1.234,50";
        QTest::newRow("whole") << "1234" << false << 1234.0 << "1.234,00";
        QTest::newRow("empty is zero") << "" << false << 0.0 << "0,00";
        QTest::newRow("decimals only") << ",5" << false << 0.5 << "0,50";
        QTest::newRow("keypad decimal") << "12#5" << false << 12.5 << "12,50";
        // The dot is not taken as a separator, so "12.5" reads 125; a third decimal is dropped, so
        // 7,125 reads 7,12 with no rounding up; a minus is dropped unless negatives are allowed.
        QTest::newRow("thousands dot refused") << "12.5" << false << 125.0 << "125,00";
        QTest::newRow("third decimal refused") << "7,125" << false << 7.12 << "7,12";
        QTest::newRow("minus refused") << "-5" << false << 5.0 << "5,00";
        QTest::newRow("minus allowed") << "-5,5" << true << -5.5 << "-5,50";
        QTest::newRow("millions") << "1234567,89" << false << 1234567.89 << "1.234.567,89";
    }

    void moneyEditReadsWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, negative);
        QFETCH(double, value);
        QFETCH(QString, shownAfter);
        QDialog window;
        auto *edit = new MoneyEdit(&window);
        auto *other = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setAllowNegative(negative);
        // The edit starts at 99 so that the focus, which selects the whole text, can be seen to
        // hold a value that Delete then clears before typing.
        edit->setValue(99.0);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QStringLiteral("99,00")); // edited without thousands separators
        QVERIFY(edit->hasSelectedText());
        QTest::keyClick(edit, Qt::Key_Delete);
        // Characters are typed one key at a time; '#' is sent as the keypad's period key.
        for (QChar c : typed) {
            if (c == QLatin1Char('#'))
                QTest::keyClick(edit, Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClicks(edit, QString(c));
        }
        // The value follows the typing before the focus leaves; leaving reformats the text with
        // thousands dots and two decimals.
        QCOMPARE(edit->value(), value);
        other->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
        QCOMPARE(edit->text(), shownAfter);
        QCOMPARE(edit->value(), value);
    }

    void moneyEditShowsValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("amount") << 1234.5 << "1.234,50";
        QTest::newRow("zero") << 0.0 << "0,00";
        // The display rounds to two decimals while value still returns the amount as set.
        QTest::newRow("millions") << 1234567.891 << "1.234.567,89";
        QTest::newRow("negative") << -3.5 << "-3,50";
    }

    void moneyEditShowsValues()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        MoneyEdit edit;
        QSignalSpy changed(&edit, &MoneyEdit::valueChanged);
        edit.setValue(value);
        QCOMPARE(edit.text(), shown);
        // Only the display is rounded.
        QCOMPARE(edit.value(), value);
        // Setting zero emits no valueChanged; any other value here emits one.
        QCOMPARE(changed.count(), value == 0.0 ? 0 : 1);
    }

    void moneyEditTakesAPastedAmount()
    {
        MoneyEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        // isEditing turns true once the focus is in, the state in which text is shown without
        // thousands separators.
        QTRY_VERIFY(edit.isEditing());
        edit.clear();
        QApplication::clipboard()->setText(QStringLiteral("1.234,50"));
        edit.paste();
        // A pasted amount with thousands dots is taken with the dots removed, giving 1234,50 and
        // the value 1234.5.
        QCOMPARE(edit.text(), QStringLiteral("1234,50"));
        QCOMPARE(edit.value(), 1234.5);
        double parsed = 0;
        // parse refuses a dot that is not in a thousands position.
        QVERIFY(!MoneyEdit::parse(QStringLiteral("12.34,5"), QLocale(), false, &parsed));
    }

    void focusedFieldIsHighlighted()
    {
        QDialog dialog;
        auto *name = new QLineEdit(&dialog);
        auto *amount = new MoneyEdit(&dialog);
        auto *year = new QSpinBox(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(name);
        layout->addWidget(amount);
        layout->addWidget(year);
        // Called before the dialog is shown; it covers a plain line edit, a MoneyEdit and a spin
        // box alike.
        highlightFocusedField(&dialog);
        // The normal base colour must differ from the focus colour, or the checks below would
        // prove nothing.
        const QColor plain = name->palette().color(QPalette::Base);
        QVERIFY(plain != focusedFieldColor());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        name->setFocus();
        QTRY_COMPARE(name->palette().color(QPalette::Base), focusedFieldColor());
        amount->setFocus();
        QTRY_COMPARE(amount->palette().color(QPalette::Base), focusedFieldColor());
        // The field that loses the focus goes back to its plain colour.
        QCOMPARE(name->palette().color(QPalette::Base), plain);
        year->setFocus();
        QTRY_COMPARE(year->palette().color(QPalette::Base), focusedFieldColor());
        QCOMPARE(amount->palette().color(QPalette::Base), plain);
    }

    // In a group with nothing chosen yet, an arrow chooses (it does not only move the focus),
    // round the group, passing over a disabled choice.
    void arrowsChooseInARadioGroup()
    {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        QButtonGroup group;
        QList<QRadioButton *> buttons;
        for (const char *text : {"F.C.", "Esente", "Imponibile"}) {
            buttons << new QRadioButton(QString::fromLatin1(text), &dialog);
            group.addButton(buttons.last());
            layout->addWidget(buttons.last());
        }
        // The group gets the arrow behaviour before the middle choice is disabled, and none is
        // checked at start.
        arrowsChoose(&group);
        buttons.at(1)->setEnabled(false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        buttons.first()->setFocus();
        QVERIFY(!group.checkedButton());
        // Down from the first button skips the disabled second, checks the third and moves the
        // focus there.
        QTest::keyClick(buttons.first(), Qt::Key_Down);
        QCOMPARE(group.checkedButton(), buttons.at(2));
        QCOMPARE(QApplication::focusWidget(), buttons.at(2));
        // Down from the last choice wraps to the first, and Up wraps back to the last.
        QTest::keyClick(buttons.at(2), Qt::Key_Down);
        QCOMPARE(group.checkedButton(), buttons.first());
        QTest::keyClick(buttons.first(), Qt::Key_Up);
        QCOMPARE(group.checkedButton(), buttons.at(2));
    }
};

QTEST_MAIN(TestEditors)
#include "tst_editors.moc"
