// Question papers: the corpus made with a word processor (tests/data/papers,
// see make-papers.sh there) read as questions, the layouts the parser
// recognises in small texts, Word's automatic numbering, and the bank tool's
// import of a paper.
#include "ToolTestSupport.h"

#include "core/bank/Database.h"
#include "core/media/MediaStore.h"
#include "formats/PaperImport.h"
#include "formats/PaperNumbering.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// The reason expected for a paragraph that belongs to no question. In the corpus it goes with the
// title lines above the first question. The layouts test spells the same text out for an answer
// that comes before any question.
const QString kTitle = QStringLiteral("不是题目，也不在哪道题里，没有导入");

// Builds an expected line with the same paperFlagText() that flagLines() uses for the found ones.
// Comparing the two lists therefore checks paragraph number, reason and excerpt, but not how
// paperFlagText() words a line around them.
QString flagLine(int paragraph, const QString& reason, const QString& excerpt)
{
    return paperFlagText({paragraph, reason, excerpt});
}

// Keeps the order of result.flags, so a comparison also fails when the right flags come in another
// order.
QStringList flagLines(const PaperResult& result)
{
    QStringList lines;
    for (const PaperFlag& f : result.flags)
        lines << paperFlagText(f);
    return lines;
}

// Keeps only the filled options, so a judgement or fill-in question gives an empty list. The slots
// close up: options in A and C alone would read here like A and B, so a test that cares about the
// slot has to index q.options itself, as tool() does.
QStringList optionsOf(const Question& q)
{
    QStringList options;
    for (const QString& o : q.options)
        if (!o.isEmpty())
            options << o;
    return options;
}

// Reads the text as if it came from a file named 测验.txt. The path is only a name here, since the
// bytes are passed in, but it matters: options() expects the group 测验 from it. A text that cannot
// be read is only warned about, and the caller's comparisons then work on whatever the document
// holds.
PaperResult parseText(const QString& text, const PaperOptions& options = {})
{
    PaperDocument document;
    QString error;
    if (!parsePaperText(text.toUtf8(), QStringLiteral("/试卷/测验.txt"), &document, &error))
        qWarning() << error;
    return parsePaper(document, options);
}

// Every XML part is parsed on its own, so each one that uses the w: or r: prefix has to declare it
// again. docxWith() puts this into the document and numbering parts, and the numbering style row
// puts it into its styles part.
const QByteArray kWordNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A .docx of the given body (inside w:body) and numbering (inside w:numbering).
QByteArray docxWith(const QByteArray& body, const QByteArray& numbering = {}, const QByteArray& rels = {},
                    const QList<std::pair<QString, QByteArray>>& extra = {})
{
    // The list of content types is empty and there is no package-level _rels/.rels, so a reader of
    // these files has only the part names to go by.
    QList<std::pair<QString, QByteArray>> parts{
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"word/document.xml", "<w:document " + kWordNs + "><w:body>" + body + "</w:body></w:document>"},
    };
    // Numbering and relationships become parts only when given, so a call with a body alone also
    // makes the plain document that has neither.
    if (!numbering.isEmpty())
        parts.append({"word/numbering.xml", "<w:numbering " + kWordNs + ">" + numbering + "</w:numbering>"});
    if (!rels.isEmpty())
        parts.append({"word/_rels/document.xml.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels
                          + "</Relationships>"});
    // Extra parts come with their full name inside the package, such as word/styles.xml or
    // word/media/a.png.
    parts += extra;
    return zipParts(parts);
}

// A paragraph in list numId at level ilvl, counted from 0: numbered("甲", 2, 1) is on the second
// level of list 2. The number itself is not in the text, so whatever number a test finds has been
// worked out from the numbering part. The text goes into the XML unescaped and must not contain <
// or &.
QByteArray numbered(const QByteArray& text, int numId, int ilvl = 0)
{
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + QByteArray::number(ilvl) + "\"/><w:numId w:val=\""
         + QByteArray::number(numId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A paragraph outside any list. xml:space="preserve" keeps spaces at the ends of the text, which
// matter where they are part of a question's layout.
QByteArray plain(const QByteArray& text)
{
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// One level of a list definition. The level is counted from 0 but the placeholders in the text
// from 1, so level(1, "upperLetter", "%2.") shows its own count: A., B. and so on. "%1" there
// would show the count of the level above.
QByteArray level(int ilvl, const QByteArray& format, const QByteArray& text, int start = 1)
{
    return "<w:lvl w:ilvl=\"" + QByteArray::number(ilvl) + "\"><w:start w:val=\"" + QByteArray::number(start)
         + "\"/><w:numFmt w:val=\"" + format + "\"/><w:lvlText w:val=\"" + text + "\"/></w:lvl>";
}

// Gives the paragraph texts with their list numbers already put in front. A document that cannot
// be read gives an empty list and leaves the reason in *error, so callers have to look at the
// error as well.
QStringList paragraphTexts(const QByteArray& docx, QString* error)
{
    PaperDocument document;
    QStringList texts;
    if (!parseDocx(docx, QStringLiteral("/试卷/编号.docx"), &document, error))
        return texts;
    for (const PaperParagraph& p : document.paragraphs)
        texts << p.text;
    return texts;
}

// A PNG signature and header claiming w × h pixels: what the bank checks.
QByteArray pngHeader(quint32 w, quint32 h)
{
    // The length is given because the literal contains zero bytes, at the first of which a plain
    // conversion would stop. The 16 bytes are the signature (8), the length of the header chunk
    // (4) and its name (4).
    QByteArray b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores its sizes with the highest byte first: a width of 10000, which is 0x2710, becomes
    // the bytes 00 00 27 10.
    for (quint32 v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += char((v >> shift) & 0xff);
    // The five remaining header fields and four zero bytes in the place of the checksum. No image
    // data follows, so these bytes only suit code that takes format and size from the header and
    // does not decode the picture.
    b += QByteArray("\x08\x02\0\0\0\0\0\0\0", 9);
    return b;
}

// The media of the bank's questions, in their order, as "题干 位置 文件名 格式 宽×高";
// *bytes gets each one's content.
QStringList storedMedia(const QString& bankPath, QList<QByteArray>* bytes = nullptr)
{
    // A failure is returned as the single line of the list. A test that compares the list with the
    // expected media then fails and shows the message, without a separate error argument.
    QStringList lines;
    // Declared before the statement, so that it is destroyed after it: SQLite does not close a
    // connection properly while a statement on it is still open.
    DatabaseConnection connection;
    QString error;
    if (!connection.open(bankPath, bankPassword(), &error))
        return {QStringLiteral("打不开：") + error};
    // The explicit order makes the lines follow the rows of the bank. Without it SQLite would be
    // free to return them in another order, and the comparisons could fail by chance.
    StatementHandle select = connection.prepare("SELECT rowid, \"题干\" FROM \"题库\" ORDER BY rowid", &error);
    if (!select)
        return {error};
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        // The media are looked up by the question's rowid, which is why the query selects it
        // beside the stem.
        const qint64 id = sqlite3_column_int64(select.get(), 0);
        // The text SQLite returns is only valid until the statement moves on, so it is copied into
        // a QString at once.
        const QString stem = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1)));
        QList<MediaItem> items;
        if (!questionMedia(connection, id, &items, &error))
            return {error};
        for (const MediaItem& item : std::as_const(items)) {
            // The arg() with four strings fills %1 to %4 in one pass. Each single arg() after it
            // takes the lowest marker left, so the width lands in %5 and the height in %6.
            lines << QStringLiteral("%1 %2 %3 %4 %5×%6")
                         .arg(stem, mediaRoleName(item.role), item.name, mediaFormatName(item.format))
                         .arg(item.width)
                         .arg(item.height);
            // A content is appended only when it could be read. If one fails, *bytes has fewer
            // entries than the returned lines, and the two can no longer be matched by position.
            QByteArray content;
            if (bytes && readMediaBytes(connection, item.content, &content, &error))
                *bytes << content;
        }
    }
    return lines;
}

} // namespace

// Qt Test calls the slots in this order and runs a test once for each row that its _data slot
// adds. Some tests go through files on disk, others hand text or zipped parts straight to the
// reader or the parser, and corpusPictures() and tool() run the whole bank tool. No test builds on
// another: those that write files each make their own temporary directory.
class TestPapers : public QObject {
    Q_OBJECT

private slots:
    void corpus_data();
    void corpus();
    void layouts_data();
    void layouts();
    void keys_data();
    void keys();
    void options();
    void numberTexts_data();
    void numberTexts();
    void wordNumbering_data();
    void wordNumbering();
    void odtStyleNumbering_data();
    void odtStyleNumbering();
    void pictures();
    void storedPictures_data();
    void storedPictures();
    void corpusPictures_data();
    void corpusPictures();
    void tablePlaces_data();
    void tablePlaces();
    void formats_data();
    void formats();
    void refusedFiles_data();
    void refusedFiles();
    void oldDocuments_data();
    void oldDocuments();
    void tool();
};

