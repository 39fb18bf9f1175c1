#include "core/IniFile.h"

#include "core/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

QString IniFile::resolvePath(const QString &directory, const QString &fileName)
{
    const QDir dir(directory);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    if (entries.contains(fileName))
        return dir.filePath(fileName);
    for (const QString &entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(fileName);
}

IniFile::IniFile(const QString &path) : m_path(path) { }

bool IniFile::load()
{
    m_lines.clear();
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A pipe, a device or a link to nowhere would hang the read or send the save elsewhere; a
    // configuration file is a few hundred bytes, never megabytes.
    constexpr qint64 kLargest = 1024 * 1024;
    if (!info.isFile() || info.size() > kLargest)
        return false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(file.read(kLargest));
    return true;
}

void IniFile::parse(const QByteArray &content)
{
    m_lines.clear();
    m_crlf = content.contains("\r\n") || !content.contains('\n');
    QByteArray bytes = content;
    m_bom = bytes.startsWith("\xEF\xBB\xBF");
    if (m_bom)
        bytes.remove(0, 3);

    // Written by us it is UTF-8; edited by hand on Windows it may be in the ANSI code page, in
    // whole or only in the lines that were edited. Each line is read in the encoding it is in,
    // so one accented letter typed in Notepad leaves every other value as it was.
    bool sawAnsi = false;
    bool sawUtf8 = false;
    const QList<QByteArray> rawLines = bytes.split('\n');
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        QByteArray rawLine = rawLines.at(i);
        if (rawLine.endsWith('\r'))
            rawLine.chop(1);
        if (i == rawLines.size() - 1 && rawLine.isEmpty())
            break; // the newline that ends the last line
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString raw = utf8.decode(rawLine);
        if (utf8.hasError()) {
            raw = Cp1252::decode(rawLine);
            sawAnsi = true;
        } else if (raw.size() != rawLine.size()) {
            sawUtf8 = true;
        }
        Line line;
        line.raw = rawLine;
        line.original = true;
        line.text = raw;
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            line.kind = Line::Section;
            line.name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            const qsizetype eq = raw.indexOf(QLatin1Char('='));
            line.kind = Line::Value;
            line.name = raw.left(eq).trimmed();
            line.value = raw.mid(eq + 1).trimmed();
            if (line.name.isEmpty())
                line.kind = Line::Other;
        }
        m_lines << line;
    }
    m_ansi = sawAnsi && !sawUtf8;
}

QByteArray IniFile::encodeLine(const QString &text) const
{
    if (m_ansi) {
        bool ok = false;
        const QByteArray ansi = Cp1252::encode(text, &ok);
        // The reader takes a line that is valid UTF-8 for UTF-8, so the code page's bytes are
        // written only when they cannot be read that way: "Ã©" is C3 A9 in the code page, which
        // would read back as "é".
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString asUtf8 = utf8.decode(ansi);
        if (ok && (utf8.hasError() || asUtf8 == text))
            return ansi;
        // A character the code page lacks, or bytes that UTF-8 would read otherwise: this line
        // goes in UTF-8, which reads back as such.
    }
    return text.toUtf8();
}

QByteArray IniFile::serialize() const
{
    const QByteArray eol = m_crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    QByteArray out;
    if (m_bom)
        out += "\xEF\xBB\xBF";
    for (const Line &line : m_lines) {
        if (line.original)
            out += line.raw;
        else if (line.kind == Line::Value)
            out += encodeLine(line.name + QLatin1Char('=') + line.value);
        else
            out += encodeLine(line.text);
        out += eol;
    }
    return out;
}

bool IniFile::save(QString *error) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(serialize()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).kind == Line::Section
            && m_lines.at(i).name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    // As Windows does, the first section of that name and, in it, the first line with the key.
    const int start = findSection(section);
    if (start < 0)
        return -1;
    for (int i = start + 1; i < m_lines.size() && m_lines.at(i).kind != Line::Section; ++i)
        if (m_lines.at(i).kind == Line::Value
            && m_lines.at(i).name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList found;
    const int start = findSection(section);
    if (start < 0)
        return found;
    for (int i = start + 1; i < m_lines.size() && m_lines.at(i).kind != Line::Section; ++i)
        if (m_lines.at(i).kind == Line::Value)
            found << m_lines.at(i).name;
    return found;
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key))
        m_lines.removeAt(i);
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return findKey(section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : decodeValue(m_lines.at(i).value);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString stored = encodeValue(value);
    const int existing = findKey(section, key);
    if (existing >= 0) {
        Line &line = m_lines[existing];
        if (line.value != stored) {
            line.value = stored;
            line.original = false;
        }
        return;
    }
    Line line;
    line.kind = Line::Value;
    line.name = key;
    line.value = stored;
    int start = findSection(section);
    if (start < 0) {
        // A new section at the end, set off by an empty line as Windows writes it.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines << Line {Line::Other, QString(), QString(), QString(), QByteArray(), false};
        m_lines << Line {Line::Section, QLatin1Char('[') + section + QLatin1Char(']'),
                         section,       QString(),
                         QByteArray(),  false};
        m_lines << line;
        return;
    }
    // After the last value of the section, before any blank lines or comments that close it.
    int insertAt = start + 1;
    for (int i = start + 1; i < m_lines.size() && m_lines.at(i).kind != Line::Section; ++i)
        if (m_lines.at(i).kind == Line::Value)
            insertAt = i + 1;
    m_lines.insert(insertAt, line);
}

namespace {
bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}
} // namespace

QString IniFile::encodeValue(const QString &value)
{
    bool plain = true;
    for (QChar c : value)
        if (isControl(c))
            plain = false;
    if (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()))
        plain = false;
    if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
        plain = false;
    if (plain)
        return value;

    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (isControl(c))
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString IniFile::decodeValue(const QString &stored)
{
    if (stored.size() < 2 || stored.front() != QLatin1Char('"')
        || stored.back() != QLatin1Char('"'))
        return stored;
    // Like Windows, a value in double quotes reads without them; our escapes are undone too.
    const QString inner = stored.mid(1, stored.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= inner.size()) {
            out += c;
            continue;
        }
        const QChar next = inner.at(i + 1);
        if (next == QLatin1Char('\\') || next == QLatin1Char('"')) {
            out += next;
            ++i;
        } else if (next == QLatin1Char('x') && i + 3 < inner.size()) {
            bool ok = false;
            const ushort code = inner.mid(i + 2, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 3;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}
