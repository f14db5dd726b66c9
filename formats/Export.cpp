#include "formats/Export.h"

#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/bank/Schema.h"
#include "core/contest/ContestResults.h"
#include "core/contest/RoundLog.h"
#include "core/contest/Scores.h"
#include "core/files/Files.h"
#include "core/media/MediaStore.h"
#include "core/text/TextCodec.h"
#include "formats/ImportMedia.h"
#include "formats/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// One text per column, in the order of questionColumns(). Other code relies on the positions:
// columnWidths measures 0 as the number, 4 as the stem, 5 to 8 as the options and 9 as the answer.
QStringList rowTexts(const Question& row)
{
    auto yesNo = [](bool value) { return value ? QStringLiteral("是") : QStringLiteral("否"); };
    return {row.number,
            row.group,
            yesNo(row.subjective),
            row.type,
            row.stem,
            row.options[0],
            row.options[1],
            row.options[2],
            row.options[3],
            row.answer,
            yesNo(row.drawn),
            yesNo(row.presets[0]),
            yesNo(row.presets[1]),
            yesNo(row.presets[2])};
}

// Quotes a field when a bare one would be split or altered on reading: a comma, a quote, a line
// break, or a space at either end, which some readers trim. Quotes inside are doubled, so say "hi"
// is written as "say ""hi""". An empty field adds nothing.
void appendCsvField(QString* line, const QString& field)
{
    const bool needsQuotes = field.contains(u',') || field.contains(u'"') || field.contains(u'\r') || field.contains(u'\n')
                          || field.startsWith(u' ') || field.endsWith(u' ');
    if (!needsQuotes) {
        *line += field;
        return;
    }
    *line += u'"';
    *line += QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\""));
    *line += u'"';
}

// The part after the last dot in lower case, so "bank.v2.CSV" gives "csv". A name without a dot
// gives an empty string, which matches no format.
QString extensionOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

QString unknownExtension(const QString& path)
{
    return QStringLiteral("不知道把文件 %1 写成什么格式：文件名要以 .csv 或 .xlsx 结尾。请换个文件名重试。").arg(shownPath(path));
}

// True when the text is exactly what the integer prints as, so turning it into a number loses
// nothing: "7" passes, while "007", "+7" and " 7" come back as "7" and fail. From 2^53 on a double
// can't hold every integer, so those stay text too. *value is written only on success.
bool isCanonicalInteger(const QString& text, double* value)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || QString::number(n) != text || std::llabs(n) >= (1ll << 53))
        return false;
    *value = double(n);
    return true;
}

} // namespace

namespace {

// A picture the workbook holds itself, placed over its cell.
struct PlacedPicture {
    int column = 0; // among the media columns: 0 图片, 1 答案图片
    QByteArray bytes;
    int height = 0;
};

// The media of the exported questions: the columns 图片, 答案图片, 声音,
// 视频, 答案声音 and 答案视频, and the files they name in a folder beside the exported file
// ("题库.xlsx" beside "题库的媒体/"), which an import of the file reads
// back. A workbook keeps the pictures it can show itself over their cells.
class MediaExport {
public:
    // connection: the bank; none for a file without media (a template:
    // withColumns still gives it the columns to fill in).
    MediaExport(DatabaseConnection* connection, const QString& target, bool withColumns)
        : connection_(connection)
        , target_(target)
        , folderName_(QFileInfo(target).completeBaseName() + QStringLiteral("的媒体"))
        , columns_(withColumns)
    {
    }

    bool begin(QString* error)
    {
        if (!connection_)
            return true;
        QList<qint64> ids;
        if (!questionsWithMedia(*connection_, &ids, error))
            return false;
        withMedia_ = QSet<qint64>(ids.cbegin(), ids.cend());
        columns_ = columns_ || !withMedia_.isEmpty();
        return true;
    }
    bool columns() const { return columns_; }