// Several rows read the same paper and look at different questions in it. count and flags describe
// the whole paper, so rows of one file repeat the same values there, while index, type, stem,
// options, answer and pictures describe one question.
void TestPapers::corpus_data()
{
    QTest::addColumn<QString>("file");
    // The number of questions kept, which can differ from the number in the paper. Paper 13 loses
    // its question 2 because of five options, so index 1 there is the question numbered 3.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QStringList>("flags");

    const QStringList none;
    // The title begins with the number 2024 and still must not start a question; it is flagged
    // instead. The explanation follows the answer after a CR LF, because the default options keep
    // explanations.
    QTest::newRow("answers after each question, an explanation")
        << "01-答案在题后.docx" << 4 << 0 << "单选题"
        << "安全生产工作坚持的方针是" << QStringList{"安全第一、预防为主、综合治理", "效益第一", "进度优先", "先生产后安全"}
        << "A\r\n解析：这是《安全生产法》规定的方针。" << 0 << QStringList{flagLine(1, kTitle, "2024 年安全生产知识竞赛试题")};
    // The letters move from the bracket into the answer, and the stem keeps an empty bracket in
    // their place.
    QTest::newRow("letters in the stem's bracket, options on one line")
        << "02-括号里的答案.docx" << 6 << 1 << "多选题"
        << "下列属于可再生能源的有（　　）" << QStringList{"太阳能", "风能", "煤炭", "水能"} << "ABD" << 0 << none;
    QTest::newRow("judgements in the bracket") << "02-括号里的答案.docx" << 6 << 4 << "判断题"
                                               << "水在 0 ℃ 时一定结冰。（　　）" << none << "错误" << 0 << none;
    // Shared by the .docx and the .odt of paper 03: both formats have to lead to the same
    // questions and the same flags.
    const QStringList title3{flagLine(1, kTitle, "消防安全知识测试")};
    QTest::newRow("automatic numbering and a key, .docx")
        << "03-自动编号.docx" << 5 << 1 << "单选题"
        << "电器着火时首先应" << QStringList{"用水扑灭", "切断电源", "打开窗户", "继续使用"} << "B" << 0 << title3;
    QTest::newRow("automatic numbering and a key, .odt") << "03-自动编号.odt" << 5 << 3 << "判断题"
                                                         << "楼房着火时可以乘坐电梯逃生。" << none << "错误" << 0 << title3;
    QTest::newRow("a key in a table") << "04-答案表格.docx" << 4 << 1 << "单选题"
                                      << "骑自行车时可以" << QStringList{"双手离把", "带人", "在非机动车道靠右行驶", "追逐打闹"}
                                      << "C" << 0 << QStringList{flagLine(1, kTitle, "交通安全知识问卷")};
    const QStringList signs{"禁止通行", "注意行人", "前方施工", "允许掉头"};
    QTest::newRow("a picture in a question, .docx") << "05-题中有图.docx" << 2 << 0 << "单选题"
                                                    << "下图所示的交通标志表示什么？" << signs << "A" << 1 << none;
    QTest::newRow("a picture in a question, .odt") << "05-题中有图.odt" << 2 << 0 << "单选题"
                                                   << "下图所示的交通标志表示什么？" << signs << "A" << 1 << none;
    // A question without an answer is flagged but kept. It still counts among the five questions
    // of this paper.
    const QStringList blankFlag{flagLine(6, "找不到答案", "5. 太阳从________升起。")};
    QTest::newRow("underlined blanks, .docx")
        << "06-填空下划线.docx" << 5 << 1 << "填空题"
        << "我国的国旗是 ______，国歌是 ______。" << none << "五星红旗；《义勇军进行曲》" << 0 << blankFlag;
    QTest::newRow("underlined blanks, .odt") << "06-填空下划线.odt" << 5 << 0 << "填空题"
                                             << "中华人民共和国成立于 ______ 年。" << none << "1949" << 0 << blankFlag;
    QTest::newRow("a bracketed blank") << "06-填空下划线.docx" << 5 << 2 << "填空题"
                                       << "长江全长约（　　　　）千米。" << none << "6300" << 0 << blankFlag;
    QTest::newRow("options split by tabs and a line break, 【答案】【解析】 on one line")
        << "07-制表符选项.docx" << 3 << 1 << "单选题"
        << "“床前明月光”的作者是" << QStringList{"杜甫", "李白", "白居易", "王维"} << "B\r\n解析：出自李白《静夜思》。" << 0
        << none;
    QTest::newRow("a question inside a table cell")
        << "07-制表符选项.docx" << 3 << 2 << "单选题"
        << "一年中白天最长的是" << QStringList{"春分", "夏至", "秋分", "冬至"} << "B" << 0 << none;
    QTest::newRow("T and F in a 判断 section") << "08-判断题写法.odt" << 4 << 1 << "判断题"
                                               << "发生地震时应躲在坚固的桌子下面。（　　）" << none << "正确" << 0 << none;
    QTest::newRow("答案：错 after the question") << "08-判断题写法.odt" << 4 << 3 << "判断题"
                                                 << "可以在加油站打手机。" << none << "错误" << 0 << none;
    // The points (1), (2) and (3) look like numbering but stay inside the answer, joined by CR LF.
    // If they started questions, the count of 2 would be wrong.
    QTest::newRow("an answer of numbered points")
        << "09-简答题.odt" << 2 << 0 << "简答题"
        << "简述发生火灾时的逃生要点。" << none
        << "(1) 用湿毛巾捂住口鼻；\r\n(2) 弯腰低姿沿安全出口方向撤离；\r\n(3) 不乘坐电梯。" << 0 << none;
    QTest::newRow("第3题, (A), A), A:") << "10-各种题号.docx" << 4 << 3 << "单选题"
                                        << "一分钟有多少秒？" << QStringList{"60", "100", "24", "12"} << "A" << 0 << none;
    QTest::newRow("GB18030 text with a key of pairs")
        << "11-国标编码.txt" << 3 << 1 << "单选题"
        << "我国人口最多的城市是" << QStringList{"北京", "上海", "重庆", "广州"} << "C" << 0 << none;
    // Question numbers occur more than once in this paper, so a key entry can only be placed by
    // section and number together.
    QTest::newRow("a key by sections whose numbers restart")
        << "12-分节答案.odt" << 5 << 2 << "多选题"
        << "下列是质数的有" << QStringList{"2", "3", "4", "5"} << "ABD" << 0 << none;
    // The flags come in the order of the paragraphs. Question 2 is left out for its five options.
    // Question 3 is kept with its answer D although it has only two options, so D is reported, not
    // dropped. The entry 9.C in the key matches no question and only leaves a flag.
    QTest::newRow("what cannot be placed")
        << "13-有问题的段落.docx" << 3 << 1 << "单选题"
        << "答案不在选项里的题" << QStringList{"对的", "错的"} << "D" << 0
        << QStringList{flagLine(1, kTitle, "期末测验（请把答案写在答题卡上）"),
                       flagLine(3, "找不到答案", "1. 没有给出答案的题"),
                       flagLine(5, "有 5 个选项，题库每道题最多存 4 个选项，这道题没有导入", "2. 有五个选项的题"),
                       flagLine(8, "答案 D 不在这道题的 2 个选项里", "3. 答案不在选项里的题"),
                       flagLine(14, "接在选择题的答案后面，不知道属于哪道题，没有导入", "这一段不知道属于哪里。"),
                       flagLine(16, "答案里的第 9 题在试卷里找不到", "9.C")};
    QTest::newRow("a table with the template's columns") << "15-表格里的题.docx" << 3 << 1 << "判断题"
                                                         << "长城是世界文化遗产。" << none << "正确" << 0 << none;
    // The two rows on this file check different things: here that headings numbered by their
    // outline style are found as questions, in the next row that the key's sections fit those
    // numbers.
    QTest::newRow("numbers from the headings' outline style, .odt")
        << "16-样式编号.odt" << 3 << 2 << "判断题"
        << "楼房着火时可以乘坐电梯逃生。（　　）" << none << "错误" << 0
        << QStringList{flagLine(1, kTitle, "安全知识测验（题号在标题样式的大纲编号里）")};
    QTest::newRow("a key by sections over outline numbers, .odt")
        << "16-样式编号.odt" << 3 << 1 << "单选题"
        << "电器着火时首先应" << QStringList{"用水扑灭", "切断电源", "打开窗户", "继续使用"} << "B" << 0
        << QStringList{flagLine(1, kTitle, "安全知识测验（题号在标题样式的大纲编号里）")};
    // The words 判断： at the start of the question stay part of its stem; only the number in front
    // is taken off.
    QTest::newRow("full-width text with CR LF")
        << "14-全角纯文本.txt" << 3 << 2 << "判断题"
        << "判断：月亮自己会发光。（　　）" << none << "错误" << 0 << QStringList{flagLine(1, kTitle, "知识竞赛题（纯文本）")};
}

