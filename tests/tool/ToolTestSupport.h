// What the import and tool tests share: fixture paths, temporary banks and
// reading a bank back.
#pragma once

#include "formats/Import.h"
#include "tests/support/TestBanks.h"
#include "tools/BankTool.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <utility>

QString fixturePath(const QString& relative);
QString sourcePath(const QString& relative);

QByteArray fileBytes(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// What the tool, run as a process, wrote to a pipe: text in the locale's
// encoding on POSIX, UTF-8 with CR LF line ends on Windows.
QString toolText(const QByteArray& bytes);

// Every question of the bank at path, opened with password; fails the
// calling test through *ok.
QList<Question> bankRows(const QString& path, const QString& password, bool* ok);
QMap<QString, int> countByGroup(const QList<Question>& rows);
const Question* findNumber(const QList<Question>& rows, const QString& number);

// A zip package of the given parts, in order: a workbook made to measure.
QByteArray zipParts(const QList<std::pair<QString, QByteArray>>& parts);
// A one-sheet workbook: sheetXml is the worksheet part, sharedStrings the
// shared-string part (left out when empty), sheetName the sheet's name.
// styles, when given, is the inside of the style part (numFmts, cellXfs);
// date1904 sets the workbook's 1904 date system.
QByteArray workbookWith(const QByteArray& sheetXml, const QByteArray& sharedStrings = {},
                        const QString& sheetName = QStringLiteral("题库"), const QByteArray& styles = {}, bool date1904 = false);

// The same whose sheet has a picture placed over cell B2 (the stem of its
// first question), and over B3, B4... for places more: picture is the bytes
// of the part partName (as xl/media/image1.png); empty, the drawing points
// at a part the package lacks. drawing, when given, is the drawing part itself.
QByteArray workbookWithPicture(const QByteArray& sheetXml, const QByteArray& picture, const QString& partName, int places = 1,
                               const QByteArray& drawing = {});

// A workbook of a question header (组别, 题干, 答案, 题号, 是否抽过: kHeaderRow)
// and one question row given as cells.
extern const QByteArray kHeaderRow;
QByteArray oneRow(const QByteArray& cells, const QByteArray& sharedStrings = {});

// An OpenDocument spreadsheet: content.xml between kOdsHead and kOdsTail,
// one table:table (odsSheet) a sheet, a string cell (odsCell) a text;
// kOdsHeader is the question header as a row.
extern const QByteArray kOdsHead;
extern const QByteArray kOdsTail;
extern const QByteArray kOdsHeader;
QByteArray odsCell(const QByteArray& text);
QByteArray odsPackage(const QByteArray& tables);
QByteArray odsSheet(const QByteArray& name, const QByteArray& rows);

// A question 题号 number of group: stem 题干 + number, answer A.
Question sampleRow(const QString& number, const QString& group);

// What one run of the bank tool printed and returned.
struct Run {
    int status = -1;
    QStringList out;
    QStringList err;
};
// Runs the bank tool in-process. The bank follows the current directory, the
// group list the program's directory: the build tree unless programDir is given.
Run runTool(const QStringList& args, const ToolOutput& extra = {}, const QString& programDir = {});

// A copy of bytes with 2% of the bytes after the first 4096 overwritten by
// seeded random values: the same damage on every machine.
QByteArray damagedCopy(const QByteArray& bytes, quint32 seed);