    // The four cells of question's row; its pictures placed when placing.
    bool of(const Question& question, bool placing, QStringList* cells, QList<PlacedPicture>* placed, QString* error)
    {
        *cells = QStringList(int(mediaColumns().size()));
        placed->clear();
        if (!connection_ || !withMedia_.contains(question.id))
            return true;
        QList<MediaItem> items;
        if (!questionMedia(*connection_, question.id, &items, error))
            return false;
        for (const MediaItem& item : std::as_const(items)) {
            const int column = columnOf(item);
            if (column < 0)
                continue;
            QByteArray bytes;
            if (!readMediaBytes(*connection_, item.content, &bytes, error))
                return false;
            const bool inWorkbook = item.format == MediaFormat::Png || item.format == MediaFormat::Jpeg
                                 || item.format == MediaFormat::Gif || item.format == MediaFormat::Bmp;
            if (placing && item.kind == MediaKind::Picture && inWorkbook) {
                placed->append({column, bytes, item.height});
                continue;
            }
            QString name;
            if (!writeFile(item, bytes, &name, error))
                return false;
            (*cells)[column] = name;
        }
        return true;
    }

private:
    static int columnOf(const MediaItem& item)
    {
        const QList<MediaColumn>& all = mediaColumns();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].kind == item.kind && all[i].role == item.role)
                return i;
        return -1;
    }

    // Into the folder under the name it came by, made unique; the name the
    // column gives it, relative to the exported file.
    bool writeFile(const MediaItem& item, const QByteArray& bytes, QString* name, QString* error)
    {
        // The same file for two questions is written once and named twice.
        if (const auto done = written_.constFind(item.content); done != written_.constEnd()) {
            *name = *done;
            return true;
        }
        const QDir dir(QFileInfo(target_).absoluteDir().filePath(folderName_));
        if (!dir.exists() && !QDir().mkpath(dir.path())) {
            *error = QStringLiteral("无法创建放媒体文件的文件夹 %1。请检查写入权限和磁盘空间后重试。").arg(dir.path());
            return false;
        }
        // Only the file's own name: a name stored with slashes or dots must not reach outside the folder.
        QString base = QFileInfo(item.name).fileName().remove(u'\\');
        if (base.isEmpty() || base.startsWith(u'.'))
            base = QStringLiteral("媒体%1.%2").arg(item.content).arg(mediaFormatExtension(item.format));
        QString chosen = base;
        for (int n = 2; used_.contains(chosen.toLower()); ++n)
            chosen = QStringLiteral("%1 (%2).%3").arg(QFileInfo(base).completeBaseName()).arg(n).arg(QFileInfo(base).suffix());
        used_.insert(chosen.toLower());
        QSaveFile file(dir.filePath(chosen));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            *error = writeFailed(dir.filePath(chosen), file.errorString());
            return false;
        }
        *name = folderName_ + u'/' + chosen;
        written_.insert(item.content, *name);
        return true;
    }

    static QString writeFailed(const QString& path, const QString& why)
    {
        return QStringLiteral("无法写入文件 %1（%2）。请检查写入权限和磁盘空间后重试。").arg(shownPath(path), why);
    }

    DatabaseConnection* connection_;
    QString target_;
    QString folderName_;
    bool columns_;
    QSet<qint64> withMedia_;
    QSet<QString> used_;
    QHash<qint64, QString> written_;
};

QStringList headerOf(const MediaExport& media)
{
    QStringList header = questionColumns();
    if (media.columns())
        for (const MediaColumn& c : mediaColumns())
            header << c.name;
    return header;
}

QString csvLine(const QStringList& fields)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            line += u',';
        appendCsvField(&line, fields[i]);
    }
    return line + QStringLiteral("\r\n");
}

// Questions handed one at a time to each, which returns false to stop; false
// with *error when the source itself fails.
using EachQuestion = std::function<bool(const Question&)>;
using QuestionSource = std::function<bool(const EachQuestion& each, QString* error)>;

// Holds the list by reference, so the list must outlive the source. It can be run again from the
// start, and returns false only when the callback stopped it, leaving error alone.
QuestionSource sourceOf(const QList<Question>& rows)
{
    return [&rows](const EachQuestion& each, QString*) {
        for (const Question& row : rows)
            if (!each(row))
                return false;
        return true;
    };
}

QString writeFailed(const QString& path, const QString& why)
{
    return QStringLiteral("无法写入文件 %1（%2）。请检查文件夹是否存在、文件是否被别的程序打开、是否有写入权限。")
        .arg(shownPath(path), why);
}

