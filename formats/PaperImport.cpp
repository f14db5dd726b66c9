/*
 * Turns a parsed paper into what the bank stores and what a preview shows. previewPaper reads the
 * file and previewPaperResult picks the questions, their pictures and the warnings.
 * importPaperIntoBank starts from that same preview, so both follow the same choices, and only
 * then writes to the bank. Questions and their picture lists are matched by index throughout.
 */
#include "formats/PaperImport.h"

#include "core/bank/BankWriter.h"
#include "core/bank/Database.h"
#include "core/files/Files.h"
#include "formats/StageCopy.h"

#include <QFileInfo>

#include <algorithm>
#include <new>

namespace {

QString paragraphLabel(const QString& filePath, int paragraph)
{
    return QStringLiteral("文件 %1 第 %2 段").arg(shownPath(filePath)).arg(paragraph);
}

// One role's pictures in the order of the paper: the first usable one is
// kept, every other is told.
void choose(const QList<PaperPicture>& pictures, MediaRole role, const PaperQuestion& question, const QString& filePath,
            QList<PaperMedia>* kept, QList<std::pair<int, QString>>* warnings)
{
    // Points at the picture already kept for this role, and is null until there is one. The checks
    // for usability come first, so a rejected picture never takes the place: with a WMF in
    // paragraph 3 and valid PNGs in 4 and 5, the one in 4 is kept and 3 and 5 each get a warning.
    const PaperMedia* first = nullptr;
    for (const PaperPicture& p : pictures) {
        const QString where = paragraphLabel(filePath, p.paragraph);
        PaperMedia media;
        media.role = role;
        media.paragraph = p.paragraph;
        media.partName = p.partName;
        QString error;
        if (!checkMedia(p.bytes, where, p.partName, &media.info, &error)) {
            // Word keeps formulas and old clip art as WMF/EMF, which no stage shows.
            const QString suffix = QFileInfo(p.partName).suffix().toLower();
            if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf"))
                error += QStringLiteral("这是 Word 的矢量图（公式常是这种图），请把它截图或另存为 PNG 后插入试卷。");
            warnings->append({p.paragraph, error + QStringLiteral("题目照常导入，没有这张图片。")});
            continue;
        }
        // checkMedia() can accept media of another kind, which is turned away here because a
        // question in a paper takes pictures only.
        if (media.info.kind != MediaKind::Picture) {
            warnings->append({p.paragraph, QStringLiteral("%1的 %2 是%3，不是图片，没有导入；题目照常导入。")
                                               .arg(where, p.partName, mediaKindName(media.info.kind))});
            continue;
        }
        const QString roleName = role == MediaRole::Answer ? QStringLiteral("答案图片") : QStringLiteral("题干图片");
        if (first) {
            warnings->append(
                {p.paragraph, QStringLiteral("%1的图片 %2 没有导入：从第 %3 段起的这道题已经有%4（第 %5 段的 %6），"
                                             "每道题的%4只有一张。请把要用的图片放在最前面，或导入后在题库窗口里更换。")
                                  .arg(where, p.partName)
                                  .arg(question.paragraph)
                                  .arg(roleName)
                                  .arg(first->paragraph)
                                  .arg(first->partName)});
            continue;
        }
        // Only the last part of the package path is used as the name: word/media/image1.png
        // becomes image1.png.
        media.file = {p.bytes, QFileInfo(p.partName).fileName(), {}};
        kept->append(std::move(media));
        // Later pictures in this call all end in a warning, so nothing more is appended and the
        // pointer into the list stays valid.
        first = &kept->last();
    }
}

} // namespace

QList<PaperMedia> paperQuestionMedia(const PaperQuestion& question, const QString& filePath,
                                     QList<std::pair<int, QString>>* warnings)
{
    QList<PaperMedia> kept;
    kept.reserve(2);
    // Each role gets its own call and so its own place; a stem picture does not keep an answer
    // picture out.
    choose(question.pictures, MediaRole::Stem, question, filePath, &kept, warnings);
    choose(question.answerPictures, MediaRole::Answer, question, filePath, &kept, warnings);
    return kept;
}

