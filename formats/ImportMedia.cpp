/*
 * Gathers the media of each question row from two sources: pictures embedded in an xlsx or ods
 * sheet, and files named in media columns. StreamedMedia needs its calls in order: readPictures,
 * takeHeader, then clearPictureCells and mediaOf for each record, then finish before warnings.
 * Embedded pictures wait in byRow_ until their row comes, so what finish still finds there
 * belonged to no question. A single bad medium costs a warning and the row goes on; a workbook
 * whose pictures cannot be read is an error. In .xls and Access files pictures are merely counted
 * by their signatures.
 */
#include "formats/ImportMedia.h"

#include "formats/StageCopy.h"
#include "formats/ZipPackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

QString shownFile(const QString& filePath)
{
    return QFileInfo(filePath).absoluteFilePath();
}

QString rowLabel(const QString& filePath, int row)
{
    return QStringLiteral("文件 %1 第 %2 行的题目").arg(shownFile(filePath)).arg(row);
}

// Where a picture sits, as a presenter finds it in the sheet.
QString pictureWhere(const SheetPicture& p)
{
    return p.inCell ? QStringLiteral("%1%2 单元格里的图片 %3").arg(spreadsheetColumnName(p.column)).arg(p.row).arg(p.name)
                    : QStringLiteral("放在 %1%2 单元格上的图片 %3").arg(spreadsheetColumnName(p.column)).arg(p.row).arg(p.name);
}

} // namespace

const QList<MediaColumn>& mediaColumns()
{
    static const QList<MediaColumn> columns = {
        {QStringLiteral("图片"), MediaRole::Stem, MediaKind::Picture},
        {QStringLiteral("答案图片"), MediaRole::Answer, MediaKind::Picture},
        {QStringLiteral("声音"), MediaRole::Stem, MediaKind::Sound},
        {QStringLiteral("视频"), MediaRole::Stem, MediaKind::Video},
        // After the four older columns, so that a sheet made for those reads as before.
        {QStringLiteral("答案声音"), MediaRole::Answer, MediaKind::Sound},
        {QStringLiteral("答案视频"), MediaRole::Answer, MediaKind::Video},
    };
    return columns;
}

