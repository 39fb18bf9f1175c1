#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
struct AppState;

// "Login": the password asked once per run, three tries at most.
class TdlgUserLogin : public QDialog
{
    Q_OBJECT
public:
    // The result after the third wrong password.
    static constexpr int Aborted = 2;

    TdlgUserLogin(AppState &state, QWidget *parent = nullptr);

    void OKBtnClick();
    int LoginAttemptsLeft() const { return m_attemptsLeft; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();

    AppState &m_state;
    int m_attemptsLeft = 3;
    QLabel *LabelScadenzaPwd;
    QLabel *LabelUltimoAccesso;
    QLineEdit *pwd1;
    QCheckBox *CheckConservaPassword;
    QLabel *m_firstAccessHint; // only while the initial password is in force
};
