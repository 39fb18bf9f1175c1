#pragma once

#include <QByteArray>
#include <QString>

class PreparedReport;

// The export of a prepared document to RTF, for the offices that finish their minutes in a word
// processor. It asks nothing: the file is written where the caller says. The RTF is written from
// the laid-out document itself (paragraphs with their alignment and spacing, bold, italic,
// underline, fonts, sizes and colours, tables with their cell widths and borders, page breaks,
// the page header and footer with the page number fields), so what the preview shows is what
// the word processor opens.
class RtfExport
{
public:
    // 1 writes every size as laid out; 0.5 halves widths and font sizes.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    // Empty paragraphs are written too, so the blank lines the template leaves (room for a
    // signature, a stamp) stay in the file.
    bool emptyLines() const { return m_emptyLines; }
    void setEmptyLines(bool keep) { m_emptyLines = keep; }

    QByteArray toRtf(const PreparedReport &report) const;
    // Writes the file, replacing it; false with the file system's reason in *error.
    bool exportReport(const PreparedReport &report, const QString &path,
                      QString *error = nullptr) const;

private:
    double m_scale = 1.0;
    bool m_emptyLines = true;
};
