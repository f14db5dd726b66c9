// Writing a one-sheet Excel workbook (.xlsx): the few package parts every
// spreadsheet program needs, cells as inline strings, numbers and booleans.
#pragma once

#include <QList>
#include <QString>

struct XlsxCell {
    enum class Kind { Empty, Text, Number, Boolean };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    bool boolean = false;

    static XlsxCell ofText(const QString& t) { return {t.isEmpty() ? Kind::Empty : Kind::Text, t, 0, false}; }
    static XlsxCell ofNumber(double n) { return {Kind::Number, {}, n, false}; }
    static XlsxCell ofBool(bool b) { return {Kind::Boolean, {}, 0, b}; }
};

struct XlsxSheet {
    QString name;
    QList<QList<XlsxCell>> rows; // the first row is the header
    QList<double> columnWidths;  // in characters; 0 leaves a column's width alone
};

// Writes the workbook beside path and renames it over path, so a failure
// never leaves half a file. Line breaks in texts become the cell's own.
bool writeXlsxFile(const XlsxSheet& sheet, const QString& path, QString* error);