// The pointer leads into the static list and stays valid for the whole run, which lets takeHeader
// keep it in named_. The match is exact, so the caller trims the header first; null means the
// column is no media column.
const MediaColumn* mediaColumnNamed(const QString& name)
{
    for (const MediaColumn& c : mediaColumns())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Gives each picture to the question on its row and takes its role from its column. A picture that
// is refused adds one warning and is skipped, so the result can be shorter than pictures but keeps
// their order.
QList<RowMedia> placeSheetPictures(const QList<SheetPicture>& pictures, const QSet<int>& questionRows, int answerColumn,
                                   const QString& filePath, QStringList* warnings, int answerPictureColumn)
{
    QList<RowMedia> placed;
    // The first picture of a place wins; pictures come in the order of the
    // drawing, which is the order they were put in.
    std::map<std::pair<int, MediaRole>, QString> taken;
    for (const SheetPicture& p : pictures) {
        // Row 0 or below means the picture is anchored to no cell. With an empty questionRows, as
        // finish passes it, each picture ends here and is told of.
        if (p.row <= 0 || !questionRows.contains(p.row)) {
            *warnings << (p.row <= 0 ? QStringLiteral("文件 %1 里的图片 %2 不在任何单元格上，不属于哪道题，没有导入。"
                                                      "请把它放到题目所在的行上（或放进单元格里）后再导入。")
                                           .arg(shownFile(filePath), p.name)
                                     : QStringLiteral("文件 %1 里%2 不在任何一道题的行上（第 %3 行没有题目），没有导入。"
                                                      "请把它移到题目所在的行上后再导入。")
                                           .arg(shownFile(filePath), pictureWhere(p))
                                           .arg(p.row));
            continue;
        }
        RowMedia media;
        media.row = p.row;
        // With 答案 at column 2 and 答案图片 at column 4, a picture in column 2 or 4 belongs to the
        // answer and one in column 0 to the stem. The test for >= 0 keeps an absent 答案图片 column
        // from matching a picture's column.
        media.role = p.column == answerColumn || (answerPictureColumn >= 0 && p.column == answerPictureColumn) ? MediaRole::Answer
                                                                                                               : MediaRole::Stem;
        media.file = {p.bytes, p.name, p.sha256, p.stageCopy};
        QString error;
        if (!checkMedia(p.bytes, rowLabel(filePath, p.row), pictureWhere(p), &media.info, &error)) {
            *warnings << error;
            continue;
        }
        if (media.info.kind != MediaKind::Picture) {
            *warnings << QStringLiteral("%1的%2不是图片，没有导入。").arg(rowLabel(filePath, p.row), pictureWhere(p));
            continue;
        }
        // The place is claimed only after the checks above, so a damaged first picture does not
        // shut out a good second one on the same row. emplace leaves an existing entry as it is,
        // so slot->second still describes the picture that won.
        const auto [slot, fresh] = taken.emplace(std::pair(p.row, media.role), pictureWhere(p));
        if (!fresh) {
            *warnings << QStringLiteral("%1已经有%2（%3），%4没有导入：每道题的%2只有一张。")
                             .arg(rowLabel(filePath, p.row),
                                  media.role == MediaRole::Answer ? QStringLiteral("答案图片") : QStringLiteral("题干图片"),
                                  slot->second, pictureWhere(p));
            continue;
        }
        placed << media;
    }
    return placed;
}

// Has three outcomes: true with bytes is a file read, true without bytes is a blank cell, and
// false comes with *warning and an empty media->file. mediaOf relies on the empty bytes to tell a
// blank cell from a file.
bool readNamedMedia(const QString& cell, const MediaColumn& column, int row, const QString& sheetFolder, const QString& filePath,
                    RowMedia* media, QString* warning)
{
    *media = RowMedia();
    media->row = row;
    media->role = column.role;
    const QString named = cell.trimmed();
    if (named.isEmpty())
        return true;
    // An absolute name is kept as it is; a relative one starts at the sheet's folder, not at the
    // program's working directory.
    const QString path = QDir::cleanPath(QDir(sheetFolder).absoluteFilePath(named));
    const QFileInfo info(path);
    const QString where = QStringLiteral("%1“%2”列写的文件“%3”").arg(rowLabel(filePath, row), column.name, named);
    // Only a plain file: a device or a pipe named here would never end.
    if (!info.isFile()) {
        *warning = QStringLiteral("%1找不到（找的是 %2），没有导入。请把文件放到那里，或改正文件名后再导入；"
                                  "相对的文件名从表格所在的文件夹算起。")
                       .arg(where, path);
        return false;
    }
    // The size is compared before anything is read, so an oversized video is never loaded just to
    // be refused.
    const qint64 limit = mediaByteLimit(column.kind);
    if (info.size() > limit) {
        *warning = QStringLiteral("%1有 %2 MB，超过了%3的上限 %4 MB，没有导入。请压缩或剪短后再导入。")
                       .arg(where)
                       .arg(double(info.size()) / (1 << 20), 0, 'f', 1)
                       .arg(mediaKindName(column.kind))
                       .arg(limit >> 20);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *warning = QStringLiteral("%1打不开（%2），没有导入。请检查文件的权限后再导入。").arg(where, file.errorString());
        return false;
    }
    // The file may grow after the size check, so the read is bounded as well. The one byte beyond
    // the limit keeps a longer file from passing for one of exactly the limit.
    media->file = {file.read(limit + 1), info.fileName()};
    if (!checkMedia(media->file.bytes, rowLabel(filePath, row), named, &media->info, warning)) {
        media->file = {};
        return false;
    }
    // The kind found by checkMedia is held against the column's, so a sound named under 视频 is
    // refused, and the warning names the column it belongs in.
    if (media->info.kind != column.kind) {
        *warning = QStringLiteral("%1是%2，不是%3，没有导入。请把它写到“%4”列里。")
                       .arg(where, mediaKindName(media->info.kind), mediaKindName(column.kind), mediaKindName(media->info.kind));
        media->file = {};
        return false;
    }
    return true;
}

bool readWorkbookPictures(const QString& path, FileFormat format, const QString& sheet, SheetPictures* found, QString* error)
{
    *found = SheetPictures();
    // Other formats succeed with nothing found, so callers need not ask about the format first.
    if (format != FileFormat::Xlsx && format != FileFormat::Ods)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("打不开文件 %1（%2），读不出其中的图片。").arg(shownFile(path), file.errorString());
        return false;
    }
    ZipPackage package(file.readAll());
    if (!package.open()) {
        *error = QStringLiteral("文件 %1 已损坏，读不出其中的图片。请用表格软件打开并另存后再导入。").arg(shownFile(path));
        return false;
    }
    if (format == FileFormat::Ods)
        return readOdsSheetPictures(package, sheet, path, found, error);
    // An xlsx sheet has to be resolved to its part inside the package before its pictures can be
    // looked up; the ods reader above takes the sheet name itself.
    const QString part = xlsxSheetPart(package, sheet);
    if (part.isEmpty()) {
        *error = QStringLiteral("文件 %1 里找不到工作表“%2”，读不出其中的图片。")
                     .arg(shownFile(path), sheet.isEmpty() ? QStringLiteral("题库") : sheet);
        return false;
    }
    return readXlsxSheetPictures(package, part, path, found, error);
}

