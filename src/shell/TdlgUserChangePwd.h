#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
struct AppState;

// "Cambio password": a new password, confirmed; on OK the configuration is saved at once.
class TdlgUserChangePwd : public QDialog
{
    Q_OBJECT
public:
    TdlgUserChangePwd(AppState &state, QWidget *parent = nullptr);

    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormActivate();
    void refuse(const QString &text);

    AppState &m_state;
    QLabel *LabelScadenzaPwd;
    QLineEdit *pwd1;
    QLineEdit *pwd2;
};