void TestPapers::corpus()
{
    QFETCH(QString, file);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(QString, type);
    QFETCH(QString, stem);
    QFETCH(QStringList, options);
    QFETCH(QString, answer);
    QFETCH(int, pictures);
    QFETCH(QStringList, flags);

    PaperResult result;
    QString error;
    // Goes the whole way from the file: reading the document and parsing the questions, with
    // default options.
    QVERIFY2(readPaperQuestions(fixturePath("papers/" + file), {}, &result, &error), qPrintable(error));
    // A failing QCOMPARE returns from the test, so at(index) below is reached only with the
    // expected count, and every row's index is below its count.
    QCOMPARE(result.questions.size(), count);
    const PaperQuestion& pq = result.questions.at(index);
    const Question& q = pq.question;
    QCOMPARE(q.type, type);
    QCOMPARE(q.stem, stem);
    QCOMPARE(optionsOf(q), options);
    QCOMPARE(q.answer, answer);
    // Only 简答题 is marked as subjective. A fill-in question is not, although its answer is free
    // text too.
    QCOMPARE(q.subjective, type == QStringLiteral("简答题"));
    // With no group in the options the file's name without its suffix is used, such as 01-答案在题后.
    QCOMPARE(q.group, QFileInfo(file).completeBaseName());
    // The number is the question's place in its group, not the one printed in the paper. The
    // question printed as 3 in paper 13 gets the number 2, since the one before it was left out.
    QCOMPARE(q.number, QString::number(index + 1));
    QCOMPARE(pq.pictures.size(), pictures);
    for (const PaperPicture& p : pq.pictures)
        QVERIFY2(p.bytes.startsWith("\x89PNG"), qPrintable(p.partName));
    // The whole list is compared, so a flag too many fails the test just like a missing one.
    QCOMPARE(flagLines(result), flags);
}

// Each row checks the first question in full, the number of questions, and the reasons of all
// flags in their order. Where the first question of the text is dropped, the row describes the
// next one.
void TestPapers::layouts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("reasons");

    const QStringList abcd{"甲", "乙", "丙", "丁"};
    const QStringList none;
    // Full-width and ASCII marks are read alike, the options are collected over two lines, and the
    // answer's b is stored as B.
    QTest::newRow("options over two lines, lower-case answer") << "1. 问\nA．甲　B．乙\nC．丙　D．丁\n答案：b" << 1 << "单选题"
                                                               << "问" << abcd << "B" << none;
    QTest::newRow("the answer on the question's line") << "1、问（  ）答案：对" << 1 << "判断题"
                                                       << "问（  ）" << none << "正确" << none;
    QTest::newRow("the answer on the last option's line") << "1. 问\nA. 甲 B. 乙 C. 丙 D. 丁 答案：C" << 1 << "单选题"
                                                          << "问" << abcd << "C" << none;
    // The dot in 1.5 is followed by a digit, so the line is no question 1. It is added to the stem
    // after a CR LF.
    QTest::newRow("a decimal number is no question start")
        << "1. 问\n1.5 米以上\nA. 甲 B. 乙 C. 丙 D. 丁\n答案：A" << 1 << "单选题"
        << "问\r\n1.5 米以上" << abcd << "A" << none;
    // The word 答案 alone opens an answer that takes the lines below it until the next question
    // number. With 第一点 and 第二点 that gives two lines joined by CR LF.
    QTest::newRow("答案 on a line of its own, the answer below")
        << "五、简答题\n1. 问\n答案\n第一点\n第二点\n2. 问二\n答：好" << 2 << "简答题"
        << "问" << none << "第一点\r\n第二点" << none;
    QTest::newRow("the answer's letter with its option's text")
        << "1. 问\nA. 甲 B. 乙 C. 丙 D. 丁\n正确答案：C．丙" << 1 << "单选题"
        << "问" << abcd << "C" << none;
    // The full-width comma between the letters goes: A，C is stored as AC.
    QTest::newRow("a multiple choice answer written with commas")
        << "二、多选题\n1. 问\nA. 甲 B. 乙 C. 丙 D. 丁\n答案：A，C" << 1 << "多选题"
        << "问" << abcd << "AC" << none;
    // No heading names a type here. Two letters in the bracket are enough to make the question
    // 多选题, and the bracket is emptied in the stem.
    QTest::newRow("several letters make a multiple choice") << "1. 问（BD）\nA. 甲 B. 乙 C. 丙 D. 丁" << 1 << "多选题"
                                                            << "问（　　）" << abcd << "BD" << none;
    // T only means true where the section says the questions are judgements. Here nothing else
    // tells the type or the answer, so the question becomes a 简答题 with an empty answer and is
    // flagged.
    QTest::newRow("T outside a 判断 section stays in the stem") << "1. 问（T）" << 1 << "简答题"
                                                                << "问（T）" << none << "" << QStringList{"找不到答案"};
    // In a 填空 section a bracketed text can be the answer. Outside one it has to stay in the stem,
    // and the type comes from the answer 对 below.
    QTest::newRow("bracketed text outside a 填空 section stays") << "1. 他出生于（1949）年。\n答：对" << 1 << "判断题"
                                                                 << "他出生于（1949）年。" << none << "正确" << none;
    // The range 1-3 needs three letters and AB has two. None is handed out, because it is open
    // which question has no letter. Both questions are then flagged as unanswered, and the key
    // line itself gets the third flag.
    QTest::newRow("a key whose letters do not fit the range")
        << "1. 问\nA. 甲 B. 乙\n2. 问\nA. 甲 B. 乙\n参考答案\n1-3 AB" << 2 << "单选题"
        << "问" << QStringList{"甲", "乙"} << ""
        << QStringList{"找不到答案", "找不到答案", "答案“1-3 AB”有 2 个，第 1 至 3 题是 3 道题"};
    // The range after 答案： is what makes this line a key and not the answer to question 2. Question
    // 1 gets B and question 2 gets A, so B is expected here for the first.
    QTest::newRow("答案：1-2 BA starts the key") << "1. 问\nA. 甲 B. 乙\n2. 问\nA. 甲 B. 乙\n答案：1-2 BA" << 2 << "单选题"
                                                 << "问" << QStringList{"甲", "乙"} << "B" << none;
    QTest::newRow("a key of fill-in answers")
        << "三、填空题\n1. 首都是____。\n2. 国花是____。\n参考答案\n1. 北京 2. 牡丹" << 2 << "填空题"
        << "首都是____。" << none << "北京" << none;
    QTest::newRow("a line after the options is flagged")
        << "1. 问\nA. 甲 B. 乙\n这是什么\n答案：A" << 1 << "单选题"
        << "问" << QStringList{"甲", "乙"} << "A" << QStringList{"接在选项后面，但不是选项，也不是答案，没有导入"};
    // The question with five options is dropped together with its answer E, which gets no flag of
    // its own. The first question left is 问二.
    QTest::newRow("five options") << "1. 问\nA. 1 B. 2 C. 3 D. 4 E. 5\n答案：E\n2. 问二\n答：好" << 1 << "简答题"
                                  << "问二" << none << "好"
                                  << QStringList{"有 5 个选项，题库每道题最多存 4 个选项，这道题没有导入"};
    // With no question open yet, an answer line is treated like any other stray paragraph and gets
    // the same reason as a title.
    QTest::newRow("an answer without a question") << "答案：A\n1. 问\n答：是" << 1 << "简答题"
                                                  << "问" << none << "是" << QStringList{"不是题目，也不在哪道题里，没有导入"};
}

void TestPapers::layouts()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, type);
    QFETCH(QString, stem);
    QFETCH(QStringList, options);
    QFETCH(QString, answer);
    QFETCH(QStringList, reasons);

    const PaperResult result = parseText(text);
    QCOMPARE(result.questions.size(), count);
    // first() needs a question to be there. Every row expects at least one, and the comparison of
    // the count above has already returned otherwise.
    const Question& q = result.questions.first().question;
    QCOMPARE(q.type, type);
    QCOMPARE(q.stem, stem);
    QCOMPARE(optionsOf(q), options);
    QCOMPARE(q.answer, answer);
    // Only the reasons are collected. The paragraph numbers and excerpts of flags are checked with
    // the corpus.
    QStringList found;
    for (const PaperFlag& f : result.flags)
        found << f.reason;
    QCOMPARE(found, reasons);
}

// Keys that list answers away from their questions. The rows differ in where the key stands and in
// how its numbers find a question when the numbering restarts in each section.
void TestPapers::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("types");
    // Only the number of flags is compared in these rows, not their text.
    QTest::addColumn<int>("flags");
    // Two questions numbered 1 and 2. Used once for each section, so a text made with it twice has
    // two questions with the number 1 and two with the number 2.
    const QString choices = QStringLiteral("1. 问甲\nA. 甲 B. 乙\n2. 问乙\nA. 甲 B. 乙\n");
    // A key right after a section answers that section alone. Both keys are for 1-2: BA goes to
    // the first two questions, and √× becomes 正确 and 错误 for the other two.
    QTest::newRow("a key after each section, numbers restarting")
        << "一、单选题\n" + choices + "答案：1-2 BA\n二、判断题\n1. 对吗（ ）\n2. 错吗（ ）\n答案：1-2 √×"
        << QStringList{"B", "A", "正确", "错误"} << QStringList{"单选题", "单选题", "判断题", "判断题"} << 0;
    // The heading after the key is followed by a question, so it has to end the key and open a new
    // part of the paper. Otherwise 问丙 would be read as part of the answers.
    QTest::newRow("a key after a section, its heading inside the key")
        << "一、单选题\n" + choices + "参考答案\n1-2 AB\n二、多选题\n1. 问丙\nA. 甲 B. 乙\n答案：AB"
        << QStringList{"A", "B", "AB"} << QStringList{"单选题", "单选题", "多选题"} << 0;
    // Here the headings 一、 and 二、 stand inside the key and choose the section: 1-2 AB gives A and
    // B to the first one, and 1.AB 2.AB gives AB to both questions of the second.
    QTest::newRow("a key at the end by sections")
        << "一、单选题\n" + choices + "二、多选题\n" + choices + "参考答案\n一、1-2 AB\n二、1.AB 2.AB"
        << QStringList{"A", "B", "AB", "AB"} << QStringList{"单选题", "单选题", "多选题", "多选题"} << 0;
    // The numbers 1 and 2 each fit two questions and the key names no section. All four answers
    // stay empty, since any choice would be a guess, and the parser raises six flags.
    QTest::newRow("a key at the end without sections, numbers restarting")
        << "一、单选题\n" + choices + "二、单选题\n" + choices + "参考答案\n1-2 AB" << QStringList{"", "", "", ""}
        << QStringList{"单选题", "单选题", "单选题", "单选题"} << 6;
}