bool writeCsv(const QuestionSource& source, MediaExport& media, const QString& path, qint64* count, QString* error)
{
    if (!media.begin(error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = writeFailed(path, file.errorString());
        return false;
    }
    // UTF-8 with BOM, which spreadsheet programs recognise.
    QByteArray chunk = encodeText(csvLine(headerOf(media)), TextEncoding::Utf8, true);
    bool writeOk = true;
    QString mediaError;
    *count = 0;
    const bool read = source(
        [&](const Question& row) {
            QStringList texts = rowTexts(row);
            if (media.columns()) {
                QStringList cells;
                QList<PlacedPicture> none;
                if (!media.of(row, false, &cells, &none, &mediaError))
                    return false;
                texts << cells;
            }
            chunk += csvLine(texts).toUtf8();
            ++*count;
            if (chunk.size() >= (1 << 20)) {
                writeOk = file.write(chunk) == chunk.size();
                chunk.clear();
            }
            return writeOk;
        },
        error);
    if (!mediaError.isEmpty()) {
        *error = mediaError;
        return false;
    }
    if (writeOk && read)
        writeOk = file.write(chunk) == chunk.size();
    if (!read && writeOk)
        return false; // the source said why; QSaveFile drops the partial file
    if (!writeOk || !file.commit()) {
        *error = writeFailed(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

// The CSV layout of writeCsv built in memory, BOM included. The reserve is a guess of 256
// characters a line that saves reallocations and limits nothing.
QByteArray csvBytes(const QList<Question>& rows)
{
    QString text = csvLine(questionColumns());
    text.reserve(256 * (rows.size() + 1));
    for (const Question& row : rows)
        text += csvLine(rowTexts(row));
    return encodeText(text, TextEncoding::Utf8, true);
}

bool exportCsv(const QList<Question>& rows, const QString& path, QString* error)
{
    qint64 count = 0;
    MediaExport none(nullptr, path, false);
    return writeCsv(sourceOf(rows), none, path, &count, error);
}

namespace {

// Wide enough for the header and the longest line a column holds, within
// limits that keep a sheet of long stems readable: the stem may take 60
// characters, an option or answer 30, and long texts wrap.
bool columnWidths(const QuestionSource& source, bool mediaColumns, QList<double>* widths, QString* error)
{
    const QStringList& header = questionColumns();
    const QList<double> least = {6, 8, 10, 8, 20, 10, 10, 10, 10, 8, 10, 12, 12, 12};
    const QList<double> most = {10, 16, 10, 12, 60, 30, 30, 30, 30, 30, 10, 12, 12, 12};
    QList<double> widest(header.size(), 0);
    auto fit = [&](int column, const QString& text) {
        for (const QString& line : text.split(u'\n'))
            widest[column] = std::max(widest[column], displayWidth(line.trimmed()));
    };
    for (int c = 0; c < header.size(); ++c)
        fit(c, header[c]);
    const bool read = source(
        [&](const Question& row) {
            fit(0, row.number);
            fit(1, row.group);
            fit(3, row.type);
            fit(4, row.stem);
            for (int k = 0; k < 4; ++k)
                fit(5 + k, row.options[k]);
            fit(9, row.answer);
            return true;
        },
        error);
    widths->clear();
    for (int c = 0; c < header.size(); ++c)
        *widths << std::clamp(widest[c] + 2, least[c], most[c]);
    // The picture columns as wide as the pictures placed in them, the file columns as a name.
    if (mediaColumns)
        *widths << 16 << 16 << 20 << 20 << 20 << 20;
    return read;
}

// Two passes over the questions, the first for the column widths, so that
// a large bank streams from its table to the file without being held.
bool writeXlsx(const QuestionSource& source, MediaExport& media, const QString& path, qint64* count, QString* error)
{
    if (!QFileInfo(path).absoluteDir().exists()) {
        *error = QStringLiteral("无法写入文件 %1：文件夹 %2 不存在。").arg(shownPath(path), QFileInfo(path).absolutePath());
        return false;
    }
    if (!media.begin(error))
        return false;
    QList<double> widths;
    if (!columnWidths(source, media.columns(), &widths, error))
        return false;
    XlsxWriter writer;
    if (!writer.open(path, kQuestionTable, headerOf(media), widths, error))
        return false;
    const int firstMediaColumn = int(questionColumns().size());
    // A placed picture at most this many pixels tall, in a row tall enough for it.
    constexpr int kPictureHeight = 80;
    constexpr double kPictureRowPoints = kPictureHeight * 0.75 + 4;
    QStringList mediaCells;
    QList<PlacedPicture> placed;
    QList<XlsxCell> cells;
    QString writeError;
    *count = 0;
    const bool read = source(
        [&](const Question& row) {
            // Yes/no columns are the texts 是/否, as the template and the CSV
            // show them, not boolean cells a sheet shows as TRUE/FALSE or 1/0.
            const QStringList texts = rowTexts(row);
            cells.clear();
            for (const QString& text : texts)
                cells << XlsxCell::ofText(text);
            // A number that reads back the same stays a number, so the sheet
            // sorts and fills like the presenter's own; "007" stays text.
            double number = 0;
            if (isCanonicalInteger(row.number, &number))
                cells[0] = XlsxCell::ofNumber(number);
            ++*count;
            if (!media.columns())
                return writer.addRow(cells, &writeError);
            if (!media.of(row, true, &mediaCells, &placed, &writeError))
                return false;
            for (const QString& text : std::as_const(mediaCells))
                cells << XlsxCell::ofText(text);
            if (!writer.addRow(cells, &writeError, placed.isEmpty() ? 0 : kPictureRowPoints))
                return false;
            for (const PlacedPicture& p : std::as_const(placed))
                if (!writer.addPicture(firstMediaColumn + p.column, p.bytes, p.height, kPictureHeight, &writeError))
                    return false;
            return true;
        },
        error);
    if (!writeError.isEmpty()) {
        *error = writeError;
        return false;
    }
    return read && writer.finish(error);
}

bool writeByExtension(const QuestionSource& source, MediaExport& media, const QString& path, qint64* count, QString* error)
{
    const QString extension = extensionOf(path);
    if (extension == QStringLiteral("csv"))
        return writeCsv(source, media, path, count, error);
    if (extension == QStringLiteral("xlsx"))
        return writeXlsx(source, media, path, count, error);
    *error = unknownExtension(path);
    return false;
}

} // namespace

bool exportXlsx(const QList<Question>& rows, const QString& path, QString* error)
{
    qint64 count = 0;
    MediaExport none(nullptr, path, false);
    return writeXlsx(sourceOf(rows), none, path, &count, error);
}

bool exportBank(DatabaseConnection& connection, const QString& path, qint64* count, QString* error)
{
    const QuestionSource table = [&connection](const EachQuestion& each, QString* error) {
        // The rows come in rowid order; their rowids, taken first in the
        // same order, say whose media each row has.
        QList<qint64> ids;
        if (!questionRowids(connection, &ids, error))
            return false;
        qsizetype next = 0;
        return forEachQuestion(
            connection,
            [&](const Question& row) {
                Question withId = row;
                withId.id = next < ids.size() ? ids[next++] : 0;
                return each(withId);
            },
            error);
    };
    MediaExport media(&connection, path, false);
    return writeByExtension(table, media, path, count, error);
}

bool exportQuestionsFile(const QList<Question>& rows, const QString& path, QString* error)
{
    qint64 count = 0;
    MediaExport none(nullptr, path, false);
    return writeByExtension(sourceOf(rows), none, path, &count, error);
}

// Fields not set here keep Question's defaults. The answer "B" names the second option, 长江.
Question templateExampleRow()
{
    Question row;
    row.number = QStringLiteral("1");
    row.group = QStringLiteral("必答题");
    row.type = QStringLiteral("单选题");
    row.stem = QStringLiteral("（示例，请替换）我国最长的河流是哪一条？");
    row.options = {QStringLiteral("黄河"), QStringLiteral("长江"), QStringLiteral("珠江"), QStringLiteral("黑龙江")};
    row.answer = QStringLiteral("B");
    return row;
}

bool writeTemplate(const QString& path, QString* error)
{
    // With the media columns, empty, for the presenter to name files in.
    const QList<Question> rows = {templateExampleRow()};
    qint64 count = 0;
    MediaExport columns(nullptr, path, true);
    return writeByExtension(sourceOf(rows), columns, path, &count, error);
}

namespace {

// Points in tenths as the sheet holds them: a number, 8.8 or 110.
XlsxCell pointsCell(qint64 tenths)
{
    return XlsxCell::ofNumber(double(tenths) / 10);
}

} // namespace

bool exportResultsXlsx(const ContestResults& results, const QString& path, QString* error)
{
    if (!QFileInfo(path).absoluteDir().exists()) {
        *error = QStringLiteral("无法写入文件 %1：文件夹 %2 不存在。").arg(shownPath(path), QFileInfo(path).absolutePath());
        return false;
    }
    XlsxWriter writer;
    if (!writer.open(path, QStringLiteral("名次"), {QStringLiteral("名次"), QStringLiteral("队伍"), QStringLiteral("总分")},
                     {8, 16, 10}, error))
        return false;
    for (const RankedTeam& team : results.ranking)
        if (!writer.addRow({XlsxCell::ofNumber(team.rank), XlsxCell::ofText(team.name), pointsCell(team.tenths)}, error))
            return false;

    // A team a row, best first; a column for each round (or run of one group) and the total.
    QStringList header = {QStringLiteral("名次"), QStringLiteral("队伍")};
    QList<double> widths = {8, 16};
    for (int stage = 0; stage < results.stageCount(); ++stage) {
        header << results.stages[stage + 1];
        widths << std::max(10.0, displayWidth(results.stages[stage + 1]) + 2);
    }
    header << QStringLiteral("开始分") << QStringLiteral("总分");
    widths << 8 << 10;
    if (!writer.addSheet(results.plan ? QStringLiteral("各环节得分") : QStringLiteral("各组得分"), header, widths, error))
        return false;
    for (const RankedTeam& team : results.ranking) {
        QList<XlsxCell> cells = {XlsxCell::ofNumber(team.rank), XlsxCell::ofText(team.name)};
        for (int stage = 0; stage < results.stageCount(); ++stage)
            cells << pointsCell(results.pointsIn(stage, team.team));
        cells << pointsCell(results.totals.first().value(team.team)) << pointsCell(team.tenths);
        if (!writer.addRow(cells, error))
            return false;
    }

    const QStringList rulingHeader = {QStringLiteral("时间"),     QStringLiteral("动作"), QStringLiteral("队伍"),
                                      QStringLiteral("组别"),     QStringLiteral("题号"), QStringLiteral("题目"),
                                      QStringLiteral("分数变化"), QStringLiteral("总分"), QStringLiteral("说明"),
                                      QStringLiteral("已撤销")};
    if (!writer.addSheet(QStringLiteral("记分记录"), rulingHeader, {26, 8, 12, 12, 8, 30, 10, 10, 24, 8}, error))
        return false;
    for (const ContestRuling& ruling : results.rulings) {
        const bool changes = ruling.kind != JournalKind::Stake && ruling.kind != JournalKind::NewContest;
        QString note = ruling.note;
        if (ruling.kind == JournalKind::Stake)
            note = QStringLiteral("押 %1 分").arg(ruling.stake);
        else if (ruling.kind == JournalKind::JudgesMarks)
            note = QStringLiteral("评委打分 ") + ruling.note;
        const QList<XlsxCell> cells = {XlsxCell::ofText(ruling.time),
                                       XlsxCell::ofText(ruling.kind),
                                       XlsxCell::ofText(ruling.team),
                                       XlsxCell::ofText(ruling.group),
                                       XlsxCell::ofText(ruling.number),
                                       XlsxCell::ofText(ruling.question),
                                       changes ? pointsCell(ruling.change) : XlsxCell{},
                                       pointsCell(ruling.total),
                                       XlsxCell::ofText(note),
                                       XlsxCell::ofText(ruling.undone ? QStringLiteral("是") : QStringLiteral("否"))};
        if (!writer.addRow(cells, error))
            return false;
    }
    return writer.finish(error);
}
