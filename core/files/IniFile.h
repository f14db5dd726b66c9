// The line editing of the display settings file (data/字号大小.ini): reads a
// key of a section, and writes values so that every line they do not change
// keeps its bytes, the presenter's comments and order among them. The file
// is read through readSettingsFile, so a hostile file reads as missing.
#pragma once

#include "core/files/SettingsFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

inline const QString kDisplaySettingsKind = QStringLiteral("显示设置文件");

using IniValues = QList<std::pair<QString, QString>>;
using SectionValues = std::pair<QString, IniValues>;

// The keys of one section as one pass over the file found them, so that a
// reader of many keys does not go through a long file once per key.
class IniSection {
public:
    // The value of the key's first line in the section; the empty text
    // when there is none. Names match in any case.
    QString value(const QString& key) const { return values_.value(key.toCaseFolded()); }

private:
    friend class IniText;
    QHash<QString, QString> values_; // by case-folded key
};

// One reading of the file, line by line as on disk, so that many keys are
// looked up in what one read gave and a rewrite gives back what it did not
// change byte for byte.
class IniText {
public:
    IniText() = default;
    explicit IniText(const QByteArray& bytes);

    // The value of key in the first section of that name; the empty text
    // when the section or the key is missing. Names match in any case.
    QString value(const QString& section, const QString& key) const;
    // Every key of the first section of that name, in one pass.
    IniSection section(const QString& name) const;
    // Sets key to text, adding the key or the section where missing; a line
    // break in text becomes a blank, so the value stays one line.
    void setValue(const QString& section, const QString& key, const QString& text);
    QByteArray bytes() const;

private:
    struct Line {
        QByteArray bytes; // as on disk, terminator included
        QString text;     // decoded, without its terminator
    };
    struct Location;
    Location locate(const QString& section, const QString& key) const;

    std::vector<Line> lines_;
    TextEncoding encoding_ = TextEncoding::Gb18030;
    QByteArray lineEnd_ = "\r\n";
};

// The file at path read as a settings file; an unusable file gives no
// lines, and *read (when given) says why.
IniText readIniText(const QString& path, SettingsFileText* read = nullptr);

// The value of key in the first section of that name; the empty text when
// the file, the section or the key is missing. Names match in any case.
QString readIniValue(const QString& path, const QString& section, const QString& key);
// Stores every value in one rewrite of the file, creating the file, section
// or key where missing. False, with *error naming the file, when the file
// could not be written; the old file is then unchanged.
bool writeIniValues(const QString& path, const QString& section, const IniValues& values, QString* error = nullptr);
// The bytes the file at path would hold with every value stored, section by
// section, as writeIniValues stores them; nothing is written. False, with
// *error, when the old file is there but cannot be read.
bool iniFileWithValues(const QString& path, const QList<SectionValues>& sections, QByteArray* bytes, QString* error);
