#pragma once

#include <QWidget>

// The borderless window shown while the program starts.
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
