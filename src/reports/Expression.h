#pragma once

#include "reports/ReportValue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class DataSet;

// A field named in an expression, "frdbB.Totale1", with the place where the evaluator keeps the
// field's position once found, so a band of thousands of rows looks each name up once.
struct FieldRef
{
    QString dataSet;
    QString field;
    mutable const DataSet *cachedDataSet = nullptr;
    mutable int cachedIndex = -1;
    mutable quint64 cachedRun = 0; // the document preparation the cache belongs to
};

// What an expression reads while a document is being prepared.
class ExprContext
{
public:
    virtual ~ExprContext() = default;
    virtual ReportValue variable(const QString &name) = 0; // name in capitals
    virtual ReportValue field(const FieldRef &ref) = 0;
    virtual ReportValue aggregate(int slot) = 0;
    virtual ReportValue lineNumber() = 0;
    virtual ReportValue callFunction(const QString &name, const QList<ReportValue> &args) = 0;
};

class ExprNode
{
public:
    virtual ~ExprNode() = default;
    virtual ReportValue eval(ExprContext &context) const = 0;
    // The data sets whose fields the expression reads (lower case), SUM and COUNT arguments
    // excepted: those are read by the band they sum over.
    virtual void collectDataSets(QSet<QString> &names) const { Q_UNUSED(names) }
};
using ExprPtr = std::shared_ptr<const ExprNode>;

// What the template around an expression lets it use.
struct ExprParseHooks
{
    struct Function
    {
        int minArgs = 0;
        int maxArgs = 0;
    };
    // Functions the report object offers besides the built-in ones, by name in capitals.
    QHash<QString, Function> extraFunctions;
    // SUM(expr[; band]) and COUNT([band]): the template decides which band they sum over and
    // gives the slot the running total is kept in, or -1 with the reason in *error.
    std::function<int(bool isCount, ExprPtr argument, const QString &band, QString *error)>
        aggregate;
};

// The expression language of the templates:
//   values     12  12.5  'text'  "text"  VARIABILE  dataset.Campo
//   operators  NOT  * /  + -  &  = <> < > <= >=  AND  OR   (highest first; parentheses group)
//              "+" adds numbers and joins texts; "&" always joins.
//   functions  IF(c; a; b)  FORMAT(v; ',0.00' | '0' | 'dd/mm/yyyy')  UPPER  LOWER  TRIM
//              SUM(expr[; band])  COUNT([band])  LINE()  and those in hooks.extraFunctions
// Arguments are separated by ";" (a "," is accepted too). Names ignore letter case.
namespace Expression {
// Returns null and sets *error (Italian, without position) when the text is not an expression.
ExprPtr parse(const QString &text, const ExprParseHooks &hooks, QString *error);

// FORMAT's patterns: ",0.00" amounts with the locale's separators, "0.00" without thousands,
// "0" and ",0" integers, and date patterns of d, m, y such as "dd/mm/yyyy".
QString format(const ReportValue &value, const QString &pattern);
} // namespace Expression
