#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class YearGlanceView;
struct YearGlance;

// The right side of the main window. With nothing embedded it shows the program's title, the
// edition and the logo, which stays centred however the window is sized; with a year open, the
// year at a glance between the titles, the logo then small in the top corner.
class WorkArea : public QWidget
{
    Q_OBJECT
public:
    explicit WorkArea(QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const;
    // Alone, left = (width - logo width) / 2, top = (height - logo height) / 2; beside the
    // summary, in the top right corner.
    void placeLogo();
    QLabel *logo() const { return m_logo; }
    // The summary of the open year; one without a year leaves the logo alone.
    void setGlance(const YearGlance &glance);
    YearGlanceView *glanceView() const { return m_glance; }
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
    YearGlanceView *m_glance;
    QPointer<QWidget> m_embedded;
};
