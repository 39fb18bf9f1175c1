/*
 * Runs poppler's pdftotext on a PDF and turns its output into what the tests check: the laid-out
 * text, that text split into lines, or each word with its page and box edges. All three go through
 * run, so a failed, crashed or timed-out run gives an empty result rather than an error.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {
QByteArray run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}
} // namespace

QString PdfText::layoutText(const QString &pdfPath)
{
    return QString::fromUtf8(run({QStringLiteral("-layout"), pdfPath, QStringLiteral("-")}));
}

QList<PdfText::Word> PdfText::words(const QString &pdfPath)
{
    QList<Word> out;
    QXmlStreamReader xml(run({QStringLiteral("-bbox"), pdfPath, QStringLiteral("-")}));
    // Incremented as each page element opens, so words are numbered from page 1.
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            Word word;
            const auto attributes = xml.attributes();
            word.xMin = attributes.value(QLatin1String("xMin")).toDouble();
            word.yMin = attributes.value(QLatin1String("yMin")).toDouble();
            word.xMax = attributes.value(QLatin1String("xMax")).toDouble();
            word.page = page;
            word.text = xml.readElementText();
            out << word;
        }
    }
    return out;
}

QStringList PdfText::layoutLines(const QString &pdfPath)
{
    QStringList lines;
    for (QString line : layoutText(pdfPath).split(QLatin1Char('\n'))) {
        // Page-separating form feeds are removed before trailing whitespace, so the first line on
        // each page compares like any other.
        line.remove(QLatin1Char('\f'));
        line.remove(QRegularExpression(QStringLiteral("\\s+$")));
        lines << line;
    }
    return lines;
}
