#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

// Every message box of the program goes through here. In a test run nothing is shown: each box
// is recorded with its exact caption, text, icon and buttons, and answered with the next queued
// answer (setNextAnswer), or with its default button when none is queued.
class MessageBox
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;
    using Icon = QMessageBox::Icon;

    struct Shown
    {
        QString caption;
        QString text;
        Icon icon = QMessageBox::NoIcon;
        Buttons buttons;
        Button defaultButton = QMessageBox::NoButton;
        Button answer = QMessageBox::NoButton;
    };

    static Button show(QWidget *parent, const QString &caption, const QString &text, Icon icon,
                       Buttons buttons = QMessageBox::Ok,
                       Button defaultButton = QMessageBox::NoButton);

    // A plain message with an OK button and the program's name as caption.
    static void message(QWidget *parent, const QString &text);
    static void information(QWidget *parent, const QString &caption, const QString &text);
    static void warning(QWidget *parent, const QString &caption, const QString &text);
    static void error(QWidget *parent, const QString &caption, const QString &text);
    // Yes/No; before a destructive step pass No as the default.
    static Button question(QWidget *parent, const QString &caption, const QString &text,
                           Button defaultButton = QMessageBox::No,
                           Icon icon = QMessageBox::Question,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No);

    // The caption of plain messages.
    static QString applicationCaption();

    // Test seam.
    static void startScripting();
    static void stopScripting();
    static bool isScripting();
    static void setNextAnswer(Button answer);
    static const QList<Shown> &shown();
    static void clearShown();
};
