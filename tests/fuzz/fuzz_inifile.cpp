// Any bytes, read as Ente.ini. The reader takes whatever a hand or another program wrote, so
// nothing may crash it; and what it reads must survive being written back: every value read,
// and every value the program writes, reads back the same after a save.

#include "core/IniFile.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_inifile: %s\n", what);
        std::abort();
    }
}

// The sections the file names, as the reader would find them.
QStringList sectionsOf(const QByteArray &bytes)
{
    static const QRegularExpression section(QStringLiteral("^[ \\t]*\\[([^\\]\\r\\n]*)\\]"),
                                            QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = section.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
        names << it.next().captured(1).trimmed();
    names.removeDuplicates();
    return names.mid(0, 50);
}

// Every value of every section, in order.
QStringList valuesOf(const IniFile &ini, const QStringList &sections)
{
    QStringList values;
    for (const QString &section : sections)
        for (const QString &key : ini.keys(section))
            values << section + u'/' + key + u'=' + ini.readString(section, key);
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini;
    ini.parse(bytes);
    const QStringList sections = sectionsOf(bytes);
    const QStringList values = valuesOf(ini, sections);

    // Left alone, the file is written back as it came, and reads the same.
    IniFile same;
    same.parse(ini.serialize());
    require(valuesOf(same, sections) == values, "a value changed by a save");

    // A value the program writes reads back, the input's own bytes making one up: read as
    // Latin-1 they give every letter the Windows code page has, which an old file is kept in.
    const QString written = QString::fromLatin1(bytes.left(64));
    require(IniFile::decodeValue(IniFile::encodeValue(written)) == written,
            "a value that does not decode to itself");
    const QString section = sections.value(0, QStringLiteral("ENTE"));
    ini.writeString(section, QStringLiteral("PROVA"), written);
    require(ini.readString(section, QStringLiteral("PROVA")) == written, "a value not kept");
    IniFile saved;
    saved.parse(ini.serialize());
    require(saved.readString(section, QStringLiteral("PROVA")) == written,
            "a written value that does not survive a save");
    return 0;
}