void TestPapers::keys()
{
    QFETCH(QString, text);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, types);
    QFETCH(int, flags);
    const PaperResult result = parseText(text);
    QStringList foundAnswers;
    QStringList foundTypes;
    // The answers and types are gathered over all questions, so a wrong number of questions shows
    // up as lists of different length.
    for (const PaperQuestion& q : result.questions) {
        foundAnswers << q.question.answer;
        foundTypes << q.question.type;
    }
    QCOMPARE(foundAnswers, answers);
    QCOMPARE(foundTypes, types);
    QCOMPARE(result.flags.size(), flags);
}

// One paper parsed three times, with default options, with a group per section, and with a fixed
// group, to show what each option changes in groups, numbers and answers.
void TestPapers::options()
{
    // The headings carry more than a name: points in brackets after the first and a colon after
    // the second. Both must be gone when the heading is used as a group.
    const QString paper = QStringLiteral("一、单项选择题（每题 2 分）\n1. 甲\nA. 1 B. 2\n答案：A\n解析：因为。\n"
                                         "二、判断题：\n1. 乙（√）\n");
    const PaperResult byFile = parseText(paper);
    QCOMPARE(byFile.questions.size(), 2);
    QCOMPARE(byFile.questions[0].question.group, QStringLiteral("测验"));
    // The paper prints 1 for this question. In a group that spans the whole file it is the second,
    // so it gets the number 2.
    QCOMPARE(byFile.questions[1].question.number, QStringLiteral("2"));
    QCOMPARE(byFile.questions[0].question.answer, QStringLiteral("A\r\n解析：因为。"));

    PaperOptions options;
    options.groupPerSection = true;
    // Takes the 解析 line off the answer: what was A, CR LF and the explanation above is just A
    // here.
    options.keepExplanations = false;
    const PaperResult bySection = parseText(paper, options);
    QCOMPARE(bySection.questions[0].question.group, QStringLiteral("单项选择题"));
    QCOMPARE(bySection.questions[0].question.answer, QStringLiteral("A"));
    QCOMPARE(bySection.questions[1].question.group, QStringLiteral("判断题"));
    // With a group for each section the numbers start again in each, so the same question now has
    // the number 1.
    QCOMPARE(bySection.questions[1].question.number, QStringLiteral("1"));

    // Cleared first, so that the group per section does not stay on and the fixed name is tried by
    // itself.
    options = {};
    options.group = QStringLiteral("初赛");
    QCOMPARE(parseText(paper, options).questions[1].question.group, QStringLiteral("初赛"));
}

// The format names are those a Word numbering part uses in w:numFmt.
void TestPapers::numberTexts_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal") << "decimal" << 12 << "12";
    QTest::newRow("chinese 1") << "chineseCounting" << 1 << "一";
    QTest::newRow("chinese 10") << "chineseCounting" << 10 << "十";
    // A ten at the start has no 一 in front of it, giving 十五, whereas the ten inside a larger
    // number does: 110 is 一百一十. The legal numerals below keep the leading one as well, so 12 is
    // 壹拾贰.
    QTest::newRow("chinese 15") << "chineseCountingThousand" << 15 << "十五";
    QTest::newRow("chinese 20") << "chineseCounting" << 20 << "二十";
    // The empty tens place is filled with 零: 105 is 一百零五.
    QTest::newRow("chinese 105") << "chineseCounting" << 105 << "一百零五";
    QTest::newRow("chinese 110") << "chineseCounting" << 110 << "一百一十";
    QTest::newRow("legal 12") << "chineseLegalSimplified" << 12 << "壹拾贰";
    QTest::newRow("upper letter 3") << "upperLetter" << 3 << "C";
    // After Z the letters start over with two of them, so 27 is AA.
    QTest::newRow("upper letter 27") << "upperLetter" << 27 << "AA";
    QTest::newRow("lower letter 2") << "lowerLetter" << 2 << "b";
    QTest::newRow("roman 14") << "upperRoman" << 14 << "XIV";
    QTest::newRow("roman 9") << "lowerRoman" << 9 << "ix";
    QTest::newRow("circled 3") << "decimalEnclosedCircle" << 3 << "③";
    QTest::newRow("parenthesised 4") << "decimalEnclosedParen" << 4 << "(4)";
    QTest::newRow("stems 2") << "ideographTraditional" << 2 << "乙";
    // Falling back to decimal keeps a number in front of the paragraph, so a question in such a
    // list can still be recognised by it.
    QTest::newRow("an unknown format counts in decimal") << "somethingNew" << 7 << "7";
}

void TestPapers::numberTexts()
{
    QFETCH(QString, format);
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(formatListNumber(value, format), text);
}

void TestPapers::wordNumbering_data()
{
    QTest::addColumn<QByteArray>("docx");
    QTest::addColumn<QStringList>("texts");

    // A w:num is one use of a w:abstractNum, and paragraphs refer to the w:num. Here list 1 uses
    // definition 0, which counts sections as 一、 and 二、.
    const QByteArray sections = "<w:abstractNum w:abstractNumId=\"0\">" + level(0, "chineseCounting", "%1、")
                              + "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    // Lists 2 and 3 share one definition with numbers on the first level and letters on the
    // second. Only list 3 overrides the start of its first level, which makes it begin at 1 again.
    const QByteArray questions = "<w:abstractNum w:abstractNumId=\"1\">" + level(0, "decimal", "%1.")
                               + level(1, "upperLetter", "%2.")
                               + "</w:abstractNum><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
                                 "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\">"
                                 "<w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>";
    // The second question starts its options at A again, because a new item on a level restarts
    // the levels below. The section count goes on from 一 to 二 although paragraphs of another list
    // lie between. 问三 is in list 3 and gets 1, not 3, through the start override.
    QTest::newRow("sections, questions with options, a list restarted")
        << docxWith(numbered("选择题", 1) + numbered("问", 2) + numbered("甲", 2, 1) + numbered("乙", 2, 1) + numbered("再问", 2)
                        + numbered("丙", 2, 1) + numbered("判断题", 1) + numbered("问三", 3),
                    sections + questions)
        << QStringList{"一、 选择题", "1. 问", "A. 甲", "B. 乙", "2. 再问", "A. 丙", "二、 判断题", "1. 问三"};
    // numId 0 means no list: the paragraph gets no number and uses none up. List 3 restarts at 1
    // by its override, and the next paragraph of list 2 is 2.
    QTest::newRow("a list continued without an override, numId 0 without a number")
        << docxWith(numbered("问", 2) + numbered("无号", 0) + numbered("问二", 3) + numbered("问三", 2), questions)
        << QStringList{"1. 问", "无号", "1. 问二", "2. 问三"};
    // w:suff says what stands between number and text. With "nothing" the text follows directly,
    // as in （5）问, while the lists without a w:suff get a space, as in 1. 问.
    QTest::newRow("start at 5, parenthesised, no suffix")
        << docxWith(numbered("问", 4),
                    "<w:abstractNum w:abstractNumId=\"9\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"5\"/><w:numFmt w:val=\"decimal\"/>"
                    "<w:lvlText w:val=\"（%1）\"/><w:suff w:val=\"nothing\"/></w:lvl></w:abstractNum>"
                    "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"9\"/></w:num>")
        << QStringList{"（5）问"};
    // The format is found by a detour: list 5 uses definition 1, which only links to the style
    // QuestionList. That style names list 6, and list 6 uses definition 2 with the format %1、. The
    // result is 1、 in front of the text.
    QTest::newRow("a list through a numbering style")
        << docxWith(numbered("问", 5),
                    "<w:abstractNum w:abstractNumId=\"1\"><w:numStyleLink w:val=\"QuestionList\"/></w:abstractNum>"
                    "<w:abstractNum w:abstractNumId=\"2\">"
                        + level(0, "decimal", "%1、")
                        + "</w:abstractNum><w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/></w:num>"
                          "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"2\"/></w:num>",
                    {},
                    {{"word/styles.xml", "<w:styles " + kWordNs
                                             + "><w:style w:type=\"numbering\" w:styleId=\"QuestionList\"><w:pPr><w:numPr>"
                                               "<w:numId w:val=\"6\"/></w:numPr></w:pPr></w:style></w:styles>"}})
        << QStringList{"1、 问"};
    // A tab and a line break become \t and \n, which the parser needs to split options on one
    // line. Deleted text, and the fallback copy kept for old programs, must not appear, or text
    // would be read that the paper no longer has or has twice.
    QTest::newRow("tabs, breaks, text boxes' old copies and deleted text")
        << docxWith("<w:p><w:r><w:t>A.甲</w:t><w:tab/><w:t>B.乙</w:t><w:br/><w:t>C.丙</w:t></w:r>"
                    "<w:del><w:r><w:delText>删掉的</w:delText></w:r></w:del>"
                    "<mc:AlternateContent xmlns:mc=\"m\"><mc:Fallback><w:r><w:t>旧副本</w:t></w:r></mc:Fallback>"
                    "</mc:AlternateContent></w:p>")
        << QStringList{"A.甲\tB.乙\nC.丙"};
}

