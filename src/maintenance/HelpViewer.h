#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QTextBrowser;

// The window of the user manual, "manuale.hlp" in the program's folder: an HTML document with a
// contents page and numbered topics (anchors "topic1", "topic2", ...). It stays open beside the
// program's windows while the user works, and each request brings the same window forward.
class HelpViewer : public QDialog
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget *parent = nullptr);

    static QString manualFileName() { return QStringLiteral("manuale.hlp"); }

    // Loads `manualPath` at the contents page (topic 0) or at a topic; a topic the manual does not
    // have shows the contents page.
    void openManual(const QString &manualPath, int topic);
    QTextBrowser *browser() const { return hvBrowser; }

private:
    void updateNavigation();

    QTextBrowser *hvBrowser;
    QAction *actSommario;
    QAction *actIndietro;
    QAction *actAvanti;
    QString m_manualPath;
};

// Opens the manual of `appDir` (the program's folder, with its trailing separator) at its
// contents page or at topic `topic` (10: the register of statements, 11: the statement window).
// `parent` is the window the request comes from, so that the help stays usable beside a modal
// dialog. A missing manual is told in a message; then the result is null.
HelpViewer *showHelp(QWidget *parent, const QString &appDir, int topic = 0);

// Opens "disclaimer.pdf", the terms of use in the program's folder, with the desktop's PDF
// viewer, without waiting for it. A missing file or a desktop with no viewer is told in a
// message. True when the viewer took the file.
bool openDisclaimer(QWidget *parent, const QString &appDir);
