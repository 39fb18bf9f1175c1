/*
 * Sets a new password in the shared AppState. At each showing the dialog works out the expiry
 * message from the date of the last change, sets passwordExpired in the state and clears both
 * fields. OKBtnClick then checks the entries in a fixed order: the two must match, be at least 8
 * long, differ from the stored encoded password and have at least two characteristics. When every
 * check passes, it stores the encoded password with today's date and saves the configuration. A
 * failed save is reported, but the dialog is still accepted.
 */
#include "shell/TdlgUserChangePwd.h"

#include "core/Password.h"
#include "shell/AppState.h"
#include "shell/Configuration.h"
#include "widgets/DialogHelpers.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The dialog keeps a reference to state, so state must outlive it. The checks read it and the save
// writes straight into it.
TdlgUserChangePwd::TdlgUserChangePwd(AppState &state, QWidget *parent)
    : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("dlgUserChangePwd"));
    setWindowTitle(QStringLiteral("Cambio password"));

    auto *law = new QGroupBox(QStringLiteral("Decreto Legislativo 196/03"), this);
    LabelScadenzaPwd = new QLabel(law);
    LabelScadenzaPwd->setObjectName(QStringLiteral("LabelScadenzaPwd"));
    QFont bold = LabelScadenzaPwd->font();
    bold.setBold(true);
    LabelScadenzaPwd->setFont(bold);
    auto *notice
        = new QLabel(QStringLiteral("Ai fini dell'attuazione delle politiche di sicurezza il\n"
                                    "D.Lgs 196/03 prescrive l'obbligo di cambio password\n"
                                    "al primo accesso e ogni  3 mesi"),
                     law);
    auto *lawLayout = new QVBoxLayout(law);
    lawLayout->addWidget(LabelScadenzaPwd);
    lawLayout->addWidget(notice);

    auto *rules
        = new QLabel(QStringLiteral("N.B.: I requisiti per la sintassi della nuova password sono:\n"
                                    "° non deve essere uguale o contenere il \"Nome Utente\"\n"
                                    "° deve essere di almeno 8 caratteri\n"
                                    "° deve presentare almeno due delle seguenti caratteristiche:\n"
                                    "      - contenere almeno una lettera maiuscola\n"
                                    "      - contenere almeno una cifra\n"
                                    "      - contenere almeno un simbolo\n"
                                    "      - non deve essere uguale alla precedente password"),
                     this);
    rules->setObjectName(QStringLiteral("LabelRequisiti"));

    pwd1 = new QLineEdit(this);
    pwd1->setObjectName(QStringLiteral("pwd1"));
    pwd1->setEchoMode(QLineEdit::Password);
    pwd2 = new QLineEdit(this);
    pwd2->setObjectName(QStringLiteral("pwd2"));
    pwd2->setEchoMode(QLineEdit::Password);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Nuova password:"), pwd1);
    fields->addRow(QStringLiteral("Conferma password:"), pwd2);

    const DialogButtons buttons = addDialogButtons(this, QStringLiteral("OK"), "OKBtn",
                                                   QStringLiteral("Annulla"), "CancelBtn");
    buttons.ok->setDefault(true);
    connect(buttons.ok, &QPushButton::clicked, this, &TdlgUserChangePwd::OKBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(law);
    layout->addWidget(rules);
    layout->addLayout(fields);
    layout->addWidget(buttons.box);
}

// FormActivate runs after the base show handling at every exec, so a reopened dialog never shows
// the previous attempt.
void TdlgUserChangePwd::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TdlgUserChangePwd::FormActivate()
{
    const PasswordExpiry expiry
        = PasswordExpiryText(m_state.config.lastPasswordChange, Date::today());
    // The expiry result reaches the rest of the program through the state. It is refreshed on
    // every showing, not only at the first.
    m_state.passwordExpired = expiry.expired;
    LabelScadenzaPwd->setText(expiry.text);
    pwd1->clear();
    pwd2->clear();
    pwd1->setFocus();
}

void TdlgUserChangePwd::refuse(const QString &text)
{
    MessageBox::warning(this, QStringLiteral("Cambio password"), text);
}

void TdlgUserChangePwd::OKBtnClick()
{
    const QString password = pwd1->text();
    // The mismatch is checked first, so a typing slip is reported before any rule about the
    // password itself.
    if (password != pwd2->text()) {
        refuse(
            QStringLiteral("Attenzione la password e la password di conferma non corrispondono."));
        return;
    }
    // Counts QString characters: 8 passes and 7 is refused.
    if (password.size() < 8) {
        refuse(QStringLiteral("Attenzione la password deve essere di almeno 8 caratteri."));
        return;
    }
    // The comparison is encoded against the stored encoded value, so reusing the previous password
    // is refused before the characteristics are counted.
    const QString encoded = EncodePassword(password);
    if (encoded == m_state.config.password) {
        refuse(
            QStringLiteral("Attenzione la nuova password deve essere diversa dalla precedente."));
        return;
    }
    // The dialog lists these requirements; a list the user reads and the program ignores would
    // only teach that `economato` is a good password.
    if (PasswordCharacteristics(password, true) < 2) {
        refuse(QStringLiteral("Attenzione la password deve presentare almeno due delle "
                              "caratteristiche indicate: oltre a essere diversa dalla precedente, "
                              "deve contenere almeno una lettera maiuscola, una cifra o un "
                              "simbolo."));
        return;
    }
    // Memory changes before the save, so a failed save still leaves the new password and date in
    // force for this run. The new date restarts the expiry count shown at the next showing.
    m_state.config.password = encoded;
    m_state.config.lastPasswordChange = Date::today();
    QString error;
    // On failure, SaveConfiguration fills error, and the message shows it. accept follows either
    // way.
    if (!SaveConfiguration(m_state, &error))
        MessageBox::error(this, QStringLiteral("Cambio password"),
                          QStringLiteral("La nuova password non è stata salvata nel file di "
                                         "configurazione:\n%1")
                              .arg(error));
    accept();
}