void TestPapers::wordNumbering()
{
    QFETCH(QByteArray, docx);
    QFETCH(QStringList, texts);
    QString error;
    // The texts are compared before the error, so a document that cannot be read fails here with
    // an empty list. The check below also makes sure that reading it left no message behind.
    QCOMPARE(paragraphTexts(docx, &error), texts);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// OpenDocument counts list levels from 1, where the Word rows count from 0. The rows show where a
// paragraph's number comes from: its own style, the parent of that style, the outline style for
// headings, or a list around it.
void TestPapers::odtStyleNumbering_data()
{
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("texts");

    // Two sources of numbers with clearly different marks. The list 题号 gives 1. and, one level
    // down, A、. The outline gives 一、 and, one level down, (1). The mark in a result therefore
    // tells which source was used.
    const QByteArray lists = "<text:list-style style:name=\"题号\"><text:list-level-style-number text:level=\"1\" "
                             "style:num-format=\"1\" style:num-suffix=\".\"/><text:list-level-style-number text:level=\"2\" "
                             "style:num-format=\"A\" style:num-suffix=\"、\"/></text:list-style>"
                             "<text:outline-style style:name=\"Outline\"><text:outline-level-style text:level=\"1\" "
                             "style:num-format=\"一, 二, 三, ...\" style:num-suffix=\"、\"/><text:outline-level-style "
                             "text:level=\"2\" style:num-format=\"1\" style:num-prefix=\"(\" style:num-suffix=\")\"/>"
                             "</text:outline-style>";
    auto style = [](const QByteArray& name, const QByteArray& attributes) {
        return "<style:style style:name=\"" + name + "\" style:family=\"paragraph\" " + attributes + "/>";
    };
    auto p = [](const QByteArray& styleName, const QByteArray& text) {
        return "<text:p text:style-name=\"" + styleName + "\">" + text + "</text:p>";
    };
    auto h = [](const QByteArray& attributes, const QByteArray& text) {
        return "<text:h " + attributes + ">" + text + "</text:h>";
    };
    // 题目2 names no list itself and takes its parent's, so it continues the same count. The
    // paragraph in between has a style without a list, gets no number and does not break the
    // count: 1, 2, 3.
    QTest::newRow("a style's list, its child's, counted on across other paragraphs")
        << lists + style("题目", "style:list-style-name=\"题号\"") + style("题目2", "style:parent-style-name=\"题目\"")
        << p("题目", "问") + p("正文", "A. 甲") + p("题目2", "再问") + p("题目", "三问")
        << QStringList{"1. 问", "A. 甲", "2. 再问", "3. 三问"};
    // An empty name is different from no name. It stops the search at this style instead of going
    // on to the parent, and the paragraph does not use up a number either, so the next one is 1.
    QTest::newRow("an empty list style name takes the parent's away")
        << lists + style("题目", "style:list-style-name=\"题号\"")
               + style("P1", "style:parent-style-name=\"题目\" style:list-style-name=\"\"")
        << p("P1", "不编号") + p("题目", "问") << QStringList{"不编号", "1. 问"};
    // 选项 takes the list from its parent and the level from its own default outline level 2, which
    // gives A、 and B、 below question 1.
    QTest::newRow("a style's outline level picks the list's level")
        << lists + style("题目", "style:list-style-name=\"题号\"")
               + style("选项", "style:parent-style-name=\"题目\" style:default-outline-level=\"2\"")
        << p("题目", "问") + p("选项", "甲") + p("选项", "乙") << QStringList{"1. 问", "A、 甲", "B、 乙"};
    // 判断题 has no outline level in its own element and takes level 1 from its style. It counts on
    // to 二、 and restarts the level below, so 三问 is (1) again. A list header gets no number.
    QTest::newRow("headings by the outline style, the lower level restarting")
        << lists + style("大题", "style:default-outline-level=\"1\"")
        << h("text:outline-level=\"1\"", "选择题") + h("text:outline-level=\"2\"", "问") + h("text:outline-level=\"2\"", "再问")
               + h("text:style-name=\"大题\"", "判断题") + h("text:outline-level=\"2\"", "三问")
               + h("text:outline-level=\"2\" text:is-list-header=\"true\"", "说明")
        << QStringList{"一、 选择题", "(1) 问", "(2) 再问", "二、 判断题", "(1) 三问", "说明"};
    // The heading without a number does not count either, so the one after it is 二、 and not 三、.
    QTest::newRow("an empty list style name takes a heading's number away")
        << lists + style("P1", "style:list-style-name=\"\"")
        << h("text:outline-level=\"1\"", "选择题") + h("text:style-name=\"P1\" text:outline-level=\"1\"", "不编号")
               + h("text:outline-level=\"1\"", "判断题")
        << QStringList{"一、 选择题", "不编号", "二、 判断题"};
    // Both sources apply here and the style's list wins: the result is 1. and not the outline's
    // 一、.
    QTest::newRow("a heading whose style carries a list uses it")
        << lists + style("题目", "style:list-style-name=\"题号\"") << h("text:style-name=\"题目\" text:outline-level=\"1\"", "问")
        << QStringList{"1. 问"};
    // The paragraph in the list also has a style with that same list. It must be numbered once,
    // not twice, and the paragraph after the list goes on with 2.
    QTest::newRow("a list inside the body numbers by its own style")
        << lists + style("题目", "style:list-style-name=\"题号\"")
        << "<text:list text:style-name=\"题号\"><text:list-item>" + p("题目", "问") + "</text:list-item></text:list>"
               + p("题目", "再问")
        << QStringList{"1. 问", "2. 再问"};
    // The search through the parents has to stop when it comes back to a style already visited, or
    // it would never end. These styles have no outline style, so the heading stays without a
    // number.
    QTest::newRow("parents in a loop, no outline style")
        << style("甲", "style:parent-style-name=\"乙\"") + style("乙", "style:parent-style-name=\"甲\"")
        << p("甲", "问") + h("text:outline-level=\"1\"", "标题") << QStringList{"问", "标题"};
}

// An .odt's paragraphs numbered through their styles, without a list
// around them: the numbers are not in the text, the word processor puts
// them there from the paragraph style's list style or the outline style.
void TestPapers::odtStyleNumbering()
{
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, texts);
    // Declared in both parts that use it, since styles.xml and content.xml are parsed separately.
    const QByteArray ns = "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
    // The mimetype comes first, as the OpenDocument package format asks for it.
    const QByteArray odt = zipParts({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                     {"styles.xml", "<office:document-styles " + ns + "><office:styles>" + styles
                                                        + "</office:styles></office:document-styles>"},
                                     {"content.xml", "<office:document-content " + ns + "><office:body><office:text>" + body
                                                         + "</office:text></office:body></office:document-content>"}});
    PaperDocument document;
    QString error;
    QVERIFY2(parseOdt(odt, QStringLiteral("/试卷/样式.odt"), &document, &error), qPrintable(error));
    QStringList found;
    for (const PaperParagraph& paragraph : std::as_const(document.paragraphs))
        found << paragraph.text;
    QCOMPARE(found, texts);
}

