#pragma once

#include <QWidget>

// The first panel of the status bar: a small picture and, 20 pixels to its right, the entity's
// name, on the button-face colour.
class StatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit StatusPanel(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
