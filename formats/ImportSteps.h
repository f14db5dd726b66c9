// The import's own steps, shared by its files and used nowhere else: the
// record converter, where a message places a record, and opening a source
// file by its format.
#pragma once

#include "formats/Import.h"

#include <array>

// A cell with nothing in it, whatever its kind.
bool isBlank(const SourceCell& cell);

// Joins a table's place in its file to what follows: a space after a path,
// none after a quote.
QString atPlace(const SourceTable& table, const QString& rest);

// Reads records as questions once the header has named the columns.
class RecordConverter {
public:
    explicit RecordConverter(const SourceTable& table)
        : table_(table)
    {
    }

    bool checkHeader(QString* error);
    // *blank: the record holds nothing and is no question.
    bool convert(const SourceRecord& record, Question* row, bool* blank, QString* error);
    // What the questions converted so far hold that is worth telling but not
    // worth refusing the file for, one line each.
    QStringList warnings() const;

private:
    enum Column {
        Number,
        Group,
        Subjective,
        Type,
        Stem,
        Option1,
        Option2,
        Option3,
        Option4,
        Answer,
        Drawn,
        Preset1,
        Preset2,
        Preset3,
        ColumnCount
    };

    const SourceTable& table_;
    std::array<int, ColumnCount> sourceIndex_;
    qint64 converted_ = 0;
    qint64 emptyAnswers_ = 0;
    QStringList emptyAnswerNumbers_; // the first few, for the message
};

// Opens the file far enough to know its format; nothing is read as questions
// yet. Fails, saying why, for a file of no format the import reads.
bool checkSourceFormat(const QString& path, FileFormat* format, QString* error);
// Reads the file of that format into table, or into its sink.
bool readSource(const QString& path, FileFormat format, const ReadOptions& options, SourceTable* table, QString* error);
