#pragma once

#include "data/Journal.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// "Verifica archivio": what the replay of the ledger's journal found, for the bursar or the
// auditor who asked. The outcome on top (the archive's fingerprint with it, to compare with the
// one printed on the quarterly minutes), below it every difference named, one per line.
class TdlgVerificaArchivio : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgVerificaArchivio(QWidget *parent = nullptr);

    void showOutcome(const Journal::Verification &verification);
    QString outcomeText() const;
    QStringList findingLines() const;

private:
    QLabel *lbEsito;
    QListWidget *lbDifferenze;
    QPushButton *OKBtn;
    QPushButton *btnCopia;
};

// Verifies the ledger on `db` (the ledger's connection) and shows the outcome modally.
void VerifyArchive(QWidget *parent, Database &db);
