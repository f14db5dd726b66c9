// Records read as questions: the header mapped to the question columns and
// every later record checked and converted, with the messages that place a
// fault in the presenter's file.
#pragma once

#include "core/bank/Question.h"
#include "formats/SourceTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// Reads a yes/no cell: 是/否, 1/0, TRUE/FALSE, Y/N (any case), a boolean
// cell, or empty for no. False when the cell is none of these.
bool parseYesNo(const SourceCell& cell, bool* value);

// Stored texts use CR LF for every kind of line break a file may hold.
QString normalizeLineBreaks(const QString& text);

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

// Maps the header to the question columns and converts every record. On
// failure *error names the file, place, location and column.
bool questionsFromTable(const SourceTable& table, QList<Question>* rows, QString* error);
