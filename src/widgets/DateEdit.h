#pragma once

#include "core/Date.h"

#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;
class QFrame;

// A date field as every editor of the program shows it: "dd/MM/yyyy", empty for no date (day
// zero), slashes put in while the digits are typed, a calendar to pick from. Text that reads as
// no date stays as typed, is reported, and gives no date: nothing is guessed.
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // Day zero when the field is empty or its text is not a date (see hasValidDate()).
    Date date() const;
    // Day zero (or anything before it) empties the field.
    void setDate(Date date);
    bool isEmpty() const;
    // The field is empty or holds a readable date after day zero.
    bool hasValidDate() const;

    // Reads what a user may type: "5/3/2017", "05/03/2017", "05/03/17", "05032017", "050317";
    // an empty text is day zero. Returns false for anything else, leaving `date` alone.
    static bool parse(const QString &text, Date *date);

    void showCalendar();
    QAction *calendarAction() const { return m_calendarAction; }
    // The calendar of the pop-up, once it has been opened.
    QCalendarWidget *calendar() const { return m_calendar; }

signals:
    // The field's date changed, by typing, by the calendar or by setDate().
    void dateChanged(const Date &date);
    // The user left the field (or pressed Enter) with text that is not a date.
    void invalidInput(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textWasEdited(const QString &text);
    void textHasChanged(const QString &text);
    void finishEditing();
    void markInvalid(bool invalid);
    void calendarPicked(QDate date);

    QAction *m_calendarAction = nullptr;
    QPointer<QFrame> m_popup;
    QCalendarWidget *m_calendar = nullptr;
    Date m_date;
    bool m_typedDigit = false;
    bool m_invalidShown = false;
};
