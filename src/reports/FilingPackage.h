#pragma once

#include "core/DocumentSigner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ReportObjects;
class TDm;
struct EntityData;

// The filing of the open year's judicial account with the accounts office: one ZIP holding the
// account and its attachments as PDF/A (each signed when a key is given), the account's twin
// for programs (CSV and XML) and a manifest with every file's SHA-256, in the format
// `sha256sum -c` reads. Nothing here opens a window or changes stored data.
namespace FilingPackage {

// Why the package cannot be built yet, in Italian; empty when nothing stands in the way. A
// statement of the year that is not registered can still change, and the account would not be
// the one the ledger ends with.
QString refusal(TDm &dm);

// The ZIP's file name: "Conto giudiziale - <entity> - <year>.zip", the characters that file
// systems refuse (and control characters) replaced by "_", spaces run together, no dot or space
// at the end of the entity's part.
QString zipName(const QString &entity, int year);

struct Options
{
    QString folder; // where the ZIP goes
    DocumentSigner *signer = nullptr; // null: the PDFs go unsigned
    DocumentSigner::Kind kind = DocumentSigner::Kind::Pades;
    QString archiveFingerprint; // printed on the account and written into its XML; may be empty
};

// The files of the package, in the order they are written into it and listed by the manifest
// (the manifest itself last). CAdES turns each "x.pdf" into "x.pdf.p7m".
QStringList fileNames(int year, const Options &options);

// The manifest of the files named, read from `folder`: "<sha256 hex>  <name>\n" for each, in
// the order given. Throws Error when a file cannot be read.
QByteArray manifest(const QString &folder, const QStringList &names);

// Builds the package of the open year in options.folder, replacing a ZIP of the same name; the
// ZIP is written under another name and renamed into place, so no half-written package is ever
// left under its own name. Returns its path. Throws Error (with the reason in Italian) when the
// year is refused, a document cannot be made or signed, or the file cannot be written; nothing
// is then left in the folder.
QString build(ReportObjects &reports, TDm &dm, const EntityData &entity, const Options &options);

} // namespace FilingPackage
