/*
 * Builds in-memory tables for the report tests and reaches the files and programs they compare
 * against. makeTable turns "Name:type" specs into fields, appends each row in field order, and
 * leaves the cursor on the first record; makeSuppliers feeds it generated rows. Fixtures are read
 * from the directory the build defines. runTool waits for a system program and returns its output.
 */
#include "ReportTesting.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

std::unique_ptr<MemoryTable> makeTable(const QStringList &fields, const QList<QVariantList> &rows)
{
    auto table = std::make_unique<MemoryTable>();
    for (const QString &field : fields) {
        // section splits on the colon, so "Importo:f" gives the name "Importo" and the type "f". A
        // spec with no colon gets an empty type, which falls through to String.
        const QString name = field.section(QLatin1Char(':'), 0, 0);
        const QString type = field.section(QLatin1Char(':'), 1, 1);
        const FieldType t = type == QLatin1String("i") ? FieldType::Integer
            : type == QLatin1String("f")               ? FieldType::Float
            : type == QLatin1String("d")               ? FieldType::Date
                                                       : FieldType::String;
        // Only string fields get a size, 60; every other type passes 0.
        table->addField(name, t, t == FieldType::String ? 60 : 0);
    }
    table->open();
    for (const QVariantList &row : rows) {
        table->append();
        for (int i = 0; i < row.size(); ++i)
            table->field(i).setValue(row.at(i));
        table->post();
    }
    // A report reading the table starts at the first row, not at the last one appended.
    table->first();
    return table;
}

std::unique_ptr<MemoryTable> makeSuppliers(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows << QVariantList {
            QStringLiteral("Ditta %1").arg(i, 3, 10, QLatin1Char('0')),
            i % 2 ? QStringLiteral("Città di Castello") : QStringLiteral("Perugia"), i * 100.25};
    return makeTable(
        {QStringLiteral("RagSoc:s"), QStringLiteral("Citta:s"), QStringLiteral("Importo:f")}, rows);
}

QString fixturePath(const QString &name)
{
    return QStringLiteral(ORDAVO_FIXTURES_DIR "/reports/") + name;
}

QString readFixture(const QString &name)
{
    QFile file(fixturePath(name));
    // A missing fixture stops the whole run through qFatal instead of returning an empty text.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

bool haveTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program still running after 30 seconds, or exiting nonzero, yields an empty string with a
    // warning carrying its standard error.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}