namespace {

// Enough for a presenter to find what is wrong; a file that names a missing
// picture on every one of a million rows must not fill the memory with lines.
constexpr int kListedWarnings = 200;

} // namespace

StreamedMedia::StreamedMedia(const QString& path, FileFormat format)
    : path_(path)
    , format_(format)
    , folder_(QFileInfo(path).absolutePath())
{
}

// Sorts the sheet's pictures by row for mediaOf and notes which cells hold one. It has to run
// before the first clearPictureCells, which looks cells up in pictureCells_.
bool StreamedMedia::readPictures(const QString& sheet, QString* error)
{
    SheetPictures found;
    if (!readWorkbookPictures(path_, format_, sheet, &found, error))
        return false;
    packageWarnings_ = found.warnings;
    if (stageCopies_) {
        // All at once, before the first row: the pictures are all held by
        // now, and a few decode side by side.
        QList<MediaFile> files;
        files.reserve(found.pictures.size());
        for (const SheetPicture& p : std::as_const(found.pictures))
            files.append({p.bytes, p.name, p.sha256, {}});
        // These pointers lead into files, which must not grow or be reordered while they are in
        // use. The copies go back by index: files[i] was made from found.pictures[i].
        QList<MediaFile*> each;
        for (MediaFile& f : files)
            each.append(&f);
        addStageCopies(each);
        for (qsizetype i = 0; i < files.size(); ++i)
            found.pictures[i].stageCopy = files[i].stageCopy;
    }
    for (SheetPicture& p : found.pictures) {
        if (p.inCell)
            pictureCells_.insert({p.row, p.column});
        // Pictures without a cell share key 0, whether their row was 0 or negative. Appending
        // keeps the drawing's order within a row, on which the rule that the first picture wins
        // depends.
        byRow_[std::max(p.row, 0)].append(std::move(p));
    }
    return true;
}

// Columns are remembered by index, the same index that record cells and picture columns use. If 答案
// appears twice the last one counts; repeated media columns are all kept in sheet order, so the
// leftmost usable file wins in mediaOf.
void StreamedMedia::takeHeader(const SourceTable& table)
{
    named_.clear();
    for (int i = 0; i < table.header.size(); ++i) {
        const QString name = table.header[i].text.trimmed();
        if (name == QStringLiteral("答案")) {
            answerColumn_ = i;
        } else if (const MediaColumn* c = mediaColumnNamed(name)) {
            named_.append({i, c});
            if (c->role == MediaRole::Answer && c->kind == MediaKind::Picture)
                answerPictureColumn_ = i;
        }
    }
}

