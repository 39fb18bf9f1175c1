#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The entity configuration file in the Windows profile format: "[SECTION]" lines open sections,
// "KEY=value" lines hold values. Sections and keys are matched without regard to letter case.
// The whole file is held in memory; lines the program does not know (comments, other keys and
// sections, even lines that are not key=value) stay where they are, and save() writes the file
// anew in one piece, so a crash during the save never leaves half a file.
class IniFile
{
public:
    // The file in `directory` called `fileName` in any letter case ("Ente.ini", "ENTE.INI").
    static QString resolvePath(const QString &directory, const QString &fileName);

    explicit IniFile(const QString &path = QString());

    QString path() const { return m_path; }
    // A missing file reads as empty and counts as loaded; false when it exists but cannot be
    // read, or is not a plain file of at most 1 MB (a pipe, a device, a dangling link).
    bool load();
    // Writes the whole file atomically (a new file, then a rename). false with the reason when
    // it cannot be written.
    bool save(QString *error = nullptr) const;
    void parse(const QByteArray &content);
    QByteArray serialize() const;

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    // The keys of the first section of that name, as the file spells them.
    QStringList keys(const QString &section) const;
    void removeKey(const QString &section, const QString &key);

    // Values are plain text unless plain text would not read back the same: control characters,
    // blanks at either end, or a value that is itself in double quotes. Those are written in
    // double quotes with backslash escapes ("\x01", "\\", "\"").
    static QString encodeValue(const QString &value);
    static QString decodeValue(const QString &stored);

private:
    struct Line
    {
        enum Kind { Other, Section, Value } kind = Other;
        QString text; // the line as it stands in the file, for Other
        QString name; // section name, or key
        QString value; // the stored (encoded) value
        // The line's bytes as read, written back unchanged while the program leaves it alone:
        // whatever else the file holds, a value comes back byte for byte.
        QByteArray raw;
        bool original = false;
    };
    QByteArray encodeLine(const QString &text) const;
    int findSection(const QString &section) const; // index of the "[section]" line, or -1
    int findKey(const QString &section, const QString &key) const; // index of the line, or -1

    QString m_path;
    QVector<Line> m_lines;
    bool m_crlf = true; // the line ending the file came with; Windows' own by default
    bool m_bom = false;
    bool m_ansi = false; // the file came in the Windows code page: new lines are written in it
};
