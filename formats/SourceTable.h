// What every reader fills: a file's table as cells and records, before any
// of it is read as questions, and the few steps the readers share.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct ImportControl;

// A cell as a file format delivers it: spreadsheets and Access know booleans
// and numbers, a CSV file only text.
struct SourceCell {
    enum class Kind { Empty, Text, Boolean };
    Kind kind = Kind::Empty;
    QString text;
    bool boolean = false;

    static SourceCell fromText(const QString& text) { return {text.isEmpty() ? Kind::Empty : Kind::Text, text, false}; }
    static SourceCell fromBool(bool value)
    {
        return {Kind::Boolean, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), value};
    }
};

// A cell with nothing in it, whatever its kind.
bool isBlank(const SourceCell& cell);

// A number cell as a presenter reads it: a whole number as an integer
// (12, not 12.0), any other number as it stands.
QString wholeNumberText(const QString& raw);

struct SourceRecord {
    int location = 0; // the line, row or record number a presenter can find
    QList<SourceCell> cells;
    // The first non-blank cell right of the header's last named column: kept
    // for the message instead of storing every cell up to it.
    int strayColumn = -1;
    QString strayText;

    // No cell holds anything, stray ones included: no question, and no header.
    bool isBlank() const;
};

// What one import may hold. A file is read one record at a time, so memory
// follows what is kept, not what the file claims; these caps keep a hostile
// or damaged file from filling the bank or the memory all the same.
namespace ImportLimits {
constexpr int kMaxColumns = 16384;                 // A to XFD, as wide as a sheet gets
constexpr int kMaxRows = 1048576;                  // as long as a sheet gets
constexpr qsizetype kMaxCellChars = 1024 * 1024;   // no question text comes near it
constexpr qint64 kMaxTotalTextBytes = 512ll << 20; // all the texts, as the bank stores them
} // namespace ImportLimits

// A file's table before it is read as questions: the header names the columns.
struct SourceTable {
    QString filePath;
    // Where the table sits inside the file, e.g. 工作表“题库”; empty for CSV.
    QString place;
    // How a record's location reads: "行" for lines and sheet rows, "条记录" for Access.
    QString locationUnit = QStringLiteral("行");
    QList<SourceCell> header;
    QList<SourceRecord> records;
    // When set, every record after the header goes here instead of into
    // records, so a reader holds one record at a time. It returns false to
    // stop the reading; the import then has its own message.
    std::function<bool(const SourceTable&, SourceRecord&&)> sink;
    // How many records the file says it holds, where it says so; 0 otherwise.
    qint64 expectedRecords = 0;
    // Lets a reader that can block (the Access child) see a cancel and report its progress.
    const ImportControl* control = nullptr;

    bool hasHeader() const { return !header.isEmpty(); }
    // The first record a reader finds (blank ones left out) is the header;
    // every later one is a question. False when the sink stopped the reading.
    bool addRecord(SourceRecord&& record);
    // Puts a cell of a record at its column. Once the header is in, cells
    // right of the named columns are not stored: the first non-blank one is
    // noted for the message, blank ones go.
    void placeCell(SourceRecord& record, int column, SourceCell&& cell) const;

private:
    int namedWidth_ = 0;
};

// A spreadsheet column's letters from its index: 0 is A, 26 is AA.
QString spreadsheetColumnName(int index);

// The sheet a workbook's questions are read from: the one named requested,
// or when none is requested the sheet 题库 and failing that the first one.
// -1 with *error listing the sheets when the requested one is missing.
int chooseSheet(const QStringList& names, const QString& requested, const QString& filePath, QString* error);

// The readers' own words for a file that does not open (reason: the system's).
QString cannotReadMessage(const QString& path, const QString& reason);
// How every reader ends: true when it found a header row, else *error says
// the table is empty. A table with no place is a text file, whose example
// header separates its names with commas.
bool foundHeader(const SourceTable& table, QString* error);

// A message that a file is not whole, for the readers of packages: kind
// names the format, "Excel 工作簿（.xlsx）"; detail says what is wrong;
// advice what to do, "请用表格软件打开后重新保存再导入。". technical,
// what a library said (in English), goes on a line of its own for whoever
// helps the presenter; the message itself is all Chinese.
QString damagedFileMessage(const QString& path, const QString& kind, const QString& detail, const QString& advice,
                           const QString& technical = {});

// The whole file, for the readers that need it whole (the zip packages).
bool readWholeFile(const QString& path, QByteArray* bytes, QString* error);