// Whatever the reader found in a cell that holds a picture is not question text, so it is emptied
// before the record is converted or tested for being blank. A row with nothing but such a picture
// thus counts as blank, and its picture is told of in finish.
void StreamedMedia::clearPictureCells(SourceRecord* record) const
{
    if (pictureCells_.isEmpty())
        return;
    for (int c = 0; c < record->cells.size(); ++c)
        if (pictureCells_.contains({record->location, c}))
            record->cells[c] = SourceCell();
    // Stray text is kept apart from cells, so the loop above does not reach it; -1 marks that
    // there is none.
    if (record->strayColumn >= 0 && pictureCells_.contains({record->location, record->strayColumn})) {
        record->strayColumn = -1;
        record->strayText.clear();
    }
}

// Keeps the first 200 lines and merely counts the rest: of 250 warnings, 50 end up in unlisted_,
// which warnings() tells in one closing line.
void StreamedMedia::warn(int row, const QString& text)
{
    if (warnings_.size() < kListedWarnings)
        warnings_.append({row, text});
    else
        ++unlisted_;
}

// Sheet pictures are placed first and named files fill what is left, so a picture in the sheet
// beats a file named for the same role and kind. Call it once for each question, since it uses up
// the row's pictures.
QList<RowMedia> StreamedMedia::mediaOf(const SourceRecord& record)
{
    QList<RowMedia> media;
    QStringList lines;
    if (const auto it = byRow_.find(record.location); it != byRow_.end()) {
        media = placeSheetPictures(it->second, {record.location}, answerColumn_, path_, &lines, answerPictureColumn_);
        // Taken out so that finish reports only pictures no question claimed, and so that their
        // bytes are not held until the end of the import.
        byRow_.erase(it);
    }
    for (const auto& [index, column] : std::as_const(named_)) {
        // A row may have fewer cells than the header. A cell holding a picture names no file, and
        // its picture was already placed above.
        if (index >= record.cells.size() || pictureCells_.contains({record.location, index}))
            continue;
        RowMedia one;
        QString warning;
        if (!readNamedMedia(record.cells[index].text, *column, record.location, folder_, path_, &one, &warning)) {
            lines << warning;
            continue;
        }
        if (one.file.bytes.isEmpty())
            continue;
        // Role and kind are compared together: a stem picture and a stem sound can stand side by
        // side, but a second stem picture cannot.
        const auto taken = std::find_if(media.cbegin(), media.cend(),
                                        [&](const RowMedia& m) { return m.role == one.role && m.info.kind == one.info.kind; });
        if (taken != media.cend()) {
            lines << QStringLiteral("%1已经有放在表格里的%2 %3，“%4”列写的文件“%5”没有导入：每道题的%4只有一个。")
                         .arg(rowLabel(path_, record.location), column->name, taken->file.name, column->name,
                              record.cells[index].text.trimmed());
            continue;
        }
        media << one;
    }
    for (const QString& line : std::as_const(lines))
        warn(record.location, line);
    return media;
}