void TestPapers::pictures()
{
    // A run holding nothing but a picture. The picture is only a relationship id here, which the
    // relationships part turns into the name of a media part.
    auto picture = [](const QByteArray& id) {
        return "<w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r:embed=\"" + id
             + "\"/></w:drawing></w:r>";
    };
    // The three pictures stand in a paragraph before any question, beside a stem and beside an
    // answer. Their targets are written in three ways: relative to word/, with . and .. inside,
    // and from the root of the package. All three have to end up as word/media/ and a file name.
    const QByteArray docx = docxWith(
        "<w:p>" + picture("rId3") + "</w:p><w:p><w:r><w:t>1. 看图</w:t></w:r>" + picture("rId1")
            + "</w:p><w:p><w:r><w:t>答：如图</w:t></w:r>" + picture("rId2") + "</w:p>",
        {},
        "<Relationship Id=\"rId1\" Target=\"media/a.png\"/><Relationship Id=\"rId2\" Target=\"./media/../media/b.png\"/>"
        "<Relationship Id=\"rId3\" Target=\"/word/media/c.png\"/>",
        {{"word/media/a.png", "\x89PNG a"}, {"word/media/b.png", "\x89PNG b"}, {"word/media/c.png", "\x89PNG c"}});
    PaperDocument document;
    QString error;
    QVERIFY2(parseDocx(docx, QStringLiteral("/试卷/图.docx"), &document, &error), qPrintable(error));
    const PaperResult result = parsePaper(document);
    QCOMPARE(result.questions.size(), 1);
    const PaperQuestion& q = result.questions.first();
    QCOMPARE(q.question.answer, QStringLiteral("如图"));
    // Pictures of the stem and of the answer are kept in separate lists, so the bank can later
    // store them in different places.
    QCOMPARE(q.pictures.size(), 1);
    QCOMPARE(q.pictures[0].relationId, QStringLiteral("rId1"));
    QCOMPARE(q.pictures[0].partName, QStringLiteral("word/media/a.png"));
    QCOMPARE(q.pictures[0].bytes, QByteArray("\x89PNG a"));
    QCOMPARE(q.answerPictures.size(), 1);
    QCOMPARE(q.answerPictures[0].partName, QStringLiteral("word/media/b.png"));
    // A picture outside any question is reported with its paragraph. The excerpt is empty because
    // that paragraph has no text.
    QCOMPARE(flagLines(result), QStringList{flagLine(1, "图片不在哪道题里，没有导入", {})});
    // The document still holds the picture that no question got. This is also the check of the
    // target written from the package's root.
    QCOMPARE(document.paragraphs[0].pictures[0].partName, QStringLiteral("word/media/c.png"));
}

void TestPapers::storedPictures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("questions");
    // "题干 位置 文件名 格式 宽×高" as the bank holds them after the import, the preview having said the same.
    QTest::addColumn<QStringList>("stored");
    // The picture lines among the warnings, each by the pieces it must name.
    QTest::addColumn<QList<QStringList>>("warnings");

    // The id must be one of a, b, c and big, the relationships storedPictures() writes into each
    // file. a.png is 8×6 and b.png 6×8, so the sizes show which picture was stored.
    auto pic = [](const QByteArray& id) {
        return "<w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r:embed=\"" + id
             + "\"/></w:drawing></w:r>";
    };
    auto para = [](const QByteArray& text, const QByteArray& pictures = {}) {
        return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>" + pictures + "</w:p>";
    };
    const QByteArray choice = para("A. 甲 B. 乙");
    QTest::newRow("the stem's and the answer's")
        << para("1. 看图", pic("a")) + choice + para("答案：A", pic("b")) << 1
        << QStringList{"看图 题干 a.png PNG 8×6", "看图 答案 b.png PNG 6×8"} << QList<QStringList>{};
    // An option has no picture of its own, so one on an option line is given to the stem.
    QTest::newRow("a picture in the options is the stem's")
        << para("1. 看图") + para("A. 甲 B. 乙", pic("b")) + para("答案：B") << 1 << QStringList{"看图 题干 b.png PNG 6×8"}
        << QList<QStringList>{};
    // Each role holds one picture. The second is left out, and the warning has to name both
    // pictures with their paragraphs, so that the user can find them.
    QTest::newRow("a second one for the stem: the first kept")
        << para("1. 看图", pic("a")) + "<w:p>" + pic("b") + "</w:p>" + para("答：好") << 1
        << QStringList{"看图 题干 a.png PNG 8×6"}
        << QList<QStringList>{
               {"第 2 段的图片 word/media/b.png 没有导入", "第 1 段起", "已经有题干图片（第 1 段的 word/media/a.png）"}};
    QTest::newRow("one in the 解析 is the answer's") << para("1. 问") + para("答案：对") + para("解析：如图", pic("b")) << 1
                                                     << QStringList{"问 答案 b.png PNG 6×8"} << QList<QStringList>{};
    QTest::newRow("one beside its answer in the key")
        << para("1. 问") + choice + para("2. 再问") + choice + para("参考答案") + para("1. A") + para("2. B", pic("b")) << 2
        << QStringList{"再问 答案 b.png PNG 6×8"} << QList<QStringList>{};
    // The key line in paragraph 6 answers questions 1 and 2 at once, so its picture could belong
    // to either. It is left out with a warning, while both answers are still used.
    QTest::newRow("a key line of two answers keeps none")
        << para("1. 问") + choice + para("2. 再问") + choice + para("参考答案") + para("1. A 2. B", pic("b")) << 2
        << QStringList{} << QList<QStringList>{{"第 6 段", "几道题的答案", "图片没有导入"}};
    // The picture in a format that cannot be shown does not take the stem's place. The one after
    // it does, and no warning about a second picture is expected.
    QTest::newRow("a format the stage cannot show: the next one kept")
        << para("1. 看图", pic("c") + pic("a")) + para("答：好") << 1 << QStringList{"看图 题干 a.png PNG 8×6"}
        << QList<QStringList>{{"第 1 段", "word/media/c.emf", "Word 的矢量图", "题目照常导入"}};
    // The cells are passed as finished paragraphs, so a cell can hold text, a picture or both.
    auto table = [&para](const QList<QList<QByteArray>>& rows) {
        QByteArray t = "<w:tbl>";
        for (const QList<QByteArray>& row : rows) {
            t += "<w:tr>";
            for (const QByteArray& cell : row)
                t += "<w:tc>" + cell + "</w:tc>";
            t += "</w:tr>";
        }
        return t + "</w:tbl>";
    };
    // In a table whose columns are named as in the bank, the column decides the role: the picture
    // under 答案 goes to the answer and the one under 图片 to the stem.
    QTest::newRow("a table with the bank's columns: the 答案 column's is the answer's")
        << table({{para("题干"), para("答案"), para("图片")}, {para("看图"), para("A", pic("b")), "<w:p>" + pic("a") + "</w:p>"}})
        << 1 << QStringList{"看图 题干 a.png PNG 8×6", "看图 答案 b.png PNG 6×8"} << QList<QStringList>{};
    // Every paragraph in a cell counts. The three before the table and the two header cells make
    // 5, the cells 1 and A are 6 and 7, so the picture beside the number 2 is in paragraph 8. It
    // is not in an answer's cell and is only reported.
    QTest::newRow("an answer's cell in a key table")
        << para("1. 问") + choice + para("参考答案")
               + table({{para("题号"), para("答案")}, {para("1"), para("A", pic("b"))}, {para("2", pic("a")), para("B")}})
        << 1 << QStringList{"问 答案 b.png PNG 6×8"} << QList<QStringList>{{"第 8 段：答案表格里的图片不在哪道题的答案格里"}};
    QTest::newRow("a section heading's is told")
        << para("一、单项选择题", pic("a")) + para("1. 问") + choice + para("答案：A") << 1 << QStringList{}
        << QList<QStringList>{{"第 1 段：标题里的图片不属于哪道题，没有导入"}};
    // The picture claims 10000 × 6000, which is 60 million pixels and above the 50 million named
    // in the warning. Only the picture is refused; its question is imported.
    QTest::newRow("too many pixels") << para("1. 看图", pic("big")) + para("答：好") << 1 << QStringList{}
                                     << QList<QStringList>{{"第 1 段", "word/media/big.png", "5000 万像素", "题目照常导入"}};
}

// Which of a paper's pictures the bank gets, for which question and role,
// and what is said about the others; the import stores what the preview shows.
void TestPapers::storedPictures()
{
    QFETCH(QByteArray, body);
    QFETCH(int, questions);
    QFETCH(QStringList, stored);
    QFETCH(QList<QStringList>, warnings);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("图.docx"));
    writeFile(path, docxWith(body, {},
                             "<Relationship Id=\"a\" Target=\"media/a.png\"/><Relationship Id=\"b\" Target=\"media/b.png\"/>"
                             "<Relationship Id=\"c\" Target=\"media/c.emf\"/><Relationship Id=\"big\" Target=\"media/big.png\"/>",
                             {{"word/media/a.png", pngHeader(8, 6)},
                              {"word/media/b.png", pngHeader(6, 8)},
                              {"word/media/c.emf", QByteArray("\x01\0\0\0\x6c\0\0\0 EMF", 12)},
                              {"word/media/big.png", pngHeader(10000, 6000)}}));

    // The preview only needs the paper. Its result is the measure for the import further down,
    // which reads the same file.
    const PaperPreview preview = previewPaper(path, {});
    QVERIFY2(preview.ok, qPrintable(preview.error));
    QCOMPARE(preview.questions.size(), questions);
    // media runs parallel to questions: media[k] holds the pictures of questions[k]. The loop
    // below relies on both having the same length.
    QCOMPARE(preview.media.size(), questions);
    QStringList previewed;
    // Writes the lines in the same form as storedMedia(), so that one expected list serves for the
    // preview and for the bank.
    for (qsizetype k = 0; k < preview.questions.size(); ++k)
        for (const PaperMedia& m : preview.media[k])
            previewed << QStringLiteral("%1 %2 %3 %4 %5×%6")
                             .arg(preview.questions[k].question.stem, mediaRoleName(m.role), m.file.name,
                                  mediaFormatName(m.info.format))
                             .arg(m.info.width)
                             .arg(m.info.height);
    QCOMPARE(previewed, stored);
    // Only warnings about pictures are looked at here. Others, such as the one for a key entry
    // without a question, may occur in a row without being listed in it.
    QStringList pictureLines;
    for (const QString& line : preview.warnings)
        if (line.contains(QStringLiteral("图片")))
            pictureLines << line;
    // Compared first because the loop below uses one index for both lists.
    QCOMPARE(pictureLines.size(), warnings.size());
    for (qsizetype k = 0; k < warnings.size(); ++k)
        for (const QString& piece : warnings[k])
            QVERIFY2(pictureLines[k].contains(piece), qPrintable(pictureLines[k]));

    const QString bank = dir.filePath(QStringLiteral("题库.db"));
    const ImportReport report = importPaperIntoBank({path, {}, bank, bankPassword(), ImportMode::Refuse, {}}, {});
    QVERIFY2(report.ok, qPrintable(report.error));
    QCOMPARE(report.imported, questions);
    // Here all warnings are compared, not just those on pictures: the import has to say exactly
    // what the preview said.
    QCOMPARE(report.warningLines(), preview.warnings);
    QCOMPARE(storedMedia(bank), stored);
}

