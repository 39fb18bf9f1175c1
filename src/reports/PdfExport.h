#pragma once

#include <QString>

class PreparedReport;

// Writes the document to a PDF file without asking anything: PDF/A-1b, so an office can sign it
// and keep it in its records. On failure *error holds the file system's reason.
bool exportPdf(const PreparedReport &report, const QString &path, QString *error = nullptr);
