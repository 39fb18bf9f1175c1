#pragma once

#include "data/MemoryTable.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

// A small in-memory data set for the report tests: fields "Name:type" (type i, f, d, s) and rows
// of values in field order (dates as "yyyy-MM-dd").
std::unique_ptr<MemoryTable> makeTable(const QStringList &fields, const QList<QVariantList> &rows);

// The suppliers of the reference document: `count` rows named "Ditta 001"... with a town and an
// amount each.
std::unique_ptr<MemoryTable> makeSuppliers(int count);

QString fixturePath(const QString &name); // tests/fixtures/reports/<name>
QString readFixture(const QString &name);

// Runs a program of the system and returns its standard output; empty with a warning when it
// is missing or fails.
QString runTool(const QString &program, const QStringList &arguments);
bool haveTool(const QString &program);
