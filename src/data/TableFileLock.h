#pragma once

#include <QString>

// Whether another program holds the table file: a write lock on it cannot be had at once.
// A file that cannot even be opened counts as free; whoever opens it next will say why.
bool tableFileInUse(const QString &path);
