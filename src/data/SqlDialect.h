#pragma once

#include <QString>
#include <QStringList>

// The SQL the program writes is that of the office's earlier table engine. These turn it into
// SQLite's dialect without changing its meaning:
//   ROUND(x TO 2)                          -> ROUND(x, 2)
//   UPDATE ... WHERE (...) NOAUTOINC       -> the same without NOAUTOINC (SQLite never changes
//                                             an auto-increment key on UPDATE)
//   ALTER TABLE t ADD name Date            -> ALTER TABLE t ADD name TEXT (dates are ISO text)
namespace SqlDialect {
QString translate(const QString &sql);
// A script holds one statement per line, each with or without a closing ";"; a line may also
// hold several statements separated by ";". Empty statements are dropped.
QStringList splitScript(const QString &script);
} // namespace SqlDialect
