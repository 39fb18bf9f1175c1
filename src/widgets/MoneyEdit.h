#pragma once

#include <QLineEdit>

// An amount in euro. Away from the keyboard it shows ",0.00" with the locale's separators
// ("1.234,50"); while it has the focus it shows the plain amount ("1234,50") to type over.
// An empty field is 0. The decimal key of the numeric keypad gives the locale's decimal
// separator, so an Italian office types the comma with the keypad's "." as it always has.
class MoneyEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged USER true)
    Q_PROPERTY(bool allowNegative READ allowNegative WRITE setAllowNegative)
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    // The amount with all its decimals: only the display is rounded.
    double value() const { return m_value; }
    void setValue(double value);

    // A minus sign can be typed only when this is set; amounts set by the program show their
    // sign either way.
    bool allowNegative() const { return m_allowNegative; }
    void setAllowNegative(bool allow) { m_allowNegative = allow; }

    // The field has the focus and shows the plain amount.
    bool isEditing() const { return m_editing; }

    // Reads an amount as typed or pasted in `locale`: digits, at most one decimal separator
    // with at most two decimals, a leading minus, thousands separators only where they belong
    // ("1.234,50"). Empty is 0. Returns false for anything else.
    static bool parse(const QString &text, const QLocale &locale, bool allowNegative,
                      double *value);
    // What the field shows while it is edited: no thousands separators.
    static QString editText(double value, const QLocale &locale);

signals:
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void textWasEdited(const QString &text);
    void showValue();

    double m_value = 0.0;
    bool m_allowNegative = false;
    bool m_editing = false;
};
