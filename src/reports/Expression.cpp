/*
 * Parses the expression language of report templates into a tree of nodes, evaluates that tree
 * against an ExprContext, and formats values by pattern. Parser reads the text one token ahead,
 * with the current token always in m_token, and builds the tree by recursive descent. Precedence
 * from loosest to tightest is OR, AND, NOT, comparison, &, + and -, * and /, unary sign, primary.
 * Nodes get variables, fields, aggregates, the line number and user functions from the context.
 * Parse errors travel as ParseError and Expression::parse turns them into a null pointer plus a
 * message.
 */
#include "reports/Expression.h"

#include "core/Money.h"

#include <QLocale>
#include <cmath>

namespace {

// ---------------------------------------------------------------------------------------------
// Nodes

class Literal : public ExprNode
{
public:
    // Holds a constant built by the parser and returns it unchanged on every evaluation.
    explicit Literal(ReportValue value) : m_value(std::move(value)) { }
    ReportValue eval(ExprContext &) const override { return m_value; }

private:
    ReportValue m_value;
};

// Looks the variable up in the context at each evaluation; parsePrimary passes the name already
// upper-cased, so templates may write it in any case.
class Variable : public ExprNode
{
public:
    explicit Variable(QString name) : m_name(std::move(name)) { }
    ReportValue eval(ExprContext &context) const override { return context.variable(m_name); }

private:
    QString m_name;
};

// A "dataSet.field" reference, kept with the case it was written in and resolved by the context at
// each evaluation.
class FieldNode : public ExprNode
{
public:
    FieldNode(const QString &dataSet, const QString &field) { m_ref = FieldRef {dataSet, field}; }
    ReportValue eval(ExprContext &context) const override { return context.field(m_ref); }
    void collectDataSets(QSet<QString> &names) const override
    {
        // Lowercased so that "Frdb1.X" and "frdb1.Y" report the same data set once.
        names.insert(m_ref.dataSet.toLower());
    }

private:
    FieldRef m_ref;
};

enum class Op { Not, Neg, Mul, Div, Add, Sub, Join, Eq, Ne, Lt, Gt, Le, Ge, And, Or };

// Returns -1, 0 or 1 whatever QString::compare gives, so every comparison operator can test the
// sign alone; for example the texts "10" and "9" give -1, because '1' sorts before '9'.
int compareValues(const ReportValue &a, const ReportValue &b)
{
    // Texts compare as the stored characters (code fields are compared exactly); anything else
    // compares as numbers, with nothing as 0.
    if (a.isText() || b.isText()) {
        const int c = QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = a.toNumber();
    const double y = b.toNumber();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Picks the result kind from the operands: any text makes + a concatenation, dates shift by days,
// two integer-like values stay integer, and anything else is computed in floating point.
ReportValue arithmetic(Op op, const ReportValue &a, const ReportValue &b)
{
    using Kind = ReportValue::Kind;
    if (op == Op::Add && (a.isText() || b.isText()))
        return ReportValue::text(a.toText() + b.toText());
    // Null and booleans count as integers here, so null + 1 stays an integer while 1 + 2.5 becomes
    // the number 3.5.
    const bool integers = (a.kind() == Kind::Integer || a.isNull() || a.kind() == Kind::Bool)
        && (b.kind() == Kind::Integer || b.isNull() || b.kind() == Kind::Bool);
    // Only a date on the left is shifted; the right side gives the count of whole days through
    // toInteger.
    if (op == Op::Add && a.kind() == Kind::Date && !b.isText())
        return ReportValue::date(a.toDate().addDays(b.toInteger()));
    // Two dates subtract to the number of days between them, taken from their serial numbers.
    if (op == Op::Sub && a.kind() == Kind::Date && b.kind() == Kind::Date)
        return ReportValue::integer(a.toDate().serial() - b.toDate().serial());
    if (op == Op::Sub && a.kind() == Kind::Date)
        return ReportValue::date(a.toDate().addDays(-b.toInteger()));
    switch (op) {
    case Op::Add:
        return integers ? ReportValue::integer(a.toInteger() + b.toInteger())
                        : ReportValue::number(a.toNumber() + b.toNumber());
    case Op::Sub:
        return integers ? ReportValue::integer(a.toInteger() - b.toInteger())
                        : ReportValue::number(a.toNumber() - b.toNumber());
    case Op::Mul:
        return integers ? ReportValue::integer(a.toInteger() * b.toInteger())
                        : ReportValue::number(a.toNumber() * b.toNumber());
    // Division always gives a floating result, so 7 / 2 is 3.5 even though both operands are
    // integers.
    case Op::Div: {
        // A quotient by nothing prints nothing rather than stopping the document.
        const double d = b.toNumber();
        return d == 0 ? ReportValue() : ReportValue::number(a.toNumber() / d);
    }
    // Reached only by operators that are not arithmetic, which Binary handles before calling here.
    default:
        return ReportValue();
    }
}

// Not turns the operand's truth into a boolean; Neg keeps an integer as an integer and negates any
// other value as a number.
class Unary : public ExprNode
{
public:
    Unary(Op op, ExprPtr operand) : m_op(op), m_operand(std::move(operand)) { }
    ReportValue eval(ExprContext &context) const override
    {
        const ReportValue v = m_operand->eval(context);
        if (m_op == Op::Not)
            return ReportValue::boolean(!v.toBool());
        if (v.kind() == ReportValue::Kind::Integer)
            return ReportValue::integer(-v.toInteger());
        return ReportValue::number(-v.toNumber());
    }
    void collectDataSets(QSet<QString> &names) const override { m_operand->collectDataSets(names); }

private:
    Op m_op;
    ExprPtr m_operand;
};

// Evaluates the left side first; AND and OR stop there when it already decides the result, so the
// right side, which may call user functions, is not run.
class Binary : public ExprNode
{
public:
    Binary(Op op, ExprPtr left, ExprPtr right)
        : m_op(op), m_left(std::move(left)), m_right(std::move(right))
    {
    }
    ReportValue eval(ExprContext &context) const override
    {
        const ReportValue a = m_left->eval(context);
        if (m_op == Op::And && !a.toBool())
            return ReportValue::boolean(false);
        if (m_op == Op::Or && a.toBool())
            return ReportValue::boolean(true);
        const ReportValue b = m_right->eval(context);
        switch (m_op) {
        case Op::And:
        case Op::Or:
            // The left side did not decide the result, so the right side's truth is the answer.
            return ReportValue::boolean(b.toBool());
        // & always joins texts, unlike +, which adds two numbers.
        case Op::Join:
            return ReportValue::text(a.toText() + b.toText());
        case Op::Eq:
            return ReportValue::boolean(compareValues(a, b) == 0);
        case Op::Ne:
            return ReportValue::boolean(compareValues(a, b) != 0);
        case Op::Lt:
            return ReportValue::boolean(compareValues(a, b) < 0);
        case Op::Gt:
            return ReportValue::boolean(compareValues(a, b) > 0);
        case Op::Le:
            return ReportValue::boolean(compareValues(a, b) <= 0);
        case Op::Ge:
            return ReportValue::boolean(compareValues(a, b) >= 0);
        default:
            return arithmetic(m_op, a, b);
        }
    }
    void collectDataSets(QSet<QString> &names) const override
    {
        m_left->collectDataSets(names);
        m_right->collectDataSets(names);
    }

private:
    Op m_op;
    ExprPtr m_left;
    ExprPtr m_right;
};

// User covers functions supplied through the parse hooks; SUM and COUNT are mapped to it too, but
// parseCall replaces them with Aggregate nodes.
enum class Builtin { If, Format, Upper, Lower, Trim, Line, User };

// parseCall has already checked the argument count against each builtin's arity, so the fixed at()
// indexes below rely on that check.
class Call : public ExprNode
{
public:
    Call(Builtin builtin, QString name, QList<ExprPtr> args)
        : m_builtin(builtin), m_name(std::move(name)), m_args(std::move(args))
    {
    }
    ReportValue eval(ExprContext &context) const override
    {
        switch (m_builtin) {
        case Builtin::If:
            // Only the chosen branch is evaluated.
            return m_args.at(0)->eval(context).toBool() ? m_args.at(1)->eval(context)
                                                        : m_args.at(2)->eval(context);
        // The pattern is evaluated again at each call, so it may itself be an expression.
        case Builtin::Format:
            return ReportValue::text(Expression::format(m_args.at(0)->eval(context),
                                                        m_args.at(1)->eval(context).toText()));
        case Builtin::Upper:
            return ReportValue::text(m_args.at(0)->eval(context).toText().toUpper());
        case Builtin::Lower:
            return ReportValue::text(m_args.at(0)->eval(context).toText().toLower());
        case Builtin::Trim:
            return ReportValue::text(m_args.at(0)->eval(context).toText().trimmed());
        case Builtin::Line:
            return context.lineNumber();
        // All arguments are evaluated left to right before the context's function is called with
        // the upper-cased name.
        case Builtin::User: {
            QList<ReportValue> values;
            values.reserve(m_args.size());
            for (const ExprPtr &arg : m_args)
                values << arg->eval(context);
            return context.callFunction(m_name, values);
        }
        }
        return ReportValue();
    }
    void collectDataSets(QSet<QString> &names) const override
    {
        for (const ExprPtr &arg : m_args)
            arg->collectDataSets(names);
    }

private:
    Builtin m_builtin;
    QString m_name;
    QList<ExprPtr> m_args;
};

// Refers to a slot that the aggregate hook handed out at parse time; the context supplies the
// running value of that slot.
class Aggregate : public ExprNode
{
public:
    explicit Aggregate(int slot) : m_slot(slot) { }
    ReportValue eval(ExprContext &context) const override { return context.aggregate(m_slot); }

private:
    int m_slot;
};

// ---------------------------------------------------------------------------------------------
// Scanner and parser

struct Token
{
    // integral is set only for numbers written without a decimal point; End is also the token of
    // an empty text.
    enum Type { End, Number, String, Name, Symbol } type = End;
    QString text;
    double number = 0;
    bool integral = false;
};

// Thrown anywhere inside Parser and caught only by Expression::parse, which hands message back to
// the caller.
class ParseError
{
public:
    explicit ParseError(QString message) : message(std::move(message)) { }
    QString message;
};

// Keeps references to the text and the hooks, so both must outlive it; the constructor scans the
// first token, so m_token is always the next token still to be consumed.
class Parser
{
public:
    Parser(const QString &text, const ExprParseHooks &hooks) : m_text(text), m_hooks(hooks)
    {
        advance();
    }

    // The whole text must be a single expression; "1 2" fails on the leftover "2".
    ExprPtr parseAll()
    {
        if (m_token.type == Token::End)
            throw ParseError(QStringLiteral("espressione vuota"));
        ExprPtr e = parseOr();
        if (m_token.type != Token::End)
            throw ParseError(QStringLiteral("simbolo inatteso «%1»").arg(m_token.text));
        return e;
    }

private:
    void advance() { m_token = scan(); }

    // Skips whitespace and reads one token; signs are never part of a number, so "-3" is scanned
    // as "-" and then 3.
    Token scan()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        Token t;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text.at(m_pos);
        // A number may start with a point followed by a digit, so ".5" is a number while a lone
        // "." is not.
        if (c.isDigit()
            || (c == QLatin1Char('.') && m_pos + 1 < m_text.size()
                && m_text.at(m_pos + 1).isDigit())) {
            const int start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
            bool integral = true;
            // Only one decimal point is consumed: "1.2.3" scans as "1.2" followed by ".3", which
            // parseAll rejects as an unexpected symbol.
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')) {
                integral = false;
                ++m_pos;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                    ++m_pos;
            }
            t.type = Token::Number;
            t.text = m_text.mid(start, m_pos - start);
            t.integral = integral;
            // The C locale reads the point as the decimal separator whatever the user's locale is.
            t.number = QLocale::c().toDouble(t.text);
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote is written inside its own kind of quotes by doubling it.
            ++m_pos;
            QString value;
            for (;;) {
                if (m_pos >= m_text.size())
                    throw ParseError(QStringLiteral("testo tra apici non chiuso"));
                const QChar d = m_text.at(m_pos++);
                // For example 'l''anno' yields the text l'anno, and "a""b" yields a"b.
                if (d == c) {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
                        value += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                value += d;
            }
            t.type = Token::String;
            t.text = value;
            return t;
        }
        // A name may hold one point separating data set from field, as in frdb1.NAME; a trailing
        // point or a second point, as in "a.b.c", is rejected.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_pos;
            while (m_pos < m_text.size()
                   && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')
                       || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            t.type = Token::Name;
            t.text = m_text.mid(start, m_pos - start);
            if (t.text.endsWith(QLatin1Char('.')) || t.text.count(QLatin1Char('.')) > 1)
                throw ParseError(QStringLiteral("nome non valido «%1»").arg(t.text));
            return t;
        }
        // The two-character operators are tried first, so "<=" is not scanned as "<" followed by
        // "=".
        static const QStringList twoChar {QStringLiteral("<>"), QStringLiteral("<="),
                                          QStringLiteral(">=")};
        const QString two = m_text.mid(m_pos, 2);
        if (twoChar.contains(two)) {
            m_pos += 2;
            t.type = Token::Symbol;
            t.text = two;
            return t;
        }
        // The comma is accepted as an argument separator alongside the semicolon.
        if (QStringLiteral("+-*/&=<>();,").contains(c)) {
            ++m_pos;
            t.type = Token::Symbol;
            t.text = c;
            return t;
        }
        throw ParseError(QStringLiteral("carattere non ammesso «%1»").arg(c));
    }

    bool isSymbol(const char *s) const
    {
        return m_token.type == Token::Symbol && m_token.text == QLatin1String(s);
    }
    // Keywords match in any case, so "and", "And" and "AND" all work.
    bool isKeyword(const char *s) const
    {
        return m_token.type == Token::Name
            && m_token.text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *s)
    {
        if (!isSymbol(s)) {
            if (m_token.type == Token::End)
                throw ParseError(
                    QStringLiteral("manca «%1» alla fine dell'espressione").arg(QLatin1String(s)));
            throw ParseError(
                QStringLiteral("atteso «%1» invece di «%2»").arg(QLatin1String(s), m_token.text));
        }
        advance();
    }

    // Each level loops, so operators of equal precedence associate to the left: "a - b - c" is (a
    // - b) - c.
    ExprPtr parseOr()
    {
        ExprPtr left = parseAnd();
        while (isKeyword("OR")) {
            advance();
            left = std::make_shared<Binary>(Op::Or, left, parseAnd());
        }
        return left;
    }
    ExprPtr parseAnd()
    {
        ExprPtr left = parseNot();
        while (isKeyword("AND")) {
            advance();
            left = std::make_shared<Binary>(Op::And, left, parseNot());
        }
        return left;
    }
    // NOT sits below comparison, so "NOT a = b" means NOT (a = b), and "NOT NOT x" nests.
    ExprPtr parseNot()
    {
        if (isKeyword("NOT")) {
            advance();
            return std::make_shared<Unary>(Op::Not, parseNot());
        }
        return parseComparison();
    }
    ExprPtr parseComparison()
    {
        ExprPtr left = parseJoin();
        static const QHash<QString, Op> ops {
            {QStringLiteral("="), Op::Eq},  {QStringLiteral("<>"), Op::Ne},
            {QStringLiteral("<"), Op::Lt},  {QStringLiteral(">"), Op::Gt},
            {QStringLiteral("<="), Op::Le}, {QStringLiteral(">="), Op::Ge}};
        // Comparisons chain left to right: "a = b = c" compares the boolean result of a = b with
        // c.
        while (m_token.type == Token::Symbol && ops.contains(m_token.text)) {
            const Op op = ops.value(m_token.text);
            advance();
            left = std::make_shared<Binary>(op, left, parseJoin());
        }
        return left;
    }
    // & binds looser than + and -, so "'x' & 1 + 2" joins 'x' with the sum 3.
    ExprPtr parseJoin()
    {
        ExprPtr left = parseAdditive();
        while (isSymbol("&")) {
            advance();
            left = std::make_shared<Binary>(Op::Join, left, parseAdditive());
        }
        return left;
    }
    ExprPtr parseAdditive()
    {
        ExprPtr left = parseMultiplicative();
        while (isSymbol("+") || isSymbol("-")) {
            const Op op = isSymbol("+") ? Op::Add : Op::Sub;
            advance();
            left = std::make_shared<Binary>(op, left, parseMultiplicative());
        }
        return left;
    }
    ExprPtr parseMultiplicative()
    {
        ExprPtr left = parseUnary();
        while (isSymbol("*") || isSymbol("/")) {
            const Op op = isSymbol("*") ? Op::Mul : Op::Div;
            advance();
            left = std::make_shared<Binary>(op, left, parseUnary());
        }
        return left;
    }
    // A sign binds tighter than * and /, so "-2 * 3" negates 2 first; a leading + is simply
    // dropped.
    ExprPtr parseUnary()
    {
        if (isSymbol("-")) {
            advance();
            return std::make_shared<Unary>(Op::Neg, parseUnary());
        }
        if (isSymbol("+")) {
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }

    // For SUM the second position is the band slot; for COUNT every position is, and at most one
    // is allowed by its arity.
    QList<ExprPtr> parseArguments(const QString &name, QString *bandName)
    {
        // After "(": expressions separated by ";" up to ")". SUM and COUNT take a band name
        // as their last argument, which is a name and not an expression.
        QList<ExprPtr> args;
        const bool aggregate = name == QLatin1String("SUM") || name == QLatin1String("COUNT");
        if (isSymbol(")")) {
            advance();
            return args;
        }
        for (;;) {
            // SUM(frdb1.IMPORTO; Band1) parses the first argument as an expression and takes Band1
            // as the band name; COUNT(Band1) takes its only argument as the band.
            const bool bandSlot = aggregate && (name == QLatin1String("COUNT") || args.size() == 1);
            if (bandSlot) {
                if (m_token.type != Token::Name || m_token.text.contains(QLatin1Char('.')))
                    throw ParseError(
                        QStringLiteral("%1: l'ultimo argomento è il nome di una banda").arg(name));
                *bandName = m_token.text;
                advance();
                // A null placeholder keeps the band in the argument count, so the arity check in
                // parseCall sees it.
                args << ExprPtr();
            } else {
                args << parseOr();
            }
            if (isSymbol(";") || isSymbol(",")) {
                advance();
                continue;
            }
            if (isSymbol(")")) {
                advance();
                return args;
            }
            if (m_token.type == Token::End)
                throw ParseError(QStringLiteral("parentesi non chiusa dopo %1(").arg(name));
            throw ParseError(QStringLiteral("atteso «;» o «)» invece di «%1»").arg(m_token.text));
        }
    }

    // Receives the name upper-cased; a builtin wins over an extra function of the same name, and
    // an unknown name fails before its arguments are read.
    ExprPtr parseCall(const QString &name)
    {
        struct Arity
        {
            Builtin builtin;
            int min;
            int max;
        };
        static const QHash<QString, Arity> builtins {
            {QStringLiteral("IF"), {Builtin::If, 3, 3}},
            {QStringLiteral("FORMAT"), {Builtin::Format, 2, 2}},
            {QStringLiteral("UPPER"), {Builtin::Upper, 1, 1}},
            {QStringLiteral("LOWER"), {Builtin::Lower, 1, 1}},
            {QStringLiteral("TRIM"), {Builtin::Trim, 1, 1}},
            {QStringLiteral("LINE"), {Builtin::Line, 0, 0}},
            {QStringLiteral("SUM"), {Builtin::User, 1, 2}},
            {QStringLiteral("COUNT"), {Builtin::User, 0, 1}},
        };
        Arity arity {Builtin::User, 0, 0};
        if (builtins.contains(name))
            arity = builtins.value(name);
        else if (m_hooks.extraFunctions.contains(name))
            arity = {Builtin::User, m_hooks.extraFunctions.value(name).minArgs,
                     m_hooks.extraFunctions.value(name).maxArgs};
        else
            throw ParseError(QStringLiteral("funzione sconosciuta: %1").arg(name));

        QString band;
        const QList<ExprPtr> args = parseArguments(name, &band);
        // For example IF(a; b) fails with "IF vuole 3 argomenti, non 2".
        if (args.size() < arity.min || args.size() > arity.max) {
            const QString count = arity.min == arity.max
                ? QString::number(arity.min)
                : QStringLiteral("da %1 a %2").arg(arity.min).arg(arity.max);
            throw ParseError(
                QStringLiteral("%1 vuole %2 argomenti, non %3").arg(name, count).arg(args.size()));
        }
        // The hook turns the aggregate into a slot number, or a negative number plus a message;
        // COUNT passes no expression, and SUM with one argument passes an empty band name.
        if (name == QLatin1String("SUM") || name == QLatin1String("COUNT")) {
            const bool isCount = name == QLatin1String("COUNT");
            if (!m_hooks.aggregate)
                throw ParseError(QStringLiteral("%1 non è ammessa qui").arg(name));
            QString error;
            const int slot
                = m_hooks.aggregate(isCount, isCount ? ExprPtr() : args.at(0), band, &error);
            if (slot < 0)
                throw ParseError(error);
            return std::make_shared<Aggregate>(slot);
        }
        return std::make_shared<Call>(arity.builtin, name, args);
    }

    // Copies the token before advancing, since advance overwrites m_token.
    ExprPtr parsePrimary()
    {
        const Token t = m_token;
        switch (t.type) {
        case Token::Number:
            advance();
            // "3" becomes an integer and "3.0" a number; integral values of 9e15 or more stay
            // floating so the qint64 cast never meets a value too large for it.
            return std::make_shared<Literal>(t.integral && std::fabs(t.number) < 9e15
                                                 ? ReportValue::integer(qint64(t.number))
                                                 : ReportValue::number(t.number));
        case Token::String:
            advance();
            return std::make_shared<Literal>(ReportValue::text(t.text));
        case Token::Name: {
            advance();
            if (isSymbol("(")) {
                // A dotted name followed by "(" is treated as an unknown function, not as a field.
                if (t.text.contains(QLatin1Char('.')))
                    throw ParseError(QStringLiteral("funzione sconosciuta: %1").arg(t.text));
                advance();
                return parseCall(t.text.toUpper());
            }
            const int dot = t.text.indexOf(QLatin1Char('.'));
            if (dot > 0)
                return std::make_shared<FieldNode>(t.text.left(dot), t.text.mid(dot + 1));
            const QString upper = t.text.toUpper();
            // A bare keyword where an operand is expected, as in "1 + AND", is reported as an
            // operator missing its operand.
            if (upper == QLatin1String("AND") || upper == QLatin1String("OR")
                || upper == QLatin1String("NOT"))
                throw ParseError(QStringLiteral("%1 senza operando").arg(upper));
            return std::make_shared<Variable>(upper);
        }
        case Token::Symbol:
            if (t.text == QLatin1String("(")) {
                advance();
                ExprPtr inner = parseOr();
                if (m_token.type == Token::End)
                    throw ParseError(QStringLiteral("parentesi tonda non chiusa"));
                expect(")");
                return inner;
            }
            throw ParseError(QStringLiteral("simbolo inatteso «%1»").arg(t.text));
        case Token::End:
            break;
        }
        throw ParseError(QStringLiteral("espressione incompleta"));
    }

    const QString &m_text;
    const ExprParseHooks &m_hooks;
    int m_pos = 0;
    Token m_token;
};

// Formats with the default locale, turning grouping on or off explicitly, and fixes the number of
// decimals.
QString formatNumber(double value, bool grouping, int decimals)
{
    QLocale locale;
    QLocale::NumberOptions options = locale.numberOptions();
    if (grouping)
        options &= ~QLocale::OmitGroupSeparator;
    else
        options |= QLocale::OmitGroupSeparator;
    locale.setNumberOptions(options);
    QString text = locale.toString(value, 'f', decimals);
    const QString zero = locale.toString(0.0, 'f', decimals);
    // A value such as -0.004 with two decimals rounds to a negative zero; both minus forms are
    // mapped to the plain zero text.
    if (text == QLatin1Char('-') + zero || text == locale.negativeSign() + zero)
        return zero;
    return text;
}

} // namespace

namespace Expression {

// Returns a null pointer on failure, and writes the message only when error is given; on success
// error is left untouched.
ExprPtr parse(const QString &text, const ExprParseHooks &hooks, QString *error)
{
    try {
        Parser parser(text, hooks);
        return parser.parseAll();
    } catch (const ParseError &e) {
        if (error)
            *error = e.message;
        return ExprPtr();
    }
}

// Null prints as empty text. A pattern holding d, y or m in any case is taken as a date; the exact
// pattern ",0.00" goes to formatMoney; otherwise a leading comma asks for grouping and the zeros
// after the point set the decimals.
QString format(const ReportValue &value, const QString &pattern)
{
    if (value.isNull())
        return QString();
    const QString lower = pattern.toLower();
    if (lower.contains(QLatin1Char('d')) || lower.contains(QLatin1Char('y'))
        || lower.contains(QLatin1Char('m'))) {
        // Day, month and year as a clerk writes them; "mm" is the month, as in "dd/mm/yyyy".
        QString qtPattern = lower;
        // Lowercased and then m mapped to M, so "DD/MM/YYYY" becomes Qt's "dd/MM/yyyy" and every m
        // means month, never minutes.
        qtPattern.replace(QLatin1Char('m'), QLatin1Char('M'));
        return value.toDate().toQDate().toString(qtPattern);
    }
    if (pattern == QLatin1String(",0.00"))
        return formatMoney(value.toNumber());
    const bool grouping = pattern.startsWith(QLatin1Char(','));
    const QString body = grouping ? pattern.mid(1) : pattern;
    const int point = body.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? body : body.left(point);
    const QString decimalPart = point < 0 ? QString() : body.mid(point + 1);
    const auto onlyZeros = [](const QString &s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c == QLatin1Char('0'); });
    };
    // "0.000" gives three decimals and "0." none, while an empty integer part such as ".00", or
    // any other character such as "#", falls back to the value's own text.
    if (integerPart.isEmpty() || !onlyZeros(integerPart) || !onlyZeros(decimalPart))
        return value.toText(); // not a pattern we know: the value as it prints by itself
    return formatNumber(value.toNumber(), grouping, int(decimalPart.size()));
}

} // namespace Expression
