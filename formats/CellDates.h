// Dates and times as a spreadsheet shows them. Spreadsheets store them as a
// day count with the time as its fraction; a presenter typed "2024-01-01"
// and expects to get that text back, not 45292.
#pragma once

#include <QString>
#include <QStringView>

enum class DateKind { None, Date, Time, DateTime };

// The number formats a workbook may use without writing them out: ids 14-22
// and 45-47 are dates and times; every other id is not.
DateKind dateKindOfBuiltinFormat(int id);
// A format code shows a date or time when it has date or time tokens
// (y, m, d, h, s, AM/PM) outside quoted text, brackets and escapes.
DateKind dateKindOfFormatCode(QStringView code);

// The serial day number as text: "2024-01-01", "13:45:00" or
// "2024-01-01 13:45:00". date1904: day 0 is 1904-01-01; otherwise day 1 is
// 1900-01-01 and day 60 the 29 February 1900 that never was. Empty when
// the number is no date (negative, or past the year 9999).
QString serialDateText(double serial, DateKind kind, bool date1904);
