#pragma once

#include <QDialog>

class QLineEdit;
struct Configuration;

// "Personalizzazione": the entity's name, telephone and fax, the responsible of the service and
// the manager. The values live in memory; they reach Ente.ini at the end of the run.
class TdlgPers : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPers(QWidget *parent = nullptr);

    // Shows the dialog filled from `config`; with "&Salva" the fields go back into it and true
    // is returned (the caller rebuilds the index), with "&Annulla" nothing changes.
    bool edit(Configuration &config);

private:
    QLineEdit *dEnte;
    QLineEdit *dtel;
    QLineEdit *dFax;
    QLineEdit *Dresponsabile;
    QLineEdit *DDirigente;
};
