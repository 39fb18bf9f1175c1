#pragma once

#include "data/CodingGroups.h"
#include "data/MemoryTable.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class TDm;
class Table;

// The groups of a printout by chapter and commitment, one row each. Moving to a row shows the
// group's vouchers in the table given to it, as a detail follows its master: a band of the
// vouchers inside a band of the groups prints each group's own.
class CodingGroupTable : public MemoryTable
{
    Q_OBJECT
public:
    explicit CodingGroupTable(MemoryTable &vouchers, QObject *parent = nullptr);

    void setGroups(const QList<CodingGroups::Group> &groups);
    const QList<CodingGroups::Group> &groups() const { return m_groups; }

protected:
    void currentMoved() override;

private:
    MemoryTable &m_vouchers;
    QList<CodingGroups::Group> m_groups;
};

// The data sets the grouped printouts read (see doc/templates.md):
//   groups    one row per chapter and commitment, with its coding, total and number of vouchers
//   vouchers  the vouchers of the current group, with the fields the statement prints of them
//   summary   the groups of the whole year, without their vouchers (the register's last page)
class CodingDataSets : public QObject
{
    Q_OBJECT
public:
    explicit CodingDataSets(QObject *parent = nullptr);

    // The groups of one statement, with the registers' descriptions.
    void showStatement(TDm &dm, qint64 statementId);
    // The groups of every statement of a year: while the data module's statements move, the
    // groups are those of its current statement, until stopFollowing(). The summary holds the
    // year's groups.
    void followYear(TDm &dm, qint64 fiscalYearId);
    void stopFollowing();

    // The texts of a group as the printouts head it: "Capitolo 1010/2 - Cancelleria -
    // Impegno n. 45/2026 - Forniture" or "Senza codifica", and its harmonised codes.
    static QString heading(const CodingGroups::Group &group);
    static QString codesText(const CodingGroups::Coding &coding);

    MemoryTable vouchers;
    CodingGroupTable groups;
    MemoryTable summary;

private:
    void showCurrentStatement();

    QPointer<Table> m_statements;
    bool m_following = false;
    QHash<qint64, QList<CodingGroups::Group>> m_byStatement;
};

// The rows of a group table: the fields of the groups, in the order the tables define them.
void fillGroupRows(MemoryTable &table, const QList<CodingGroups::Group> &groups);
