#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Informazioni su...": the program's name, edition and version, and the entity it is used by.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Sets the name (two lines), the version text, the entity's name and the folder of its data
    // (a path and where it is, e.g. "accanto al programma"), and shows the box modally. The box
    // may be shown again with other values.
    void ShowAbout(const QString &name, const QString &version, const QString &entityName,
                   const QString &dataFolder = {});
    void BitBtn1Click();

private:
    QLabel *imgEmblem;
    QLabel *lbAppName;
    QLabel *lbAppVer;
    QLabel *LabelAnno;
    QLabel *lbDenominaz1;
    QLabel *lbDenominaz2;
    QLabel *lbCartellaDati;
    QPushButton *BitBtn1;
};

// The about box of the "?" menu, e.g. ShowAbout(this, ProgramInfo::nameOnTwoLines(),
// ProgramInfo::versionText(), entityName, dataFolder).
void ShowAbout(QWidget *parent, const QString &name, const QString &version,
               const QString &entityName, const QString &dataFolder = {});

// The program's emblem: a ledger and a coin on a blue tile, `size` pixels square.
QPixmap programEmblem(int size, qreal devicePixelRatio = 1.0);