QStringList paperWarnings(const PaperResult& result, bool answeredOnly, const QList<std::pair<int, QString>>& pictureLines)
{
    QList<std::pair<int, QString>> byParagraph;
    for (const PaperFlag& flag : result.flags)
        byParagraph.append({flag.paragraph, paperFlagText(flag)});
    byParagraph += pictureLines;
    // A stable sort keeps flags ahead of picture lines within one paragraph, since the flags were
    // added first. A flag and a picture line both at paragraph 7 stay in that order.
    std::stable_sort(byParagraph.begin(), byParagraph.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList lines;
    for (const auto& [paragraph, line] : std::as_const(byParagraph))
        lines << line;
    // Concerns the paper as a whole and has no paragraph to sort by, so it is added after sorting.
    if (result.unanswered > 0)
        lines << (answeredOnly
                      ? QStringLiteral("%1 道题找不到答案，没有导入。").arg(result.unanswered)
                      : QStringLiteral("%1 道题找不到答案，导入后答案为空，请在题库窗口里补上。").arg(result.unanswered));
    return lines;
}

PaperPreview previewPaperResult(const QString& path, PaperResult result, const PaperImportOptions& options)
{
    PaperPreview preview;
    QList<std::pair<int, QString>> pictureLines;
    // A question left out here is skipped before its pictures are looked at, so it adds neither
    // media nor picture warnings. The two appends must stay paired, because the import finds a
    // question's pictures by its index. The media is gathered before q is moved away.
    for (PaperQuestion& q : result.questions) {
        if (options.answeredOnly && q.question.answer.trimmed().isEmpty())
            continue;
        preview.media << paperQuestionMedia(q, path, &pictureLines);
        preview.questions << std::move(q);
    }
    preview.warnings = paperWarnings(result, options.answeredOnly, pictureLines);
    // Set even if answeredOnly left no question over; importPaperIntoBank tests for that case
    // itself.
    preview.ok = true;
    return preview;
}

PaperPreview previewPaper(const QString& path, const PaperImportOptions& options)
{
    PaperPreview preview;
    try {
        PaperResult result;
        if (!readPaperQuestions(path, options.paper, &result, &preview.error))
            return preview;
        return previewPaperResult(path, std::move(result), options);
    } catch (const std::bad_alloc&) {
        // The half-built preview is dropped, so the caller gets ok as false and nothing but the
        // message.
        preview = PaperPreview();
        preview.error = QStringLiteral("读取 %1 时内存不够。请把试卷分成几个文件导入。").arg(shownPath(path));
        return preview;
    }
}

ImportReport importPaperIntoBank(const ImportRequest& request, const PaperImportOptions& options)
{
    ImportReport report;
    const QString& paperPath = request.sourcePath;
    PaperPreview paper = previewPaper(paperPath, options);
    if (!paper.ok) {
        report.error = paper.error;
        return report;
    }
    // Nothing has been written at this point, so returning leaves the bank untouched.
    if (paper.questions.isEmpty()) {
        report.error = QStringLiteral("文件 %1 里的题目都找不到答案，没有导入。要导入没有答案的题，请去掉“只导入有答案的题”。")
                           .arg(shownPath(paperPath));
        return report;
    }
    // These pointers reach into paper.media, so its lists must not grow or be replaced before
    // addStageCopies() returns. It runs ahead of writeIntoBank() and takes the pictures of the
    // whole paper in one call.
    QList<MediaFile*> files;
    for (QList<PaperMedia>& media : paper.media)
        for (PaperMedia& m : media)
            files.append(&m.file);
    addStageCopies(files);
    writeIntoBank(
        request,
        [&paper](DatabaseConnection& connection, BankWriter& writer, QString* error) {
            // lastAdded() refers to the question just added, so its pictures have to be stored
            // before the next add().
            for (qsizetype k = 0; k < paper.questions.size(); ++k) {
                if (!writer.add(paper.questions[k].question, error))
                    return false;
                // Beside its question, in the same transaction: a picture the bank refuses undoes the whole paper.
                for (const PaperMedia& m : paper.media[k])
                    if (!putQuestionMedia(connection, writer.lastAdded(), m.role, m.file, nullptr, error))
                        return false;
            }
            return true;
        },
        QStringLiteral("读取 %1 时内存不够，题库保持导入前的样子。请把试卷分成几个文件导入。").arg(shownPath(paperPath)),
        &report);
    // The count and the paper's warnings are added only after a successful write; a failed import
    // does not list them.
    if (!report.ok)
        return report;
    report.imported = int(paper.questions.size());
    for (const QString& line : paper.warnings)
        report.warnings.append({line});
    return report;
}
