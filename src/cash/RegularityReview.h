#pragma once

#include "cash/TdlgVerifica.h"
#include "reports/Documents.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class ReportVariables;
class TDm;

// The check before certification as the bursar runs it: of the statement the window shows, of
// the open year, and before a statement is registered. The findings are listed in
// TdlgVerifica, whose "Documento" opens them as a document (preview, print, PDF/A).
class RegularityReview
{
public:
    RegularityReview(TDm &dm, ReportVariables &variables, QString applicationDir,
                     std::function<EntityData()> entity);

    // The check of the current statement, or of the open year, shown; nothing without one.
    void showStatement(QWidget *parent);
    void showYear(QWidget *parent);
    // The check of the current statement before its registration: true when it found nothing,
    // or the user chose to register all the same.
    bool allowsRegistration(QWidget *parent);
    // The check of the open year before its judicial account is filed: true when it found
    // nothing, or the user accepted the findings ("Accetta e prosegui"); false without a year.
    bool acceptsFiling(QWidget *parent);

private:
    struct Checked;
    // The check of the current statement (or of the open year); nothing without one.
    std::optional<Checked> check(bool statement);
    int review(const Checked &checked, TdlgVerifica::Mode mode, QWidget *parent);

    TDm &m_dm;
    ReportVariables &m_variables;
    QString m_applicationDir;
    std::function<EntityData()> m_entity;
};
