/*
 * Checks the password at start-up against the encoded one in the shared AppState. Each showing
 * refreshes the expiry text and the passwordExpired flag and the last-access label, and resets the
 * tries to three. It shows the first-access hint only while the stored password is the encoded
 * default, and pre-fills the field when the keep flag is set. OKBtnClick accepts on a match and
 * records the checkbox as the keep flag. Otherwise it counts down, and on the third failure it
 * ends the dialog with Aborted.
 */
#include "shell/TdlgUserLogin.h"

#include "core/Password.h"
#include "shell/AppState.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TdlgUserLogin::TdlgUserLogin(AppState &state, QWidget *parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("dlgUserLogin"));
    setWindowTitle(QStringLiteral("Login"));

    LabelScadenzaPwd = new QLabel(this);
    LabelScadenzaPwd->setObjectName(QStringLiteral("LabelScadenzaPwd"));
    QFont bold = LabelScadenzaPwd->font();
    bold.setBold(true);
    LabelScadenzaPwd->setFont(bold);
    LabelUltimoAccesso = new QLabel(this);
    LabelUltimoAccesso->setObjectName(QStringLiteral("LabelUltimoAccesso"));
    // The hint names kDefaultPassword, the same constant FormActivate encodes to decide whether
    // the hint is visible.
    m_firstAccessHint
        = new QLabel(QStringLiteral("Al primo accesso utilizzare come\nPassword la parola \"%1\"")
                         .arg(QLatin1String(kDefaultPassword)),
                     this);
    m_firstAccessHint->setObjectName(QStringLiteral("LabelPrimoAccesso"));
    auto *label = new QLabel(QStringLiteral("Password"), this);
    pwd1 = new QLineEdit(this);
    pwd1->setObjectName(QStringLiteral("pwd1"));
    pwd1->setEchoMode(QLineEdit::Password);
    label->setBuddy(pwd1);
    CheckConservaPassword = new QCheckBox(QStringLiteral("Conserva per il prossimo accesso"), this);
    CheckConservaPassword->setObjectName(QStringLiteral("CheckConservaPassword"));

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("OK"), "OKBtn",
                                                   QStringLiteral("Annulla"), "CancelBtn");
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgUserLogin::OKBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelScadenzaPwd);
    layout->addWidget(LabelUltimoAccesso);
    layout->addSpacing(8);
    layout->addWidget(m_firstAccessHint);
    layout->addSpacing(8);
    layout->addWidget(label);
    layout->addWidget(pwd1);
    layout->addWidget(CheckConservaPassword);
    layout->addWidget(buttons.box);
    setMinimumWidth(340);
}

void TdlgUserLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TdlgUserLogin::FormActivate()
{
    const Configuration &c = m_state.config;
    const PasswordExpiry expiry = PasswordExpiryText(c.lastPasswordChange, Date::today());
    m_state.passwordExpired = expiry.expired;
    LabelScadenzaPwd->setText(expiry.text);
    LabelUltimoAccesso->setText(QStringLiteral("Ultimo Accesso: ") + c.lastLogin.toText());
    // Reset at every showing, so reopening the dialog gives three fresh tries.
    m_attemptsLeft = 3;
    // Once the office has its own password, telling everyone the initial one only helps a
    // stranger guess whether it was ever changed.
    m_firstAccessHint->setVisible(c.password == EncodePassword(QLatin1String(kDefaultPassword)));
    pwd1->clear();
    // The flag is stored as text, and only exactly "1" counts as set.
    const bool keep = c.keepPassword == QLatin1String("1");
    CheckConservaPassword->setChecked(keep);
    if (keep)
        pwd1->setText(DecodePassword(c.password));
    pwd1->setFocus();
}

void TdlgUserLogin::OKBtnClick()
{
    // Encoded against encoded, character by character: the case of every letter counts.
    if (EncodePassword(pwd1->text()) == m_state.config.password) {
        // The keep flag is written only after a correct password, and only in memory here.
        m_state.config.keepPassword
            = CheckConservaPassword->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        accept();
        return;
    }
    // Worked example: tries go from 3 to 2 with a warning, from 2 to 1 with a warning, then from 1
    // to 0 and the dialog ends.
    --m_attemptsLeft;
    if (m_attemptsLeft > 0) {
        MessageBox::warning(
            this, QStringLiteral("Login"),
            QStringLiteral("Password errata.\n\nPoni attenzione al tipo di carattere "
                           "maiuscolo e minuscolo presenti nella password."));
        return;
    }
    MessageBox::error(
        this, QStringLiteral("Login"),
        QStringLiteral("Eseguiti i tre tentativi di accesso. Il programma verrà chiuso."));
    // Aborted (2) is not Accepted, so a caller that tests for Accepted treats it as a failed
    // login.
    done(Aborted);
}
