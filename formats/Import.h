// Bringing questions into a bank: the rows a presenter's file holds, checked
// as a whole before the bank is touched, then written in one transaction.
#pragma once

#include "core/Question.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class DatabaseConnection;

// The importer's row is the bank's question; the id stays 0 until it is written.
using QuestionRow = Question;

// A cell as a file format delivers it: spreadsheets and Access know booleans
// and numbers, a CSV file only text.
struct SourceCell {
    enum class Kind { Empty, Text, Boolean };
    Kind kind = Kind::Empty;
    QString text;
    bool boolean = false;

    static SourceCell fromText(const QString& text)
    {
        return {text.isEmpty() ? Kind::Empty : Kind::Text, text, false};
    }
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
};

// A file's table before it is read as questions: the header names the columns.
struct SourceTable {
    QString filePath;
    // Where the table sits inside the file, e.g. 工作表“题库”; empty for CSV.
    QString place;
    // How a record's location reads: "行" for lines and sheet rows, "条记录" for Access.
    QString locationUnit = QStringLiteral("行");
    QList<SourceCell> header;
    QList<SourceRecord> records;

    bool hasHeader() const { return !header.isEmpty(); }
    // The first record a reader finds (blank ones left out) is the header;
    // every later one is a question.
    void addRecord(SourceRecord&& record)
    {
        if (!hasHeader())
            header = record.cells;
        else
            records.append(std::move(record));
    }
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
bool questionsFromTable(const SourceTable& table, QList<QuestionRow>* rows, QString* error);

struct ReadOptions {
    QString sheet; // a spreadsheet's sheet; empty: 题库, else the first one
    QString table; // an Access table; empty: 题库
};

enum class FileFormat { Unknown, Csv, Xlsx, Access };
// By content, not by name: a zip is a workbook, a Jet header an Access file,
// binary data of any other kind is unknown, and text is read as CSV.
FileFormat detectFileFormat(const QByteArray& head);

// Reads a question file of any supported format into rows.
bool readQuestionFile(const QString& path, const ReadOptions& options, QList<QuestionRow>* rows,
                      QString* error);

enum class ImportMode {
    Refuse,  // a bank that already holds questions is left alone
    Append,
    Replace,
};

// Told how many of the rows are written so far.
using ImportProgress = std::function<void(qint64 done, qint64 total)>;

// Writes rows into the open bank in one transaction, creating the question
// table if it is missing. Nothing is written when it fails.
bool importQuestions(DatabaseConnection& connection, const QList<QuestionRow>& rows,
                     ImportMode mode, QString* error, const ImportProgress& progress = {});

// Number of questions in the bank's question table; 0 when there is no table.
bool countQuestions(DatabaseConnection& connection, qint64* count, QString* error);

// The whole import as the tool runs it: reads the file first, so a bad file
// never opens, creates or changes the bank, then writes. A bank file that did
// not exist before is removed again when the import fails.
bool importFileIntoBank(const QString& sourcePath, const ReadOptions& options,
                        const QString& bankPath, const QString& password, ImportMode mode,
                        int* imported, QString* error, const ImportProgress& progress = {});

// Moves an old Access bank into a new bank file: its table 题库 is read
// (the Access file is only read) and written to dbPath with the password
// setting. Refuses when dbPath already holds questions.
bool migrateAccessBank(const QString& mdbPath, const QString& dbPath, QString* error);
