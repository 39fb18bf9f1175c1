#include "widgets/MoneyEdit.h"

#include "core/Money.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>

namespace {
constexpr int kDecimals = 2;
constexpr int kMaxIntegerDigits = 12;

bool digitsOnly(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Splits a typed amount into sign, whole part and decimals; the whole part may carry thousands
// separators only in their proper places. Half-typed texts ("-", ",") are amounts too: 0.
bool split(const QString &text, const QLocale &locale, bool allowNegative, QString *whole,
           QString *decimals, bool *negative)
{
    QString body = text.trimmed();
    *negative = false;
    const QString minus = locale.negativeSign();
    if (body.startsWith(minus) || body.startsWith(QLatin1Char('-'))) {
        if (!allowNegative)
            return false;
        *negative = true;
        body = body.mid(body.startsWith(minus) ? minus.size() : 1);
    }
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const qsizetype at = body.indexOf(point);
    QString integer = at < 0 ? body : body.left(at);
    *decimals = at < 0 ? QString() : body.mid(at + point.size());
    if (!digitsOnly(*decimals) || decimals->size() > kDecimals)
        return false;
    if (!group.isEmpty() && integer.contains(group)) {
        const QStringList groups = integer.split(group);
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups.at(i).size() != 3)
                return false;
        integer = groups.join(QString());
    }
    if (!digitsOnly(integer) || integer.size() > kMaxIntegerDigits)
        return false;
    *whole = integer;
    return true;
}

class MoneyValidator : public QValidator
{
public:
    explicit MoneyValidator(MoneyEdit *edit) : QValidator(edit), m_edit(edit) { }

    State validate(QString &input, int &pos) const override
    {
        const QLocale locale = m_edit->locale();
        QString whole;
        QString decimals;
        bool negative = false;
        if (!split(input, locale, m_edit->allowNegative(), &whole, &decimals, &negative))
            return Invalid;
        // A pasted "1.234,50" is kept without its separators, as everything typed is. The
        // formatted amount shown away from the keyboard passes here too, and keeps them.
        const QString group = locale.groupSeparator();
        if (m_edit->isEditing() && !group.isEmpty() && input.contains(group)) {
            const int before = int(input.left(pos).count(group));
            input.remove(group);
            pos -= before;
        }
        return Acceptable;
    }

private:
    MoneyEdit *m_edit;
};
} // namespace

MoneyEdit::MoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new MoneyValidator(this));
    connect(this, &QLineEdit::textEdited, this, &MoneyEdit::textWasEdited);
    showValue();
}

bool MoneyEdit::parse(const QString &text, const QLocale &locale, bool allowNegative, double *value)
{
    QString whole;
    QString decimals;
    bool negative = false;
    if (!split(text, locale, allowNegative, &whole, &decimals, &negative))
        return false;
    // Built in the C locale from the checked pieces, so no locale rule reads them twice.
    const QString plain = (whole.isEmpty() ? QStringLiteral("0") : whole) + QLatin1Char('.')
        + (decimals.isEmpty() ? QStringLiteral("0") : decimals);
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return false;
    *value = negative ? -v : v;
    return true;
}

QString MoneyEdit::editText(double value, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', kDecimals);
}

void MoneyEdit::setValue(double value)
{
    const bool changed = value != m_value;
    m_value = value;
    showValue();
    if (changed)
        emit valueChanged(value);
}

void MoneyEdit::showValue()
{
    setText(m_editing ? editText(m_value, locale()) : formatMoney(m_value));
}

void MoneyEdit::textWasEdited(const QString &text)
{
    double v = 0.0;
    if (!parse(text, locale(), m_allowNegative, &v))
        return;
    if (v == m_value)
        return;
    m_value = v;
    emit valueChanged(v);
}

void MoneyEdit::focusInEvent(QFocusEvent *event)
{
    m_editing = true;
    showValue();
    QLineEdit::focusInEvent(event);
    selectAll();
    // A click lands after the focus and would drop the selection: select once more after it.
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                selectAll();
        });
}

void MoneyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A pop-up menu (the context menu) takes the focus for a moment: the field stays in editing.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_editing = false;
    showValue();
}

void MoneyEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::KeypadModifier)
        && (event->key() == Qt::Key_Period || event->key() == Qt::Key_Comma)) {
        insert(locale().decimalPoint());
        textWasEdited(text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
