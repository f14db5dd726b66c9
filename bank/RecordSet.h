// A record set over the question table: the rows that satisfy a list of
// column = value conditions, addressed by position from 0.
//
// Conditions are column names checked against the table's columns and values
// that are always bound, never spliced into the SQL, so a group name holding
// a quote is just a name. Rows are not materialised: counting and positioning
// run on the table's indexes, which keeps a draw fast on a million questions.
#pragma once

#include "core/Database.h"

#include <QString>
#include <QVariant>
#include <array>
#include <random>
#include <vector>

struct Condition {
    QString column;
    QVariant value; // a QString for text columns, an int 0 or 1 for yes/no columns
};

class RecordSet {
public:
    void setConnection(DatabaseConnection* connection);

    // Holds every row of table that satisfies where (every row when where is
    // empty). Only the question table can be opened; false when it or a
    // condition is unknown or the connection is not open.
    bool open(const QString& table, const std::vector<Condition>& where = {});
    bool open(const QString& table, const Condition& where) { return open(table, std::vector{where}); }

    // A further condition narrows the rows the set already holds.
    bool filter(const Condition& condition);

    // Count and positioning always follow the current conditions, so these two
    // steps have nothing left to do; they stay so that the handlers keep the
    // order of calls the record-set component was used with.
    void callP() {}
    void callQ() {}

    int recordCount();
    // Makes the row at position (from 0) current; false, with no current row,
    // when there is no such row.
    bool goTo(int position);
    bool hasCurrentRow() const { return hasRow_; }
    // Makes a row chosen uniformly at random current, as goTo(r) with r
    // uniform from 0 to recordCount() - 1 would, but without walking the
    // table on large banks; false when the set holds no row.
    bool goToRandom(std::mt19937& generator);

    // Reading with no current row gives the empty text or no.
    QString readText(const QString& field) const;
    bool readBool(const QString& field) const;
    // Writes and commits at once; false with *error when nothing was written.
    bool writeBool(const QString& field, bool value, QString* error);
    // Writes value into field of every row the set holds, as one transaction:
    // all rows change or none does.
    bool writeBoolToAll(const QString& field, bool value, QString* error);

    void close();
    bool isOpen() const { return open_; }
    QString lastError() const { return lastError_; }

private:
    QByteArray whereClause() const;
    QByteArray rowSelect() const;
    bool loadRow(sqlite3_stmt* statement);
    bool bindConditions(sqlite3_stmt* statement, int firstIndex = 1) const;

    DatabaseConnection* connection_ = nullptr;
    bool open_ = false;
    std::vector<Condition> conditions_;
    int count_ = -1; // cached until the conditions change
    bool hasRow_ = false;
    long long currentRowid_ = 0;
    std::array<QVariant, 14> currentRow_;
    QString lastError_;
};
