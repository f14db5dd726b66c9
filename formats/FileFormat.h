// Which reader a file goes to: its format told by its content, not its
// name, and the reading of it into a table by that format.
#pragma once

#include "core/bank/Question.h"
#include "formats/SourceTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

// Opens the file far enough to know its format; nothing is read as questions
// yet. Fails, saying why, for a file of no format the import reads.
bool checkSourceFormat(const QString& path, FileFormat* format, QString* error);
// Reads the file of that format into table, or into its sink.
bool readSource(const QString& path, FileFormat format, const ReadOptions& options, SourceTable* table, QString* error);

// Reads a question file of any supported format into rows.
bool readQuestionFile(const QString& path, const ReadOptions& options, QList<Question>* rows, QString* error);