// No row is given as a question's, so each picture left over yields its warning and none is
// placed.
void StreamedMedia::finish()
{
    for (const auto& [row, pictures] : byRow_) {
        QStringList lines;
        placeSheetPictures(pictures, {}, answerColumn_, path_, &lines, answerPictureColumn_);
        for (const QString& line : std::as_const(lines))
            warn(row, line);
    }
    byRow_.clear();
    // Leftover pictures were added last; sorting brings their lines in among the others by row,
    // and a stable sort keeps the order of lines within one row.
    std::stable_sort(warnings_.begin(), warnings_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Complete only after finish has run. The workbook's own warnings come first and do not count
// towards the 200.
QStringList StreamedMedia::warnings() const
{
    QStringList lines = packageWarnings_;
    for (const auto& [row, text] : warnings_)
        lines << text;
    if (unlisted_ > 0)
        lines << QStringLiteral("文件 %1 里的图片、声音和视频还有 %2 条提醒没有列出，请先改正上面列出的，再导入一次看看。")
                     .arg(shownFile(path_))
                     .arg(unlisted_);
    return lines;
}

// Takes a table already in memory through the same steps as a streamed import. On failure *media
// is left empty.
bool readTableMedia(const QString& path, FileFormat format, const QString& sheet, const SourceTable& table,
                    QList<RowMedia>* media, QStringList* warnings, QString* error, QSet<std::pair<int, int>>* pictureCells)
{
    media->clear();
    StreamedMedia streamed(path, format);
    if (!streamed.readPictures(sheet, error))
        return false;
    streamed.takeHeader(table);
    // Copied on purpose: clearing picture cells changes the record, and the caller's table must
    // stay as it is.
    for (SourceRecord record : table.records) {
        streamed.clearPictureCells(&record);
        if (!record.isBlank())
            *media << streamed.mediaOf(record);
    }
    streamed.finish();
    *warnings << streamed.warnings();
    if (pictureCells)
        *pictureCells = streamed.pictureCells();
    return true;
}

namespace {

// The signatures whose last byte lies at or after from, so that a file read
// in pieces, each behind the tail of the one before, counts each picture once.
int countSignatures(const QByteArray& bytes, qsizetype from)
{
    // Office keeps each picture of an .xls or an Access field as the
    // picture's own file; their signatures show them without parsing the container.
    static const QByteArray signatures[] = {
        QByteArray("\x89PNG\r\n\x1A\n", 8),
        QByteArray("\xFF\xD8\xFF\xE0", 4),
        QByteArray("\xFF\xD8\xFF\xE1", 4),
        QByteArray("\xFF\xD8\xFF\xDB", 4),
        QByteArray("GIF89a"),
        QByteArray("GIF87a"),
    };
    int count = 0;
    for (const QByteArray& signature : signatures)
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + signature.size()))
            if (at + signature.size() - 1 >= from)
                ++count;
    return count;
}

// The longest signature above, less one: the tail a piece carries into the next.
constexpr qsizetype kSignatureTail = 7;

} // namespace

int countEmbeddedPictures(const QByteArray& bytes)
{
    return countSignatures(bytes, 0);
}

// Returns -1 when the file cannot be opened or read to its end, which unreadablePicturesWarning
// treats like no pictures.
int countEmbeddedPicturesInFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    QByteArray buffer;
    qsizetype carried = 0;
    for (;;) {
        const QByteArray piece = file.read(4 << 20);
        if (piece.isEmpty())
            break;
        // If a piece ends with the first 3 bytes of a PNG signature, the 7 carried bytes put its
        // start at 4 and its end at 11 in the new buffer, so it is counted here, once.
        buffer = buffer.right(carried) + piece;
        count += countSignatures(buffer, carried);
        // The first piece may be shorter than the tail, so no more is carried than the buffer
        // holds.
        carried = std::min(kSignatureTail, buffer.size());
    }
    // read returns nothing both at the end and on an error; only the file's error state tells a
    // full count from a broken one.
    return file.error() == QFileDevice::NoError ? count : -1;
}

// An empty result means there is nothing to tell. Any format but Access gets the .xls wording, so
// call it for those two alone.
QString unreadablePicturesWarning(const QString& filePath, FileFormat format, int count)
{
    if (count <= 0)
        return {};
    if (format == FileFormat::Access)
        return QStringLiteral("文件 %1 里约有 %2 张图片，本程序读不了 Access 数据库里的图片，题目照常导入，图片没有导入。"
                              "请把图片另存为文件，写在表格的“图片”列里，或放进 Excel 工作簿（.xlsx）后再导入。")
            .arg(shownFile(filePath))
            .arg(count);
    return QStringLiteral("文件 %1 里约有 %2 张图片，本程序读不了 .xls 文件里的图片，题目照常导入，图片没有导入。"
                          "请用 Excel 或 WPS 打开它，另存为 Excel 工作簿（.xlsx）后再导入。")
        .arg(shownFile(filePath))
        .arg(count);
}
