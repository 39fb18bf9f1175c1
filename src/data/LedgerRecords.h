#pragma once

#include "core/Date.h"
#include "data/FieldDef.h"

#include <QList>
#include <QVariant>
#include <QVector>

class DataSet;

// One record of a table, copied out of it: the values in the order of the table's fields, NULLs
// kept as NULLs, so that a record read, edited and written back stores exactly what the user
// changed and nothing else. The ledger's acts take and give records like this one, never a
// cursor; the typed records below name the fields the office's rules use.
class RowRecord
{
public:
    explicit RowRecord(const TableDef &def);

    const TableDef &def() const { return *m_def; }

    // The record the data set shows at `row`, or its current record (its edit buffer when it is
    // being edited). Fields the data set lacks stay NULL.
    static RowRecord fromRow(const TableDef &def, const DataSet &set, int row);
    static RowRecord fromCurrent(const TableDef &def, const DataSet &set);
    // Writes every field but the key into the data set's current record, which must be in edit
    // or insert state.
    void writeTo(DataSet &set) const;

    QVariant value(const QString &field) const;
    void setValue(const QString &field, const QVariant &value);
    bool isNull(const QString &field) const { return value(field).isNull(); }
    void clear(const QString &field) { setValue(field, QVariant()); }

    qint64 integer(const QString &field) const { return value(field).toLongLong(); }
    double real(const QString &field) const { return value(field).toDouble(); }
    QString text(const QString &field) const { return value(field).toString(); }
    Date date(const QString &field) const;
    void setInteger(const QString &field, qint64 v) { setValue(field, QVariant(v)); }
    void setReal(const QString &field, double v) { setValue(field, QVariant(v)); }
    void setText(const QString &field, const QString &v) { setValue(field, QVariant(v)); }
    // Day zero stores NULL, as an empty date editor does.
    void setDate(const QString &field, Date v);

    bool operator==(const RowRecord &other) const
    {
        return m_def == other.m_def && m_values == other.m_values;
    }

protected:
    int indexOf(const QString &field) const;

    const TableDef *m_def;
    QVector<QVariant> m_values;
};

// ---------------------------------------------------------------------------------------------
// Vouchers and their items

// An order voucher (ARCHIVIO_BUONI).
class Voucher : public RowRecord
{
public:
    Voucher();
    explicit Voucher(RowRecord record) : RowRecord(std::move(record)) { }

    qint64 id() const { return integer(QStringLiteral("ID_BUONO")); }
    qint64 number() const { return integer(QStringLiteral("N_Buono")); }
    qint64 statementId() const { return integer(QStringLiteral("id_rendiconto")); }
    double total() const { return real(QStringLiteral("Totale1")); } // VAT included
    double paid() const { return real(QStringLiteral("Imp_Pag")); }
    QString paymentCode() const { return text(QStringLiteral("flag")); } // "E" paid
    QString paidAfterCode() const
    {
        return text(QStringLiteral("flag2"));
    } // "D" after registration
};

// One item of a voucher (buoni_items).
class VoucherItem : public RowRecord
{
public:
    VoucherItem();
    explicit VoucherItem(RowRecord record) : RowRecord(std::move(record)) { }

    qint64 id() const { return integer(QStringLiteral("ID_ITEM")); } // 0 for an item not stored
};

// ---------------------------------------------------------------------------------------------
// Statements, reimbursements, suppliers, fiscal years

// A statement of the year (Rendiconto).
class CashStatement : public RowRecord
{
public:
    CashStatement();
    explicit CashStatement(RowRecord record) : RowRecord(std::move(record)) { }

    qint64 id() const { return integer(QStringLiteral("ID_RENDICONTO")); }
    qint64 number() const { return integer(QStringLiteral("N_Rendiconto")); }
    qint64 yearId() const { return integer(QStringLiteral("ID_Esercizio")); }
    // Registrato exactly "1"; anything else is an open statement (Codes).
    bool registered() const;
};

// The reimbursement of a registered statement's voucher (RIMBORSI), completed with its mandate.
class Reimbursement : public RowRecord
{
public:
    Reimbursement();
    explicit Reimbursement(RowRecord record) : RowRecord(std::move(record)) { }

    qint64 id() const { return integer(QStringLiteral("ID_RIMBORSO")); }
    qint64 statementId() const { return integer(QStringLiteral("ID_RENDICONTO")); }
    qint64 voucherId() const { return integer(QStringLiteral("ID_BUONO")); }
    // The fields of the mandate the office records; the rest comes from the registration.
    static const QStringList &mandateFields();
};

// A supplier of the registry (Ditte).
class Supplier : public RowRecord
{
public:
    Supplier();
    explicit Supplier(RowRecord record) : RowRecord(std::move(record)) { }

    qint64 id() const { return integer(QStringLiteral("Id_Ditta")); } // 0 for a new supplier
    QString name() const { return text(QStringLiteral("RagSoc")); }
};

// The receipt orders of the year's end: the advance given back, which closes the year, and the
// sums committed and never used, which leave it as it is.
enum class Restitution { Advance, UnusedSums };

// A fiscal year (Esercizi).
class FiscalYear : public RowRecord
{
public:
    FiscalYear();
    explicit FiscalYear(RowRecord record) : RowRecord(std::move(record)) { }

    qint64 id() const { return integer(QStringLiteral("ID_ESERCIZIO")); } // 0 for a new year
    qint64 year() const { return integer(QStringLiteral("ANNO")); }
    // Closed once the advance has been given back: a receipt number of 1 or more, or a date.
    bool closed() const;
    // The year's data that its detail dialog edits: not the year, fixed when the record is
    // created, nor the receipt orders of its end.
    static const QStringList &dataFields();
    // The number and date fields of a restitution's receipt order.
    static QString restitutionNumberField(Restitution which);
    static QString restitutionDateField(Restitution which);
};
