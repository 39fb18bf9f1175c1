#pragma once

#include <QDialog>

class AutoUpgrader;
class QLabel;
class QProgressBar;
class QPushButton;

// "Verifica disponibilità aggiornamento programma": offered at a start a week or more after the
// previous one. "&Si" accepts, "&No" rejects; the address text opens the mail composer and leaves
// the reminder on screen.
class TdlgSpotBox : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgSpotBox(QWidget *parent = nullptr);

    // The entity's name, for the sender of a mail written from the address text.
    QString entityName;

    void Label3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *Label3;
};

// "Aggiornamento via Internet". Made once and reused: a caption set by the outcome of a check and
// the position of the progress bar stay until the program ends.
class TdlgWWWUpdate : public QDialog
{
    Q_OBJECT
public:
    // `installDir` is the program's folder, with the trailing separator.
    explicit TdlgWWWUpdate(const QString &installDir, QWidget *parent = nullptr);

    // "Avvia Aggiornamento": warns about dial-up connections, then starts the check and returns.
    void OKBtnClick();
    AutoUpgrader *upgrader() const { return aup1; }

    void reject() override;

private:
    void aup1Progress(int percent);
    void aup1NoUpdateAvailable();
    void aup1Aborted();

    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QPushButton *avviaagg;
    QPushButton *esciagg;
    AutoUpgrader *aup1;
};
