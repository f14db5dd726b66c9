// The cached results of formula cells in an Excel 97-2003 workbook. FreeXL
// reads every other kind of cell but leaves formula cells empty, which
// would silently drop a question number written as =ROW()-1 or an answer
// computed by a formula.
#pragma once

#include "formats/SourceTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// (row, column), both 0-based.
using CellPosition = std::pair<quint32, quint32>;

// The results of the formulas on the sheet named sheetName: numbers as
// whole-number text, strings as text, booleans as boolean cells. Empty
// when the file holds none or cannot be read this far; FreeXL has already
// judged the file as a whole.
QHash<CellPosition, SourceCell> xlsFormulaResults(const QByteArray& file, const QString& sheetName);

// The dates and times on the sheet named sheetName as their number formats
// show them ("08:08:00 PM", "2024年1月1日"): FreeXL gives every date in the
// ISO form. Empty where the file cannot be read this far.
QHash<CellPosition, QString> xlsDateTexts(const QByteArray& file, const QString& sheetName);
