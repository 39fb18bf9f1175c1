// Build tool: renders an HTML page of doc/ into the PDF staged beside the program (the terms of
// use, "disclaimer.pdf"). It runs at build time on machines with no display.
//
//     ordavo_htmltopdf <source.html> <output.pdf>

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char *argv[])
{
    // No window is ever shown; fonts still come from the system through fontconfig.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: ordavo_htmltopdf <sorgente.html> <documento.pdf>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ordavo_htmltopdf: impossibile leggere %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setHtml(QString::fromUtf8(source.readAll()));

    const QString output = QString::fromLocal8Bit(argv[2]);
    {
        QPdfWriter writer(output);
        // PDF/A-1b, so that an office can file the document as it files its own acts.
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        writer.setResolution(300);
        // No margins of the writer's own: printing adds the document's margin of 2 cm, which
        // also holds the page numbers.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("Ordavo"));
        // The document lays itself out on the writer's pages and numbers them at the foot.
        document.print(&writer);
    }
    if (!QFile::exists(output)) {
        std::fprintf(stderr, "ordavo_htmltopdf: %s non creato\n", argv[2]);
        return 1;
    }
    return 0;
}
