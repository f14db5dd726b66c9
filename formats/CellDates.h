// Dates and times as a spreadsheet shows them. Spreadsheets store them as a
// day count with the time as its fraction and show them as the cell's number
// format says; a presenter typed "2024-01-01" or sees "8:08 PM" and expects
// to get that text back, not 45292 or 20:08:00.
#pragma once

#include <QString>
#include <QStringView>

enum class DateKind { None, Date, Time, DateTime };

// The number formats a workbook may use without writing them out: ids 14-22
// and 45-47 are dates and times; every other id is not.
DateKind dateKindOfBuiltinFormat(int id);
// A format code shows a date or time when it has date or time tokens
// (y, m, d, aaa, h, s, AM/PM) outside quoted text, brackets and escapes.
DateKind dateKindOfFormatCode(QStringView code);

// The serial day number as text: "2024-01-01", "13:45:00" or
// "2024-01-01 13:45:00". date1904: day 0 is 1904-01-01; otherwise day 1 is
// 1900-01-01 and day 60 the 29 February 1900 that never was. Empty when
// the number is no date (negative, or past the year 9999).
QString serialDateText(double serial, DateKind kind, bool date1904);

// A cell's number format as far as dates go: its kind, and the format code
// that says how the sheet shows it. Without a code (the built-in formats
// whose look depends on the computer's own settings) the text is
// serialDateText's.
struct CellDateFormat {
    DateKind kind = DateKind::None;
    QString code;
};
// The built-in formats a workbook uses by id alone: 14-17 and 22 (short
// dates, shown in the computer's own style) without a code, the times
// 18-21 and 45-47 with the code every spreadsheet shows them with.
CellDateFormat builtinDateFormat(int id);
// A format code written out in the workbook.
CellDateFormat dateFormatOfCode(QStringView code);

// The serial number as a cell of that format shows it: "8:08 PM" for
// h:mm AM/PM, "2024年1月1日" for yyyy"年"m"月"d"日"; empty when it is no date
// (as serialDateText).
QString cellDateText(double serial, const CellDateFormat& format, bool date1904);
