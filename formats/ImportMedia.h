// Which question row of a presenter's file gets which picture, sound or
// video: pictures in and over a workbook's cells, and files named in the
// optional columns 图片, 答案图片, 声音, 视频, 答案声音 and 答案视频 of any
// sheet (CSV too), relative to the sheet's folder or absolute. Everything that cannot be
// taken is said in a warning naming the file and the row; nothing is
// dropped without a word.
#pragma once

#include "core/media/MediaFormat.h"
#include "core/media/MediaStore.h"
#include "formats/Import.h"
#include "formats/SheetPictures.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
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
// 图片, 答案图片, 声音, 视频, 答案声音, 答案视频: each kind for the stem and
// for the answer, so that an export reads back with every role it had.
const QList<MediaColumn>& mediaColumns();
const MediaColumn* mediaColumnNamed(const QString& name);

// Places a workbook's pictures on the rows that hold a question: a picture
// in a cell of the 答案 column (answerColumn, -1 when none) or of the
// 答案图片 column (answerPictureColumn), or placed with its top-left corner
// there, is the answer's, any other the stem's. A picture over no question
// row, one of a format the stage cannot show, or a second one for the same
// place, is a warning.
QList<RowMedia> placeSheetPictures(const QList<SheetPicture>& pictures, const QSet<int>& questionRows, int answerColumn,
                                   const QString& filePath, QStringList* warnings, int answerPictureColumn = -1);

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

// The media of the question rows of a file as an import streams its
// records: the workbook's pictures are read once before the first record,
// each record's named files as that record is written, so that no more than
// one named file is held at a time. Warnings come out in the order of the
// rows they are about, the workbook's own first.
class StreamedMedia {
public:
    StreamedMedia(const QString& path, FileFormat format);

    // The pictures in and over the cells of the sheet (chosen as the readers
    // choose it); nothing to do for a format without them. False only when
    // the workbook cannot be opened at all.
    bool readPictures(const QString& sheet, QString* error);
    // Whether the sheet's pictures get their stage copies (addStageCopies):
    // for an import into the bank, not for a preview. Set before
    // readPictures. A named file's copy is the importer's to make.
    void setMakeStageCopies(bool make) { stageCopies_ = make; }
    // Once the header is in: which columns are the answer's and which name files.
    void takeHeader(const SourceTable& table);
    // Empties the cells that hold a picture: their text (WPS's =DISPIMG(…),
    // Excel's #VALUE!) is neither question text nor a file name.
    void clearPictureCells(SourceRecord* record) const;
    // The media of the question at record: its pictures first, then the
    // files its media columns name. A file for a place a picture already
    // took is a warning.
    QList<RowMedia> mediaOf(const SourceRecord& record);
    // After the last record: the pictures left are over no question row.
    void finish();
    // One line each; long lists end with how many more there were.
    QStringList warnings() const;
    // The cells that held a picture, as (row, column).
    const QSet<std::pair<int, int>>& pictureCells() const { return pictureCells_; }

private:
    bool stageCopies_ = false;
    void warn(int row, const QString& text);

    QString path_;
    FileFormat format_;
    QString folder_;
    QStringList packageWarnings_;
    QList<std::pair<int, QString>> warnings_;
    qint64 unlisted_ = 0;
    std::map<int, QList<SheetPicture>> byRow_;
    QSet<std::pair<int, int>> pictureCells_;
    int answerColumn_ = -1;
    int answerPictureColumn_ = -1;
    QList<std::pair<int, const MediaColumn*>> named_;
};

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
// The same for a file, read a piece at a time, since an Access database
// can be larger than is worth holding; -1 when it cannot be read.
int countEmbeddedPicturesInFile(const QString& path);
// The warning for such a file; empty when it holds no picture.
QString unreadablePicturesWarning(const QString& filePath, FileFormat format, int count);
