/*
 * A line edit for day/month/year dates. It accepts only digits and the separators '/', '.' and
 * '-', turns '.' and '-' into '/', and adds a slash after a typed day or month. When the user
 * leaves the field, the text is either rewritten in Date's own text form, or turned red and
 * reported through invalidInput. Each text change that parses to a date different from the last
 * one emits dateChanged, so listeners follow the typing. The calendar popup, opened by the
 * trailing button, F4 or Alt+Down, sets the date and then finishes editing as if the user had left
 * the field.
 */
#include "widgets/DateEdit.h"

#include "widgets/DialogHelpers.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QIcon calendarIcon()
{
    // Drawn here rather than taken from an icon theme, which a plain desktop may not have.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(176, 48, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    // Twelve one-pixel dots, in three rows of four at x 3, 6, 9 and 12 and y 7, 9 and 11, stand
    // for the days.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(3 + col * 3, 7 + row * 2, 1, 1);
    p.end();
    return QIcon(pixmap);
}

// Only ASCII digits count, because QChar::isDigit alone also accepts digits of other scripts. An
// empty part fails, so "1//24" is rejected.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

// Four digits are taken as they are: "24" gives 2024, "1999" stays 1999.
int yearOf(const QString &digits)
{
    // Two digits are a year of this century: the ledgers start in 2002.
    return digits.size() == 2 ? 2000 + digits.toInt() : digits.toInt();
}
} // namespace

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    // Ten characters fit "dd/mm/yyyy", and the validator lets nothing but digits and the three
    // separators reach parse().
    setMaxLength(10);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9/.\\-]{0,10}")), this));
    setPlaceholderText(QString());
    m_calendarAction = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    m_calendarAction->setToolTip(tr("Calendario"));
    connect(m_calendarAction, &QAction::triggered, this, &DateEdit::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateEdit::textWasEdited);
    connect(this, &QLineEdit::textChanged, this, &DateEdit::textHasChanged);
    connect(this, &QLineEdit::editingFinished, this, &DateEdit::finishEditing);
    // Wide enough for "00/00/0000" and the calendar button.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40;
    setMinimumWidth(width);
}

// Blank text is the empty date and counts as valid. On failure *date is left untouched. For
// example, "3/7/24" gives day 3, month 7, year 2024, and "03072024" gives the same date.
bool DateEdit::parse(const QString &text, Date *date)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *date = Date();
        return true;
    }
    int day = 0;
    int month = 0;
    int year = 0;
    const QStringList parts = t.split(QLatin1Char('/'));
    if (parts.size() == 3) {
        const QString &d = parts.at(0);
        const QString &m = parts.at(1);
        const QString &y = parts.at(2);
        if (!allDigits(d) || !allDigits(m) || !allDigits(y) || d.size() > 2 || m.size() > 2
            || (y.size() != 2 && y.size() != 4))
            return false;
        day = d.toInt();
        month = m.toInt();
        year = yearOf(y);
    } else if (parts.size() == 1 && allDigits(t) && (t.size() == 6 || t.size() == 8)) {
        day = t.left(2).toInt();
        month = t.mid(2, 2).toInt();
        year = yearOf(t.mid(4));
    } else {
        return false;
    }
    // QDate checks the month range and the days in the month, so "31/04/24" is rejected here.
    const QDate qdate(year, month, day);
    if (!qdate.isValid())
        return false;
    const Date result = Date::fromQDate(qdate);
    // Day zero itself is the empty date; nothing before it is a date of the ledgers.
    if (result.serial() < 0)
        return false;
    *date = result;
    return true;
}

Date DateEdit::date() const
{
    Date d;
    // Unparsable text also reads as the empty date; hasValidDate() tells blank text from wrong
    // text.
    return parse(text(), &d) ? d : Date();
}

void DateEdit::setDate(Date date)
{
    setText(date.isSet() ? date.toText() : QString());
    markInvalid(false);
}

bool DateEdit::isEmpty() const
{
    return text().trimmed().isEmpty();
}

