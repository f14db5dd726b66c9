// Reading a long question paper: a 200-page .docx of 2,000 automatically
// numbered questions with 100 pictures of 40 KB and a key at the end, read
// and parsed into questions as the preview needs them. The aims: ready
// within 2 s, at most 300 MB at its peak. Each read runs in a child
// process, so the peak_MB counter is that read's own.
#include "formats/PaperParser.h"
#include "formats/ZipPackage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kQuestions = 2000;
constexpr int kPictures = 100;

QByteArray run(const QByteArray& text, bool underline = false)
{
    return "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/>"
         + QByteArray(underline ? "<w:u w:val=\"single\"/>" : "") + "</w:rPr><w:t xml:space=\"preserve\">" + text
         + "</w:t></w:r>";
}

QByteArray paragraph(const QByteArray& runs, bool numbered = false)
{
    return "<w:p><w:pPr>" + QByteArray(numbered ? "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>" : "")
         + "<w:spacing w:line=\"360\"/></w:pPr>" + runs + "</w:p>";
}

QByteArray paper()
{
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                          "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    QByteArray body = paragraph(run("一、单项选择题（每题 1 分）"));
    QByteArray key = paragraph(run("参考答案"));
    QByteArray rels;
    QList<std::pair<QString, QByteArray>> parts;
    for (int i = 1; i <= kQuestions; ++i) {
        QByteArray stem = run("下列关于安全生产的说法中，第 " + QByteArray::number(i)
                              + " 题要求选出正确的一项，请仔细阅读后作答（　）");
        if (i % (kQuestions / kPictures) == 0) {
            const QByteArray id = "rIdP" + QByteArray::number(i);
            stem += "<w:r><w:drawing><a:blip r:embed=\"" + id + "\"/></w:drawing></w:r>";
            rels += "<Relationship Id=\"" + id + "\" Target=\"media/image" + QByteArray::number(i) + ".png\"/>";
            QByteArray picture("\x89PNG\r\n\x1a\n", 8);
            picture.resize(40 * 1024);
            for (qsizetype k = 8; k < picture.size(); ++k)
                picture[k] = char(QRandomGenerator::global()->generate());
            parts.append({QStringLiteral("word/media/image%1.png").arg(i), picture});
        }
        body += paragraph(stem, true);
        body += paragraph(run("A．选项甲的内容") + "<w:r><w:tab/></w:r>" + run("B．选项乙的内容"));
        body += paragraph(run("C．选项丙的内容") + "<w:r><w:tab/></w:r>" + run("D．选项丁的内容"));
        if (i % 5 == 1)
            key += paragraph(run(QByteArray::number(i) + "-" + QByteArray::number(i + 4) + " ABCDA"));
    }
    parts.prepend(
        {"word/_rels/document.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels + "</Relationships>"});
    parts.prepend({"word/numbering.xml", "<w:numbering " + ns
                                             + "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                                               "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
                                               "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"});
    parts.prepend({"word/document.xml", "<w:document " + ns + "><w:body>" + body + key + "</w:body></w:document>"});
    return ZipPackage::build(parts);
}

struct Input {
    QTemporaryDir dir;
    QString path;
    Input()
    {
        path = dir.filePath("长试卷.docx");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(paper());
    }
};

// Reads the paper in a child; its peak memory in MB, or -1.
qint64 readInChild(const QString& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        PaperResult result;
        QString error;
        const bool ok = readPaperQuestions(path, {}, &result, &error) && result.questions.size() == kQuestions
                     && result.unanswered == 0;
        if (!ok)
            std::fprintf(stderr, "%s (%lld questions, %d without an answer)\n", error.toLocal8Bit().constData(),
                         qlonglong(result.questions.size()), result.unanswered);
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return qint64(usage.ru_maxrss) / 1024;
}

void BM_LongPaper(benchmark::State& state)
{
    static Input input;
    qint64 peak = 0;
    for (auto _ : state) {
        const qint64 used = readInChild(input.path);
        if (used < 0) {
            state.SkipWithError("the paper was not read");
            return;
        }
        peak = std::max(peak, used);
    }
    state.counters["peak_MB"] = double(peak);
    state.counters["file_MB"] = double(QFile(input.path).size()) / (1 << 20);
}
BENCHMARK(BM_LongPaper)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
