// The pictures a presenter put into a workbook, and where: placed over the
// cells (anchored by its top-left corner), or inside one cell (Excel's
// picture in cell, WPS's DISPIMG cell image), in .xlsx and .ods. Read from
// the opened package beside the sheet's cells, so the sheet readers need
// not know about them; what cannot be read becomes a warning, never a
// silent loss.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class ZipPackage;

struct SheetPicture {
    int row = 0;    // the sheet row (1 is the first) of its cell or its top-left corner; 0: over no row
    int column = 0; // the column of that cell, 0 is A
    bool inCell = false;
    QString part; // the package part holding the bytes, e.g. xl/media/image1.png, for messages
    QString name; // the name it goes into the bank with: the part's file name
    QByteArray bytes;
    QByteArray sha256;    // of bytes, worked out once for a part shown at many places
    QByteArray stageCopy; // made for an import (addStageCopies), empty for a preview
};

struct SheetPictures {
    QList<SheetPicture> pictures;
    // One line each: a picture that is only linked, a part that is missing or too large.
    QStringList warnings;
    // The parts read so far: a part shown at many places is read and held once.
    QHash<QString, std::pair<QByteArray, QByteArray>> parts; // bytes and their SHA-256
    qint64 partBytes = 0;
};

// What the pictures of one workbook may hold in all, unpacked: a file of a
// few megabytes whose parts unpack to gigabytes is no honest workbook.
inline constexpr qint64 kMaxWorkbookPictureBytes = 1ll << 30;

// The part that holds the cells of the workbook's sheet named sheet, e.g.
// xl/worksheets/sheet1.xml; empty when there is no such sheet. With no name:
// the sheet 题库, failing that the first one, as the sheet readers choose.
QString xlsxSheetPart(const ZipPackage& package, const QString& sheet);
// The pictures over and in the cells of the sheet whose cells are in
// sheetPart. filePath only names the workbook in warnings. False only when
// the package itself cannot be read; a picture that cannot be read is a warning.
bool readXlsxSheetPictures(const ZipPackage& package, const QString& sheetPart, const QString& filePath, SheetPictures* found,
                           QString* error);
// The frames anchored in the cells of the .ods sheet named sheet (chosen as
// above when empty); a frame anchored to the page is over no row.
bool readOdsSheetPictures(const ZipPackage& package, const QString& sheet, const QString& filePath, SheetPictures* found,
                          QString* error);