bool DateEdit::hasValidDate() const
{
    Date d;
    return parse(text(), &d);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F4
        || ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down)) {
        showCalendar();
        return;
    }
    const QString typed = event->text();
    // A slash typed right after the one put in automatically is the same slash.
    if ((typed == QLatin1String("/") || typed == QLatin1String(".") || typed == QLatin1String("-"))
        && !hasSelectedText() && cursorPosition() == text().size()
        && text().endsWith(QLatin1Char('/'))) {
        event->accept();
        return;
    }
    // textWasEdited runs inside the base handler, through textEdited, so this flag tells it the
    // edit was a single digit key. Pastes and deletions therefore never add a slash.
    m_typedDigit = typed.size() == 1 && typed.at(0).isDigit();
    QLineEdit::keyPressEvent(event);
    m_typedDigit = false;
}

void DateEdit::textWasEdited(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('.'), QLatin1Char('/'));
    t.replace(QLatin1Char('-'), QLatin1Char('/'));
    int cursor = cursorPosition();
    // A slash is added only when typing at the end. "12" becomes "12/", and "12/03" becomes
    // "12/03/"; "1/3" gets none, since its month has one digit.
    if (m_typedDigit && cursor == t.size()) {
        static const QRegularExpression needsSlash(QStringLiteral("^(\\d{2}|\\d{1,2}/\\d{2})$"));
        if (needsSlash.match(t).hasMatch()) {
            t += QLatin1Char('/');
            cursor = int(t.size());
        }
    }
    if (t != text) {
        // setText does not emit textEdited, so this does not recurse; the cursor is put back where
        // the edit left it.
        setText(t);
        setCursorPosition(cursor);
    }
    markInvalid(false);
}

void DateEdit::textHasChanged(const QString &text)
{
    Date d;
    // Partial text such as "12/0" keeps the last date and emits nothing. Clearing the field parses
    // to the empty date and does emit.
    if (!parse(text, &d) || d == m_date)
        return;
    m_date = d;
    emit dateChanged(d);
}

void DateEdit::finishEditing()
{
    Date d;
    // The text stays as typed so the user can correct it.
    if (!parse(text(), &d)) {
        markInvalid(true);
        emit invalidInput(text());
        return;
    }
    // Shown the one way every date is shown.
    const QString canonical = d.isSet() ? d.toText() : QString();
    // Comparing first avoids a needless textChanged when the text already has that form.
    if (canonical != text())
        setText(canonical);
}

void DateEdit::markInvalid(bool invalid)
{
    if (invalid == m_invalidShown)
        return;
    m_invalidShown = invalid;
    QPalette p = palette();
    // A red that reads on the field's own background, light or dark.
    const QColor red = darkFields() ? QColor(0xFF, 0x7A, 0x7A) : QColor(192, 0, 0);
    // Clearing the mark restores the application palette's text colour.
    p.setColor(QPalette::Text, invalid ? red : QGuiApplication::palette().color(QPalette::Text));
    setPalette(p);
}

void DateEdit::showCalendar()
{
    // The popup is built on first use and kept. As a Qt::Popup it closes on a click outside.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setLocale(locale());
        m_calendar->setFirstDayOfWeek(locale().firstDayOfWeek());
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateEdit::calendarPicked);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateEdit::calendarPicked);
    }
    const Date current = date();
    // An empty or unparsable field opens the calendar on today.
    m_calendar->setSelectedDate((current.isSet() ? current : Date::today()).toQDate());
    m_popup->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // When the popup does not fit below the field, it opens above it.
        if (pos.y() + m_popup->height() > available.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The popup's right edge stays on screen; qMax keeps the range valid when the popup is
        // wider than the screen.
        pos.setX(qBound(available.left(), pos.x(),
                        qMax(available.left(), available.right() - m_popup->width())));
    }
    m_popup->move(pos);
    m_popup->show();
    m_calendar->setFocus();
}

void DateEdit::calendarPicked(QDate date)
{
    // setDate goes through textChanged, so dateChanged is emitted here too.
    setDate(Date::fromQDate(date));
    setModified(true);
    if (m_popup)
        m_popup->hide();
    setFocus();
    // This runs finishEditing, which is connected in the constructor, and tells other listeners,
    // as though the user had left the field.
    emit editingFinished();
}
