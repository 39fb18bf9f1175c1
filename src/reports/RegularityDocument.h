#pragma once

#include "data/MemoryTable.h"
#include "data/RegularityCheck.h"
#include "reports/Documents.h"
#include "reports/ReportObject.h"

class ReportVariables;

// The check before certification as a document ("VerificaRegolarita.frf"): the entity, the
// period checked, and the vouchers with findings, one row each with its findings one a line;
// "Nessun rilievo" when there are none. The object owns its report object and the two
// in-memory data sets the template walks:
//
//   frdbVerifica  one row when there are findings, none otherwise: the table of the vouchers
//                 goes inside its band, so an empty check prints no empty table
//   frdbRilievi   the vouchers: Rendiconto, Buono, Data, Fornitore, Importo, Rilievi (each
//                 finding with its detail, one a line), NumRilievi
//
//     RegularityDocument document(reports.variables, reports.applicationDir());
//     ReportShow::show(document.load(findings, period, entity), this);
class RegularityDocument
{
public:
    // What was checked: a statement of a year, or the whole year (statement 0).
    struct Period
    {
        int year = 0;
        qint64 statement = 0;
        QString text() const; // "Rendiconto n. 3 - Esercizio 2026", "Esercizio 2026"
        // What names the document and the exported list: "Verifica di regolarità rendiconto 3
        // del 2026", "Verifica di regolarità 2026".
        QString title() const;
    };

    RegularityDocument(ReportVariables &variables, const QString &applicationDir);
    RegularityDocument(const RegularityDocument &) = delete;
    RegularityDocument &operator=(const RegularityDocument &) = delete;

    // Clears the shared variables and sets the document's (CENTE, RESP, ANNO, NREND, PERIODO,
    // NUMVERIFICATI, NUMBUONI, NUMRILIEVI), fills the data sets and loads the template.
    ReportObject &load(const RegularityCheck::Result &result, const Period &period,
                       const EntityData &entity);

    ReportObject &report() { return m_report; }
    MemoryTable &vouchers() { return m_vouchers; }

private:
    MemoryTable m_present;
    MemoryTable m_vouchers;
    ReportObject m_report; // after the tables: it goes first
};

// A finding and its detail as one line of the document and of the messages: "Impegno superato:
// ..." or the finding alone when it has no detail.
QString findingLine(const RegularityCheck::Finding &finding);
