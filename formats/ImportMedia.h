// Which question row of a presenter's file gets which picture, sound or
// video: pictures in and over a workbook's cells, and files named in the
// optional columns 图片, 答案图片, 声音 and 视频 of any sheet (CSV too),
// relative to the sheet's folder or absolute. Everything that cannot be
// taken is said in a warning naming the file and the row; nothing is
// dropped without a word.
#pragma once

#include "core/MediaFormat.h"
#include "core/MediaStore.h"
#include "formats/Import.h"
#include "formats/SheetPictures.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// A media a question row gets.
struct RowMedia {
    int row = 0; // the record's location: the sheet row or the CSV line
    MediaRole role = MediaRole::Stem;
    MediaFile file;
    MediaInfo info;
};

struct MediaColumn {
    QString name;
    MediaRole role;
    MediaKind kind;
};
// 图片, 答案图片, 声音, 视频.
const QList<MediaColumn>& mediaColumns();
const MediaColumn* mediaColumnNamed(const QString& name);

// Places a workbook's pictures on the rows that hold a question: a picture
// in a cell of the 答案 column (answerColumn, -1 when none), or placed with
// its top-left corner there, is the answer's, any other the stem's. A picture over no question row, one of a format the stage
// cannot show, or a second one for the same place, is a warning.
QList<RowMedia> placeSheetPictures(const QList<SheetPicture>& pictures, const QSet<int>& questionRows, int answerColumn,
                                   const QString& filePath, QStringList* warnings);

// Reads the file the cell of a media column names for the question at row.
// False with *warning when the file is missing, unreadable, of another kind
// or beyond its limits; true with nothing to add (media->file.bytes empty)
// for an empty cell.
bool readNamedMedia(const QString& cell, const MediaColumn& column, int row, const QString& sheetFolder, const QString& filePath,
                    RowMedia* media, QString* warning);

// The pictures in and over the cells of a workbook's sheet (chosen as the
// readers choose it); nothing for a format without them. An import that
// streams its records reads these first, then each record's named files
// (readNamedMedia) as it writes the record, so that no more than one named
// file is held at a time.
bool readWorkbookPictures(const QString& path, FileFormat format, const QString& sheet, SheetPictures* found, QString* error);

// The media of a read table's question rows, all at once: for .xlsx and .ods the pictures
// in and over the cells of its sheet (sheet chosen as the readers do), and
// for any format the files its media columns name. False only when the
// workbook cannot be opened at all. *pictureCells, when given, gets the
// (row, column) of every cell that holds a picture: its text (WPS's
// =DISPIMG(…), Excel's #VALUE!) is no question text and no file name.
bool readTableMedia(const QString& path, FileFormat format, const QString& sheet, const SourceTable& table,
                    QList<RowMedia>* media, QStringList* warnings, QString* error,
                    QSet<std::pair<int, int>>* pictureCells = nullptr);

// About how many pictures a file whose pictures cannot be read (.xls, an
// Access database) holds: the picture files found inside its bytes.
int countEmbeddedPictures(const QByteArray& bytes);
// The warning for such a file; empty when it holds no picture.
QString unreadablePicturesWarning(const QString& filePath, FileFormat format, int count);
