// Writing a one-sheet Excel workbook (.xlsx) with libxlsxwriter, a row at a
// time so that a large bank never sits in memory twice: a bold header row
// that stays in view, set column widths, and rows as tall as their text.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct XlsxCell {
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;

    static XlsxCell ofText(const QString& t) { return {t.isEmpty() ? Kind::Empty : Kind::Text, t, 0}; }
    static XlsxCell ofNumber(double n) { return {Kind::Number, {}, n}; }
};

// How wide a text shows, in the sheet's column width unit: a Chinese or
// other full-width character takes two, anything else one.
double displayWidth(const QString& line);

class XlsxWriter {
public:
    XlsxWriter();
    ~XlsxWriter(); // an unfinished workbook is thrown away
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Starts the workbook beside path with its header row; columnWidths in
    // characters, one per header column.
    bool open(const QString& path, const QString& sheetName, const QStringList& header, const QList<double>& columnWidths,
              QString* error);
    // Starts another sheet with its header row; the rows that follow go there.
    bool addSheet(const QString& sheetName, const QStringList& header, const QList<double>& columnWidths, QString* error);
    // The next row, its height fitted to the lines its texts take when
    // wrapped at the column widths.
    // At least minHeight points tall, for a row that shows a picture.
    bool addRow(const QList<XlsxCell>& cells, QString* error, double minHeight = 0);
    // A picture (PNG, JPEG, GIF or BMP) height pixels tall placed with
    // its top-left corner in column of the row added last, shrunk to at
    // most maxHeight pixels tall, as the presenter would have put it there.
    bool addPicture(int column, const QByteArray& bytes, int height, int maxHeight, QString* error);
    // Writes the workbook and renames it over path, so that a failure never
    // leaves half a file.
    bool finish(QString* error);

private:
    struct State;
    std::unique_ptr<State> state_;
};