void TestPapers::corpusPictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow(".docx") << "05-题中有图.docx";
    QTest::newRow(".odt") << "05-题中有图.odt";
}

// The paper with a picture through the bank tool: the dry run names it, the
// import stores it with its question's stem, and a replacing import takes
// it out again in the same stroke as the questions.
void TestPapers::corpusPictures()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The tool is given the bank as the bare name 题库.db, so the current directory has to be the
    // temporary one.
    QDir::setCurrent(dir.path());
    // Restores the directory even when a failed check returns early. Being declared after dir, it
    // also runs before dir is destroyed, so the temporary directory is no longer the current one
    // when it is removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    const QString paper = fixturePath("papers/" + file);
    PaperResult result;
    QString error;
    QVERIFY2(readPaperQuestions(paper, {}, &result, &error), qPrintable(error));
    QCOMPARE(result.questions.first().pictures.size(), 1);
    const PaperPicture picture = result.questions.first().pictures.first();
    // The bank keeps only the file name of a picture, not its path inside the paper.
    const QString name = QFileInfo(picture.partName).fileName();

    const Run dry = runTool({"import", paper, "--dry-run", "--bank", "题库.db"});
    QCOMPARE(dry.status, 0);
    const QString printed = dry.out.join(u'\n');
    QVERIFY2(printed.contains(QStringLiteral("答案：A\n题干图片：%1（第 2 段，PNG，16 × 16 像素").arg(picture.partName)),
             qPrintable(printed));
    // The paper has two questions but one picture, so a second line of this kind would mean it was
    // shown twice or given to the wrong question as well.
    QCOMPARE(printed.count(QStringLiteral("图片：")), 1);
    // A dry run must not create the bank, even though one is named on the command line.
    QVERIFY(!QFileInfo::exists(dir.filePath("题库.db")));

    const Run imported = runTool({"import", paper, "--bank", "题库.db"});
    QVERIFY2(imported.status == 0, qPrintable(imported.err.join(u'\n')));
    QList<QByteArray> bytes;
    QCOMPARE(storedMedia(dir.filePath("题库.db"), &bytes),
             QStringList{QStringLiteral("下图所示的交通标志表示什么？ 题干 %1 PNG 16×16").arg(name)});
    // The stored bytes are those of the paper, so the picture was neither converted nor shortened
    // on the way.
    QCOMPARE(bytes, QList<QByteArray>{picture.bytes});

    // The replacing paper brings no pictures, so anything still found afterwards would be left
    // over from the first import.
    const Run replaced = runTool({"import", fixturePath("papers/01-答案在题后.docx"), "--bank", "题库.db", "--replace"});
    QVERIFY2(replaced.status == 0, qPrintable(replaced.err.join(u'\n')));
    QCOMPARE(storedMedia(dir.filePath("题库.db")), QStringList{});
    DatabaseConnection connection;
    // Starts at -1, so that a total which was never filled in cannot pass for the expected 0.
    qint64 contents = -1;
    qint64 total = -1;
    QVERIFY2(connection.open(dir.filePath("题库.db"), bankPassword(), &error)
                 && mediaContentTotals(connection, &contents, &total, &error),
             qPrintable(error));
    // The empty list above shows that no question refers to a picture any more. This shows that
    // the picture's content has gone from the bank as well, and does not just lie there unused.
    QCOMPARE(contents, 0);
}

// Both formats get the same structure: a paragraph, a table of two rows with another table in its
// last cell, a second table and a closing paragraph. One expected list in tablePlaces() therefore
// serves for both.
void TestPapers::tablePlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    auto w = [](const QByteArray& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
    auto wCell = [](const QByteArray& content) { return "<w:tc>" + content + "</w:tc>"; };
    auto wRow = [](const QByteArray& cells) { return "<w:tr>" + cells + "</w:tr>"; };
    auto wTable = [](const QByteArray& rows) { return "<w:tbl>" + rows + "</w:tbl>"; };
    QTest::newRow(".docx") << "表.docx"
                           << docxWith(w("前")
                                       + wTable(wRow(wCell(w("a")) + wCell(w("b")))
                                                + wRow(wCell(w("c")) + wCell(wTable(wRow(wCell(w("d")) + wCell(w("e")))))))
                                       + wTable(wRow(wCell(w("f")))) + w("后"));
    auto o = [](const QByteArray& text) { return "<text:p>" + text + "</text:p>"; };
    auto oCell = [](const QByteArray& content) { return "<table:table-cell>" + content + "</table:table-cell>"; };
    auto oRow = [](const QByteArray& cells) { return "<table:table-row>" + cells + "</table:table-row>"; };
    auto oTable = [](const QByteArray& rows) { return "<table:table>" + rows + "</table:table>"; };
    const QByteArray body = o("前")
                          + oTable(oRow(oCell(o("a")) + oCell(o("b")))
                                   + oRow(oCell(o("c")) + oCell(oTable(oRow(oCell(o("d")) + oCell(o("e")))))))
                          + oTable(oRow(oCell(o("f")))) + o("后");
    QTest::newRow(".odt") << "表.odt"
                          << zipParts({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                       {"content.xml", "<office:document-content "
                                                       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                                       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                                       "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
                                                       "<office:body><office:text>"
                                                           + body + "</office:text></office:body></office:document-content>"}});
}

// Each paragraph's table, row and cell: outermost tables counted from 1, a
// nested table's paragraphs in the outer cell, paragraphs after a table in none.
void TestPapers::tablePlaces()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    PaperDocument document;
    QString error;
    // The row's name only picks the reader here; the bytes are parsed directly without a file on
    // disk.
    const bool read = name.endsWith(QLatin1String(".odt")) ? parseOdt(bytes, name, &document, &error)
                                                           : parseDocx(bytes, name, &document, &error);
    QVERIFY2(read, qPrintable(error));
    QStringList places;
    for (const PaperParagraph& p : std::as_const(document.paragraphs))
        places << QStringLiteral("%1 %2 %3 %4").arg(p.text).arg(p.table).arg(p.row).arg(p.cell);
    // Table 0 means outside any table, while rows and cells count from 0. d and e lie in different
    // cells of the inner table but both report cell 1 of row 1 of the outer one. f is in table 2,
    // not 3, because the inner table is not counted. The parentheses keep the macro from splitting
    // the list at its commas.
    QCOMPARE(places, (QStringList{"前 0 0 0", "a 1 0 0", "b 1 0 1", "c 1 1 0", "d 1 1 1", "e 1 1 1", "f 2 0 0", "后 0 0 0"}));
}

void TestPapers::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::newRow("a text paper") << "卷.txt" << QByteArray("1. 问\n答：是\n") << int(PaperFormat::Text);
    // The header line with the bank's column names makes this a table of questions, which is not a
    // paper despite its .txt suffix.
    QTest::newRow("a question table saved as .txt")
        << "表.txt" << QByteArray("组别,题干,答案\n甲,问,A\n") << int(PaperFormat::None);
    // The header has to be recognised in this encoding as well, with tabs instead of commas
    // between the columns.
    QTest::newRow("a GB18030 question table saved as .txt")
        << "表.txt" << QByteArray("\xd7\xe9\xb1\xf0\t\xcc\xe2\xb8\xc9\t\xb4\xf0\xb0\xb8\n") << int(PaperFormat::None);
    // Plain text has no signature to go by, so it only counts as a paper under the name .txt. A
    // Word document is recognised by its content, even when it is named .zip.
    QTest::newRow("text under another name") << "卷.csv" << QByteArray("1. 问\n") << int(PaperFormat::None);
    QTest::newRow("binary named .txt") << "卷.txt" << QByteArray("1. \0\0\0", 6) << int(PaperFormat::None);
    QTest::newRow("a Word document named .zip") << "卷.zip" << docxWith(plain("问")) << int(PaperFormat::Docx);
    // The content is no real document. The mimetype part is enough to tell the format, and the
    // sheet below differs from this one only in that part and its name.
    QTest::newRow("an OpenDocument text") << "卷.odt"
                                          << zipParts({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                                       {"content.xml", "<x/>"}})
                                          << int(PaperFormat::Odt);
    QTest::newRow("an OpenDocument sheet") << "表.ods"
                                           << zipParts({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                                        {"content.xml", "<x/>"}})
                                           << int(PaperFormat::None);
    QTest::newRow("a workbook") << "表.xlsx" << workbookWith(kHeaderRow) << int(PaperFormat::None);
}

