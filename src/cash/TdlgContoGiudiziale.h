#pragma once

#include "core/DocumentSigner.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// "CONTO GIUDIZIALE": what the filing package of the open year is to be: the folder it goes
// into and how its documents are signed (none, PAdES or CAdES). The package itself is built by
// JudicialFiling once the dialog is accepted.
class TdlgContoGiudiziale : public QDialog
{
    Q_OBJECT
public:
    // Without canSign only "Nessuna" can be chosen: the other kinds stay in sight, greyed.
    TdlgContoGiudiziale(int year, const QString &entity, const QString &folder, bool canSign,
                        QWidget *parent = nullptr);

    QString folder() const;
    // The signature chosen; nothing for "Nessuna".
    std::optional<DocumentSigner::Kind> signature() const;

    void btnSfogliaClick();

private:
    void showTarget();
    void okClick();

    QString m_entity;
    int m_year;
    QLineEdit *edtCartella;
    QComboBox *cmbFirma;
    QLabel *lblPacchetto;
};
