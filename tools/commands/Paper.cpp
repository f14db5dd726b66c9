/*
 * Turns the import command's paper options into a PaperImportOptions and lists what a paper would
 * yield without storing it. previewPaper builds its options through paperImportOptions, reads the
 * paper with the reading part of them, then passes the result and the whole set to
 * previewPaperResult. The summary therefore counts what was read, while the questions, pictures
 * and warnings below it come from the preview.
 */
#include "tools/commands/Paper.h"

#include "tools/Command.h"

#include <QMap>

bool isPaperPath(const QString& path)
{
    return detectPaperFormat(path) != PaperFormat::None;
}

PaperImportOptions paperImportOptions(const Arguments& a)
{
    PaperImportOptions options;
    // Without --group this is empty; the help text promises the file name as the group in that
    // case.
    options.paper.group = a.values.value(QStringLiteral("--group"));
    options.paper.groupPerSection = a.has(QStringLiteral("--group-per-section"));
    // The flag is negative and the option positive, hence the inversion: explanations are kept
    // unless --no-explanations is given.
    options.paper.keepExplanations = !a.has(QStringLiteral("--no-explanations"));
    options.answeredOnly = a.has(QStringLiteral("--answered-only"));
    return options;
}

QString paperOptionHelp()
{
    return QStringLiteral("试卷（Word .docx、WPS、OpenDocument .odt、纯文本 .txt）按题号、选项和答案的写法读出题目：\n"
                          "  --dry-run            只列出读出的题目、各题要存的图片和没能放进题目的段落，不写题库\n"
                          "  --group 名称         所有题目放进这个组别，默认用文件名\n"
                          "  --group-per-section  每个大题（如“一、单项选择题”）一个组别，组别名是大题的标题\n"
                          "  --no-explanations    不导入“解析”；默认放在答案下面一行\n"
                          "  --answered-only      找不到答案的题不导入\n"
                          "旧版 Word 文档（.doc）在装了 LibreOffice 时自动转换（最多一分钟），否则请先另存为 .docx。\n");
}

int previewPaper(const Command& command, const Arguments& a, const ToolOutput& io)
{
    const PaperImportOptions options = paperImportOptions(a);
    PaperResult result;
    QString error;
    if (!readPaperQuestions(a.positional.front(), options.paper, &result, &error))
        return command.fail(io, error);
    // A QMap keeps its keys sorted, so the types come out in the same order on each run. A type
    // met for the first time starts from 0.
    QMap<QString, int> perType;
    for (const PaperQuestion& q : result.questions)
        ++perType[q.question.type];
    QStringList counts;
    for (auto it = perType.cbegin(); it != perType.cend(); ++it)
        counts << QStringLiteral("%1 %2 道").arg(it.key()).arg(it.value());
    io.out(QStringLiteral("试卷 %1：读出 %2 道题（%3），%4 处没有放进题目。没有写入题库（--dry-run）。")
               .arg(nearPath(a.positional.front()))
               .arg(result.questions.size())
               .arg(counts.join(QStringLiteral("，")))
               .arg(result.flags.size()));
    static const QString letters = QStringLiteral("ABCD");
    const PaperPreview preview = previewPaperResult(a.positional.front(), result, options);
    // preview.media runs parallel to preview.questions: entry i holds the pictures of question i,
    // so both must be walked with the same index.
    for (qsizetype i = 0; i < preview.questions.size(); ++i) {
        const PaperQuestion& pq = preview.questions[i];
        const Question& q = pq.question;
        io.out(QString());
        io.out(QStringLiteral("【%1 第 %2 题】%3（第 %4 段）").arg(q.group, q.number, q.type).arg(pq.paragraph));
        // replace changes the string in place, so it works on a copy of the stem. The six spaces
        // put later lines under the text that follows the label.
        io.out(QStringLiteral("题干：") + QString(q.stem).replace(QStringLiteral("\r\n"), QStringLiteral("\n      ")));
        // Empty options are skipped without moving the letters: with B empty, the list shows A, C
        // and D.
        for (int k = 0; k < 4; ++k)
            if (!q.options[size_t(k)].isEmpty())
                io.out(QStringLiteral("  %1. %2").arg(letters[k]).arg(q.options[size_t(k)]));
        io.out(QStringLiteral("答案：") + QString(q.answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n      ")));
        for (const PaperMedia& m : preview.media[i])
            io.out(QStringLiteral("%1图片：%2（第 %3 段，%4，%5 × %6 像素，%7 字节）")
                       .arg(mediaRoleName(m.role), m.partName)
                       .arg(m.paragraph)
                       .arg(mediaFormatName(m.info.format))
                       .arg(m.info.width)
                       .arg(m.info.height)
                       .arg(m.file.bytes.size()));
    }
    if (!preview.warnings.isEmpty()) {
        io.out(QString());
        io.out(QStringLiteral("需要看一下的段落："));
        for (const QString& w : preview.warnings)
            io.out(w);
    }
    return ExitStatus::Done;
}