void TestPapers::formats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QTemporaryDir dir;
    // The detection is given a path and looks at both the name and the content, so the bytes have
    // to be in a real file.
    writeFile(dir.filePath(name), bytes);
    QCOMPARE(int(detectPaperFormat(dir.filePath(name))), format);
}

void TestPapers::refusedFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("mentions");

    // A text that can be read but has no question in it is a failure with a message, not an empty
    // success. tool() relies on this for its last import.
    QTest::newRow("a paper with no question")
        << "空.txt" << QByteArray("会议通知\n请各位准时参加。\n") << QStringList{"空.txt", "没有认出任何题目"};
    // These bytes are valid neither as UTF-8 nor as GB18030, so no encoding is left to try.
    QTest::newRow("text in no known encoding") << "乱.txt" << QByteArray("1. \xff\xfe\x80\n") << QStringList{"乱.txt", "编码"};
    QTest::newRow("a .docx without its document")
        << "缺.docx" << zipParts({{"word/styles.xml", "<w:styles/>"}, {"[Content_Types].xml", "<Types/>"}})
        << QStringList{"缺.docx"};
    // The XML breaks off in the middle. The message has to name the part inside the file as well
    // as the file, since a .docx contains many parts.
    QTest::newRow("bad XML in the document") << "坏.docx" << zipParts({{"word/document.xml", "<w:document><w:body><w:p>"}})
                                             << QStringList{"坏.docx", "word/document.xml"};
    // The relationship exists but its target is not in the package. The whole paper is refused, in
    // contrast to pictures of an unsuitable kind, which are left out with a warning.
    QTest::newRow("a picture whose part is missing")
        << "图.docx"
        << docxWith("<w:p><w:r><w:drawing><a:blip xmlns:a=\"a\" r:embed=\"rId7\"/></w:drawing></w:r></w:p>", {},
                    "<Relationship Id=\"rId7\" Target=\"media/none.png\"/>")
        << QStringList{"图.docx", "word/media/none.png", "不在文件里"};
}

void TestPapers::refusedFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, mentions);
    QTemporaryDir dir;
    writeFile(dir.filePath(name), bytes);
    PaperResult result;
    QString error;
    QVERIFY(!readPaperQuestions(dir.filePath(name), {}, &result, &error));
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
}

void TestPapers::oldDocuments_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("mentions");
    // Each script stands in for LibreOffice, which the tests never start.
    QTest::newRow("converted") << "cp \"" + fixturePath("papers/01-答案在题后.docx") + "\" \"$out/$name.docx\"" << 4
                               << QStringList{};
    // exec replaces the shell with sleep, so that ending the process at the time limit ends the
    // sleep itself and leaves nothing running for 30 seconds.
    QTest::newRow("past the time limit") << "exec sleep 30" << 0 << QStringList{"旧.doc", "超过了 1 秒", "另存为 .docx"};
    // The program ends normally but leaves no file. Success is thus judged by the .docx, and what
    // the program printed is passed on in the error.
    QTest::newRow("no .docx made") << "echo 'Error: source file could not be loaded'" << 0
                                   << QStringList{"旧.doc", "没能", "source file could not be loaded"};
    // An empty script makes oldDocuments() name a program that does not exist.
    QTest::newRow("no LibreOffice") << "" << 0 << QStringList{"旧.doc", "启动不了", "另存为 .docx"};
}

void TestPapers::oldDocuments()
{
    QFETCH(QString, script);
    QFETCH(int, questions);
    QFETCH(QStringList, mentions);
#ifdef Q_OS_WIN
    QSKIP("The stand-in for LibreOffice is a shell script");
#endif
    QTemporaryDir dir;
    // The signature of an OLE compound file followed, after some zeros, by the stream name
    // WordDocument in UTF-16. That is enough for the file to be taken for an old Word document,
    // and no more is needed because the scripts never read it.
    const QByteArray ole = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')
                         + QByteArray("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0\0\0", 26);
    writeFile(dir.filePath("旧.doc"), ole);
    QCOMPARE(detectPaperFormat(dir.filePath("旧.doc")), PaperFormat::OldDoc);
    PaperOptions options;
    // Short enough for the test with the sleeping program to end soon, and the source of the 1 秒
    // its message has to mention.
    options.doc.limit = std::chrono::milliseconds(1000);
    options.doc.program = dir.filePath(script.isEmpty() ? "没有这个程序" : "soffice");
    if (!script.isEmpty()) {
        // The loop walks through the arguments: the one after --outdir becomes $out, and $last
        // ends as the final argument, which has to be the document. For 旧.doc that makes $name 旧,
        // so a script writes $out/旧.docx. Reading the result depends on exactly this name and on
        // the order of the arguments.
        writeFile(options.doc.program,
                  "#!/bin/sh\nwhile [ $# -gt 0 ]; do\n  [ \"$1\" = --outdir ] && out=$2\n  last=$1\n  shift\ndone\n"
                  "mkdir -p \"$out\"\nname=$(basename \"$last\" .doc)\n"
                      + script.toUtf8() + "\n");
        // A script can only be started as a program when its file has the right to be executed.
        QFile::setPermissions(options.doc.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    PaperResult result;
    QString error;
    const bool ok = readPaperQuestions(dir.filePath("旧.doc"), options, &result, &error);
    // Rows that expect no questions are those that must fail, so no separate column is needed for
    // success.
    QCOMPARE(ok, questions > 0);
    QCOMPARE(result.questions.size(), questions);
    for (const QString& m : mentions)
        QVERIFY2(error.contains(m), qPrintable(error));
}

// Takes the paper with the most problems through the command line: a dry run, an import with
// options, and an attempt to append a paper without questions. The later steps work on the bank
// that the import made.
void TestPapers::tool()
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString paper = fixturePath("papers/13-有问题的段落.docx");

    const Run dry = runTool({"import", paper, "--dry-run", "--bank", "题库.db"});
    QCOMPARE(dry.status, 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("题库.db")));
    const QString printed = dry.out.join(u'\n');
    // These pieces come from all parts of the output: the total, a stem, an indented option, a
    // flag with its paragraph, and the summary of unanswered questions.
    for (const QString& m :
         {QStringLiteral("读出 3 道题"), QStringLiteral("题干：答案不在选项里的题"), QStringLiteral("  B. 错的"),
          QStringLiteral("第 16 段：答案里的第 9 题在试卷里找不到"), QStringLiteral("1 道题找不到答案")})
        QVERIFY2(printed.contains(m), qPrintable(printed));

    // A shell script is no input the tool knows. That gives the status 2, while a readable paper
    // without questions gives 1 further down.
    const Run csvDry = runTool({"import", fixturePath("papers/make-papers.sh"), "--dry-run"});
    QCOMPARE(csvDry.status, 2);

    // Of the three questions the paper yields, --answered-only leaves out the one without an
    // answer. The one with the answer D stays, although D is not among its options, so two rows
    // are expected and the second is 正常的题.
    const Run imported = runTool({"import", paper, "--bank", "题库.db", "--group-per-section", "--answered-only"});
    QVERIFY2(imported.status == 0, qPrintable(imported.err.join(u'\n')));
    QVERIFY2(imported.out.join(u'\n').contains(QStringLiteral("第 14 段：接在选择题的答案后面")),
             qPrintable(imported.out.join(u'\n')));
    bool ok = false;
    const QList<Question> rows = bankRows(dir.filePath("题库.db"), bankPassword(), &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].stem, QStringLiteral("正常的题"));
    QCOMPARE(rows[1].group, QStringLiteral("单项选择题"));
    // Options keep their slot in the bank: index 1 is option B.
    QCOMPARE(rows[1].options[1], QStringLiteral("否"));
    QCOMPARE(rows[1].answer, QStringLiteral("A"));

    // A paper with nothing to import leaves the bank as it was.
    writeFile(dir.filePath("通知.txt"), "开会\n");
    const Run empty = runTool({"import", "通知.txt", "--bank", "题库.db", "--append"});
    QCOMPARE(empty.status, 1);
    QVERIFY(empty.err.join(u'\n').contains(QStringLiteral("没有认出任何题目")));
    // Still the two rows of the earlier import, so the failed append neither added nor removed
    // any.
    QCOMPARE(bankRows(dir.filePath("题库.db"), bankPassword(), &ok).size(), 2);
    QDir::setCurrent(previous);
}

// The tests need no window, so a main function without a GUI is enough and they also run where
// there is no display. The include after it is needed because the class with Q_OBJECT is declared
// in a .cpp file.
QTEST_GUILESS_MAIN(TestPapers)
#include "tst_papers.moc"
