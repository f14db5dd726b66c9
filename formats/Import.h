// Bringing questions into a bank: the rows a presenter's file holds, checked
// as a whole before the bank is touched, then written in one transaction.
#pragma once

#include "core/BankWriter.h"
#include "core/Question.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>

class DatabaseConnection;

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

// The column's name as a sheet shows it: 0 is A, 26 is AA, 16383 is XFD.

struct ImportControl;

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
    // Puts a cell of a record (not the header) at its column. Cells right of
    // the named columns are not stored: the first non-blank one is noted for
    // the message, blank ones go.
    void placeCell(SourceRecord& record, int column, SourceCell&& cell) const;

private:
    int namedWidth_ = 0;
};

// Reads a yes/no cell: 是/否, 1/0, TRUE/FALSE, Y/N (any case), a boolean
// cell, or empty for no. False when the cell is none of these.
bool parseYesNo(const SourceCell& cell, bool* value);

// A spreadsheet column's letters from its index: 0 is A, 26 is AA.
QString spreadsheetColumnName(int index);

// Stored texts use CR LF for every kind of line break a file may hold.
QString normalizeLineBreaks(const QString& text);

// Maps the header to the question columns and converts every record. On
// failure *error names the file, place, location and column.
bool questionsFromTable(const SourceTable& table, QList<Question>* rows, QString* error);

// The sheet a workbook's questions are read from: the one named requested,
// or when none is requested the sheet 题库 and failing that the first one.
// -1 with *error listing the sheets when the requested one is missing.
int chooseSheet(const QStringList& names, const QString& requested, const QString& filePath, QString* error);

struct ReadOptions {
    QString sheet; // a spreadsheet's sheet; empty: 题库, else the first one
    QString table; // an Access table; empty: 题库
};

enum class FileFormat {
    Unknown,
    Csv,
    Xlsx,
    Ods,
    Xls,
    Access,
    EncryptedWorkbook, // a password-protected workbook: a zip inside an encrypted OLE file
    OtherDocument,     // a document of another kind: a Word file, a PDF, a picture, a zip
};
// By content, not by name. Zip and OLE containers are told apart by what
// they hold, so bytes should be the whole file; the first 4 KiB tell text
// and Access files. *kind names an OtherDocument for messages.
FileFormat detectFileFormat(const QByteArray& bytes, QString* kind = nullptr);

// Reads a question file of any supported format into rows.
bool readQuestionFile(const QString& path, const ReadOptions& options, QList<Question>* rows, QString* error);

// Told how many of the rows are written so far; total is 0 while unknown.
using ImportProgress = std::function<void(qint64 done, qint64 total)>;

// How a long import reports and is stopped. A cancel is seen within a tenth
// of a second and leaves the bank as it was, like any other failure.
struct ImportControl {
    ImportControl() = default;
    ImportControl(ImportProgress p)
        : progress(std::move(p))
    {
    }

    ImportProgress progress;
    const std::atomic<bool>* cancel = nullptr;
    // The longest a reader's child process may take to read an Access or
    // .xls file; zero: by the file's size.
    std::chrono::milliseconds accessDeadline{0};
    // The memory that child may take beyond what it starts with; zero: the readers' own allowance.
    qint64 childMemory = 0;
    // Runs in that child before the library does: lets a test stand in for a
    // file that sends the library into an endless loop or allocation.
    std::function<void()> childWork;

    // Where a successful import puts what it tells without refusing the
    // file (questions with an empty answer), one line each; none when null.
    QStringList* warnings = nullptr;

    bool cancelled() const { return cancel && cancel->load(); }
};

// The message of a cancelled import.
QString importCancelledMessage();

// Writes rows into the open bank in one transaction, creating the question
// table if it is missing. Nothing is written when it fails.
bool importQuestions(DatabaseConnection& connection, const QList<Question>& rows, ImportMode mode, QString* error,
                     const ImportProgress& progress = {});

// The whole import as the tool runs it. The file's records stream into the
// bank inside one transaction, so memory stays flat however long the file;
// any failure (a bad row, a damaged file, a cancel, running out of memory)
// rolls it back, leaving the bank byte for byte as it was. A bank file that
// did not exist before is removed again. A file that cannot be opened or is
// of no known format fails before the bank is touched.
bool importFileIntoBank(const QString& sourcePath, const ReadOptions& options, const QString& bankPath, const QString& password,
                        ImportMode mode, int* imported, QString* error, const ImportControl& control = {});

// Moves an old Access bank into a new bank file: its table 题库 is read
// (the Access file is only read) and written to dbPath with the password
// setting. Refuses when dbPath already holds questions. control reports the
// progress and can cancel; the bank file is then not left behind.
bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error, const ImportControl& control = {});
