#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

// The right side of the main window. With nothing embedded it shows the program's title, the
// edition and the logo, which stays centred however the window is sized.
class WorkArea : public QWidget
{
    Q_OBJECT
public:
    explicit WorkArea(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const;
    // left = (width - logo width) / 2, top = (height - logo height) / 2
    void centreLogo();
    QLabel *logo() const { return m_logo; }
    // The window of the open index node, kept filling the whole area.
    void setEmbedded(QWidget *window);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_caption;
    QLabel *m_logo;
    QPointer<QWidget> m_embedded;
};
