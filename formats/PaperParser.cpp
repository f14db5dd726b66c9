/*
 * Turns the paragraphs of an exam paper into questions for the bank, and flags what it could not
 * place or read. The paragraphs are cut into lines, and one walk over them gathers drafts of
 * questions and, separately, the entries of answer keys. After the walk the key entries are
 * matched to drafts by number, and drafts still without an answer are searched for one inside
 * their stems; then types are chosen and the questions built. That order matters, because an
 * answer written at the question wins over the key, and the key over the stem. A table laid out
 * with the bank's own columns skips the drafts and goes through the sheet converter, so the result
 * is sorted by paragraph at the end.
 */
#include "formats/PaperParser.h"

#include "core/files/Files.h"
#include "formats/RecordConverter.h"
#include "formats/SourceTable.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Full-width forms read as their half-width letters, so that one pattern
// matches both; the text keeps its length, so positions carry over.
QString normalized(const QString& text)
{
    QString n = text;
    for (QChar& c : n) {
        const char16_t u = c.unicode();
        // Ａ is 0xFF21 and becomes 0x41, A. The full-width colon, comma and brackets fall in this
        // range too, but 、 。 and 【】 do not, so the patterns below name those themselves.
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(u - 0xFEE0);
        else if (u == 0x3000 || u == 0x00A0 || u == u'\t')
            c = u' ';
        else if (u == 0xFE52 || u == 0x2024)
            c = u'.';
    }
    return n;
}

// Choice is a heading that says 选择 without telling one answer from several; finish settles it by
// the number of letters in the answer. Unknown leaves the whole decision to finish.
enum class Kind { Unknown, Choice, Single, Multiple, Judge, Fill, Short };

// The type a section heading names, from its words.
Kind kindOfTitle(const QString& title)
{
    // The first word found wins, so the narrow words stand before 选择: "不定项选择题" must give Multiple
    // before the plain word can turn it into Choice.
    static const std::pair<const char*, Kind> words[] = {
        {"不定项", Kind::Multiple}, {"多项选择", Kind::Multiple}, {"多选", Kind::Multiple}, {"单项选择", Kind::Single},
        {"单选", Kind::Single},     {"选择", Kind::Choice},       {"判断", Kind::Judge},    {"是非", Kind::Judge},
        {"对错", Kind::Judge},      {"填空", Kind::Fill},         {"简答", Kind::Short},    {"问答", Kind::Short},
        {"论述", Kind::Short},      {"名词解释", Kind::Short},    {"简述", Kind::Short},    {"分析", Kind::Short},
        {"计算", Kind::Short},      {"主观", Kind::Short},        {"综合", Kind::Short},    {"材料", Kind::Short},
    };
    for (const auto& [word, kind] : words)
        if (title.contains(QString::fromUtf8(word)))
            return kind;
    return Kind::Unknown;
}

// A heading's title without its score note: "单项选择题（每题 2 分，共 20 分）" -> "单项选择题".
QString cleanTitle(const QString& title)
{
    static const QRegularExpression note(QStringLiteral("\\s*[(（][^()（）]*[)）]\\s*"));
    QString t = title;
    t.remove(note);
    // Trailing marks have to go because isKeyTitle is anchored at both ends: "参考答案：" would not
    // pass with its colon.
    while (!t.isEmpty() && (t.endsWith(u':') || t.endsWith(u'：') || t.endsWith(u'。') || t.endsWith(u' ')))
        t.chop(1);
    return t.trimmed();
}

bool isKeyTitle(const QString& title)
{
    // The whole title has to fit: "答案与解析" is a key, while "答案分析题" is not and stays a section of
    // questions.
    static const QRegularExpression key(
        QStringLiteral("^(?:试题|试卷)?(?:参考答案|标准答案|答案)(?:与|及|和)?(?:解析|评分标准|详解)?$"));
    return key.match(title).hasMatch();
}

// 对/错 and their forms as the paper writes them; empty when it is none.
QString judgement(const QString& raw)
{
    // Upper case and half-width first, so "t", "Ｔ" and "True" all meet the lists. Whatever form
    // the paper uses, the result is one of two fixed words.
    const QString t = normalized(raw).trimmed().toUpper();
    static const QStringList yes{QStringLiteral("√"),    QStringLiteral("✓"), QStringLiteral("✔"),   QStringLiteral("对"),
                                 QStringLiteral("正确"), QStringLiteral("T"), QStringLiteral("TRUE")};
    static const QStringList no{QStringLiteral("×"),  QStringLiteral("✗"),    QStringLiteral("✘"), QStringLiteral("X"),
                                QStringLiteral("错"), QStringLiteral("错误"), QStringLiteral("F"), QStringLiteral("FALSE")};
    if (yes.contains(t))
        return QStringLiteral("正确");
    if (no.contains(t))
        return QStringLiteral("错误");
    return {};
}

// Option letters as a choice answer: "b, d" -> "BD", "B．北京" -> "B"; empty
// when the text does not begin with letters.
QString choiceLetters(const QString& raw)
{
    static const QRegularExpression withText(QStringLiteral("^\\s*([A-Ha-h]{1,8})\\s*[.、:]\\s*\\S"));
    // "B．北京" captures "B" and runs again on that alone. The second run has no mark after the
    // letter, so the pattern cannot match again and the recursion stops.
    if (const auto m = withText.match(normalized(raw)); m.hasMatch())
        return choiceLetters(m.captured(1));
    QString letters;
    for (QChar c : normalized(raw)) {
        const QChar u = c.toUpper();
        if (u >= u'A' && u <= u'H') {
            if (!letters.contains(u))
                letters += u;
        } else if (!(c.isSpace() || c == u',' || c == u'、' || c == u';' || c == u'.' || c == u'。')) {
            // One foreign character refuses the whole text, so "B或C" gives nothing and no
            // half-read answer.
            return {};
        }
    }
    // Repeats were dropped above and the letters are now put in order: "d,b,d" gives "BD". finish
    // relies on the last letter being the highest.
    std::sort(letters.begin(), letters.end());
    return letters;
}

// One line of a paragraph. text and norm are trimmed alike and have the same length, so a position
// matched in norm can cut text.
struct Line {
    int paragraph = 0;
    QString text;
    QString norm;
    // Start and length of the underlined runs, counted within text and not within the paragraph.
    QList<std::pair<int, int>> underlined;
    QList<PaperPicture> pictures;
    // 0 when the line is outside tables; row and cell mean something just when this is above 0.
    int table = 0;
    int row = 0;
    int cell = 0;
};

// One answer read from a key. It waits until the walk is over, since a number can occur in several
// sections and the questions it could mean are not all known before then.
struct KeyEntry {
    int section = 0; // the key's own section heading, counted from 1; 0 before any
    int number = 0;
    QString value;
    int paragraph = 0;
    int block = 0;                // which key of the paper
    QList<PaperPicture> pictures; // in the entry's paragraph: the answer's
};

// A stem is kept by lines because the underlined runs are positions in their own line; finish
// joins the lines once the blanks have been taken out.
struct StemLine {
    QString text;
    QList<std::pair<int, int>> underlined;
};

// Which part of the open question was filled last. It decides where a line without a marker of its
// own goes, and whether a line may still be read as options.
enum class Mode { Stem, Options, Answer, Explanation };

// A question being gathered. Section, kind and group are copied in when it starts, because the
// parser's own values move on with the next heading while drafts are finished after the walk.
struct Draft {
    int paragraph = 0;
    int number = 0;
    int marker = 0; // which form of question number began it
    int section = 0;
    Kind sectionKind = Kind::Unknown;
    QString group;
    QList<StemLine> stem;
    QStringList options;
    QString answer;
    QString explanation;
    // Set by finish when the answer came out of blanks in the stem, which then makes the question
    // a fill-in one.
    bool fillBlanks = false;
    Mode mode = Mode::Stem;
    QList<PaperPicture> pictures;
    QList<PaperPicture> answerPictures;
};

QString excerptOf(const QString& text)
{
    // Line breaks and runs of spaces become single spaces, so the excerpt fits on one line of a
    // message.
    QString t = text.simplified();
    return t.size() > 24 ? t.left(24) + QStringLiteral("……") : t;
}

// Serves one document and one call of run, which moves the result out. It keeps a reference to the
// document, so the document has to live as long as the parser.
class PaperParser {
public:
    PaperParser(const PaperDocument& document, const PaperOptions& options)
        : document_(document)
        , options_(options)
    {
        // Just the last suffix is dropped: "unit.3.docx" gives the group "unit.3".
        defaultGroup_ = options.group.isEmpty() ? QFileInfo(document.filePath).completeBaseName() : options.group;
        if (defaultGroup_.isEmpty())
            defaultGroup_ = QStringLiteral("试卷");
    }

    PaperResult run()
    {
        splitLines();
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Line& line = lines_[i];
            if (inKey_ && line.table > 0) {
                // The table readers return the line after the table; one is taken off because the
                // loop adds it again.
                i = readKeyTable(i) - 1;
                continue;
            }
            if (!inKey_ && line.table > 0 && isTemplateTable(i)) {
                // Ends the question before the table, so that text after the table is not added to
                // it.
                close();
                i = readTemplateTable(i) - 1;
                continue;
            }
            if (!inKey_ && line.table > 0 && isKeyTableStart(i)) {
                startKey();
                i = readKeyTable(i) - 1;
                continue;
            }
            handle(i);
        }
        // The last question is still open here, and applyKey and finish look at closed drafts
        // alone.
        close();
        applyKey();
        finish();
        // Template tables put their questions into the result during the walk, before finish adds
        // the drafts, so the paper's order has to be restored. The sort is stable because the rows
        // of a table or several flags may share a paragraph and must keep their order.
        std::stable_sort(result_.questions.begin(), result_.questions.end(),
                         [](const PaperQuestion& a, const PaperQuestion& b) { return a.paragraph < b.paragraph; });
        std::stable_sort(result_.flags.begin(), result_.flags.end(),
                         [](const PaperFlag& a, const PaperFlag& b) { return a.paragraph < b.paragraph; });
        return std::move(result_);
    }

private:
    const PaperDocument& document_;
    PaperOptions options_;
    QString defaultGroup_;
    QList<Line> lines_;
    QHash<int, qsizetype> firstLine_; // paragraph number -> its first line
    // Closed questions in the order of the paper. applyKey holds indices into this list, so
    // nothing may be added or removed while it runs.
    QList<Draft> drafts_;
    // Whether current_ is a question under way; when false, current_ is just an empty draft.
    bool open_ = false;
    Draft current_;
    // Section headings met outside keys, counted from 1; 0 stands for questions before any
    // heading.
    int section_ = 0;
    Kind sectionKind_ = Kind::Unknown;
    QString sectionTitle_;
    int sectionMarker_ = 0; // the form of number the section's first question has
    // Numbers of the sections that hold questions, in order of their first one. The nth heading in
    // a key means the nth of these: if section 1 is just instructions and questions stand in 2 and
    // 3, the list is 2, 3 and the key's first heading means section 2.
    QList<int> sectionsWithQuestions_;
    bool inKey_ = false;
    int keySection_ = 0;
    // Each key the paper holds: the section of questions before it, and
    // whether questions follow it (a key after each section).
    struct KeyBlock {
        int section = 0;
        bool midPaper = false;
    };
    QList<KeyBlock> keyBlocks_;
    // Index of the current key in keyBlocks_, -1 before the first.
    int keyBlock_ = -1;
    // A section heading inside a key that no entry has followed yet: it
    // may be the next section of questions instead.
    QString keyHeading_;
    bool keyHeadingPending_ = false;
    QList<KeyEntry> key_;
    PaperResult result_;

    void flag(int paragraph, const QString& reason)
    {
        // The excerpt is the paragraph's first kept line, even when the trouble is in a later one.
        // A paragraph without a kept line gets no excerpt.
        const qsizetype at = firstLine_.value(paragraph, -1);
        result_.flags.append({paragraph, reason, at >= 0 ? excerptOf(lines_[at].text) : QString()});
    }

    void splitLines()
    {
        for (const PaperParagraph& p : document_.paragraphs) {
            qsizetype start = 0;
            bool first = true;
            // With "<=" an empty paragraph still goes round once, which keeps a paragraph that
            // holds nothing but a picture. For "甲\n乙" the starts are 0 and 2, and 4 ends the loop.
            while (start <= p.text.size()) {
                qsizetype end = p.text.indexOf(u'\n', start);
                if (end < 0)
                    end = p.text.size();
                const QString raw = p.text.mid(start, end - start);
                const QString norm = normalized(raw);
                // The edges are measured on the normalized text and cut from both copies with the
                // same numbers, which keeps the two in step.
                qsizetype lead = 0;
                while (lead < norm.size() && norm[lead].isSpace())
                    ++lead;
                qsizetype tail = norm.size();
                while (tail > lead && norm[tail - 1].isSpace())
                    --tail;
                Line line;
                line.paragraph = p.number;
                line.text = raw.mid(lead, tail - lead);
                line.norm = norm.mid(lead, tail - lead);
                line.table = p.table;
                line.row = p.row;
                line.cell = p.cell;
                // Spans come in paragraph positions and are clipped to the trimmed line. With
                // start 4, lead 1 and tail 4, a span at 3 of length 6 is cut to 5 up to 8 and
                // stored as start 0, length 3.
                for (const auto& [s, n] : p.underlined) {
                    const qsizetype from = std::max<qsizetype>(s, start + lead);
                    const qsizetype to = std::min<qsizetype>(s + n, start + tail);
                    if (to > from)
                        line.underlined.append({int(from - start - lead), int(to - from)});
                }
                // The place of a picture within its paragraph is not known here, so the first line
                // carries all of them; later lines would otherwise repeat them.
                if (first)
                    line.pictures = p.pictures;
                if (!line.text.isEmpty() || !line.pictures.isEmpty()) {
                    if (!firstLine_.contains(p.number))
                        firstLine_.insert(p.number, lines_.size());
                    lines_.append(std::move(line));
                }
                first = false;
                start = end + 1;
            }
        }
    }

    // --- headings ---------------------------------------------------------

    // A section heading's title, or false: "一、单项选择题" or a line that
    // is nothing but a type's name, "判断题：".
    static bool sectionHeading(const QString& norm, QString* title, QString* rest = nullptr)
    {
        static const QRegularExpression numbered(
            QStringLiteral("^(?:[一二三四五六七八九十]{1,3}\\s*[、.]|第[一二三四五六七八九十]{1,3}(?:部分|大题|节))\\s*(.*)$"));
        static const QRegularExpression bare(
            QStringLiteral("^((?:单项|多项|不定项)?(?:选择|单选|多选|判断|是非|填空|简答|问答|论述|名词解释)题?)\\s*"
                           "(?:[(（][^()（）]*[)）])?\\s*[:：]?$"));
        // More than 40 characters after the numeral is taken for running text, not a heading.
        if (const auto m = numbered.match(norm); m.hasMatch() && m.capturedLength(1) <= 40) {
            *title = cleanTitle(m.captured(1));
            // The rest keeps the brackets and marks the title loses, because in a key the answers
            // may follow the section's name. A bare type name leaves *rest as it was.
            if (rest)
                *rest = m.captured(1);
            return true;
        }
        if (const auto m = bare.match(norm); m.hasMatch()) {
            *title = cleanTitle(m.captured(1));
            return true;
        }
        return false;
    }

    // --- answer keys ------------------------------------------------------

    // Reads "1-5 ABCDA 6.B 7.对 8. 北京" into entries; false unless the whole
    // text is key entries.
    bool parseKeyEntries(const QString& norm, int paragraph, QList<KeyEntry>* entries, QString* problem) const
    {
        // Text between entries that may be passed over. Anything else between two entries makes
        // the whole text no key.
        static const QRegularExpression gap(QStringLiteral("[\\s,，;；。]+"));
        static const QRegularExpression range(QStringLiteral(
            "(\\d{1,4})\\s*[-~—–－至到]\\s*(\\d{1,4})\\s*[.、:)]?\\s*([A-Ha-h√×✓✗对错TF](?:[\\s,，、]*[A-Ha-h√×✓✗对错TF])*)"));
        static const QRegularExpression letterPair(
            QStringLiteral("(\\d{1,4})\\s*[.、:)]?\\s*([A-Ha-h]{1,8}|√|×|✓|✗|对|错|正确|错误|T|F)(?=[\\s,，;；。]|\\d|$)"));
        // A free-text answer runs up to the next number with a mark after it. A digit behind that
        // mark does not end it, so "8. 约 3.14 9. 甲" gives "约 3.14" and "甲".
        static const QRegularExpression textPair(
            QStringLiteral("(\\d{1,4})\\s*[.、:)]\\s*(\\S.*?)(?=\\s+\\d{1,4}\\s*[.、:)](?!\\d)|$)"));
        // Entries gather here and reach *entries once the whole text has been read, so a refusal
        // leaves the caller's list untouched.
        QList<KeyEntry> found;
        qsizetype pos = 0;
        while (pos < norm.size()) {
            // Matches are anchored at pos. A match further on would silently jump over text that
            // is not part of a key.
            if (const auto g = gap.match(norm, pos, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
                g.hasMatch()) {
                pos = g.capturedEnd();
                continue;
            }
            const auto r = range.match(norm, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (r.hasMatch()) {
                const int from = r.captured(1).toInt();
                const int to = r.captured(2).toInt();
                QString values = r.captured(3);
                QStringList tokens = values.split(QRegularExpression(QStringLiteral("[\\s,，、]+")), Qt::SkipEmptyParts);
                const int count = to - from + 1;
                // A range that runs backwards or covers more than 200 questions is taken for other
                // text and refused without a problem message.
                if (count < 1 || count > 200)
                    return false;
                // "1-2 AB CD" splits into two tokens for two questions and keeps AB together. "1-5
                // ABC DA" splits into two for five, so the gaps are dropped and each character
                // becomes an answer: A, B, C, D, A.
                if (tokens.size() != count) {
                    values.remove(QRegularExpression(QStringLiteral("[\\s,，、]")));
                    tokens.clear();
                    for (QChar c : values)
                        tokens << QString(c);
                }
                if (tokens.size() != count) {
                    *problem = QStringLiteral("答案“%1”有 %2 个，第 %3 至 %4 题是 %5 道题")
                                   .arg(r.captured(0))
                                   .arg(tokens.size())
                                   .arg(from)
                                   .arg(to)
                                   .arg(count);
                    // The text is plainly a key whose count is off. The message in *problem lets
                    // the caller tell this from text that is no key at all.
                    return false;
                }
                for (int k = 0; k < count; ++k)
                    found.append({keySection_, from + k, tokens[k], paragraph, keyBlock_, {}});
                pos = r.capturedEnd();
                continue;
            }
            // Letters and judgements are tried before free text. The lookahead of the first
            // pattern keeps words whole: in "5. DNA" the D is followed by N, so the second pattern
            // takes "DNA".
            for (const QRegularExpression* pair : {&letterPair, &textPair}) {
                const auto p = pair->match(norm, pos, QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption);
                if (p.hasMatch()) {
                    found.append({keySection_, p.captured(1).toInt(), p.captured(2).trimmed(), paragraph, keyBlock_, {}});
                    pos = p.capturedEnd();
                    break;
                }
                if (pair == &textPair)
                    return false;
            }
        }
        if (found.isEmpty())
            return false;
        *entries += found;
        return true;
    }

    using CellPictures = std::map<int, std::map<int, QList<PaperPicture>>>;

    // The table's cells by row and column, each row's first paragraph, and
    // the pictures in each cell.
    qsizetype tableCells(qsizetype i, std::map<int, std::map<int, QString>>* cells, std::map<int, int>* rowParagraphs,
                         CellPictures* pictures) const
    {
        const int table = lines_[i].table;
        qsizetype j = i;
        // Lines of one cell are joined with line breaks. Cells without text or pictures have no
        // line and are missing from the maps, so column numbers may have gaps that the reader has
        // to fill.
        for (; j < lines_.size() && lines_[j].table == table; ++j) {
            QString& cell = (*cells)[lines_[j].row][lines_[j].cell];
            if (!cell.isEmpty())
                cell += u'\n';
            cell += lines_[j].text;
            // emplace leaves an existing entry alone, so the row keeps the paragraph of its first
            // line.
            rowParagraphs->emplace(lines_[j].row, lines_[j].paragraph);
            if (!lines_[j].pictures.isEmpty())
                (*pictures)[lines_[j].row][lines_[j].cell] += lines_[j].pictures;
        }
        return j;
    }

    // A table whose first row names the bank's columns (题干, 答案, …), as
    // in the spreadsheet template.
    bool isTemplateTable(qsizetype i) const
    {
        // Tested from the table's first cell alone, so the later lines of an ordinary table are
        // not taken for a header again.
        if (lines_[i].row != 0 || lines_[i].cell != 0)
            return false;
        bool stem = false;
        bool answer = false;
        for (qsizetype j = i; j < lines_.size() && lines_[j].table == lines_[i].table && lines_[j].row == 0; ++j) {
            stem = stem || lines_[j].norm == QStringLiteral("题干");
            answer = answer || lines_[j].norm == QStringLiteral("答案");
        }
        return stem && answer;
    }

    // Read as a sheet is: the header names the columns, each row a question.
    qsizetype readTemplateTable(qsizetype i)
    {
        std::map<int, std::map<int, QString>> cells;
        std::map<int, int> rowParagraphs;
        CellPictures cellPictures;
        const qsizetype end = tableCells(i, &cells, &rowParagraphs, &cellPictures);
        // A picture in the 答案 or 答案图片 column is the answer's, any other the stem's, as in a sheet.
        std::set<int> answerColumns;
        for (const auto& [c, text] : cells.begin()->second)
            if (text.trimmed() == QStringLiteral("答案") || text.trimmed() == QStringLiteral("答案图片"))
                answerColumns.insert(c);
        SourceTable table;
        table.filePath = document_.filePath;
        table.place = QStringLiteral("第 %1 个表格").arg(lines_[i].table);
        bool hasGroup = false;
        for (const auto& [c, text] : cells.begin()->second)
            hasGroup = hasGroup || text.trimmed() == QStringLiteral("组别");
        // The same rule as for questions outside tables: the section's title when groups follow
        // sections and there is one, else the default group. It is used when the table has no 组别
        // column.
        const QString group = options_.groupPerSection && !sectionTitle_.isEmpty() ? sectionTitle_ : defaultGroup_;
        QList<int> paragraphs;
        QList<std::pair<QList<PaperPicture>, QList<PaperPicture>>> pictures; // each row's stem's and answer's
        for (const auto& [r, row] : cells) {
            SourceRecord record;
            record.location = r + 1;
            // A table without groups gets a column in front: the header row receives the name 组别,
            // the others the group itself. The column count below starts after it and is not
            // affected.
            if (!hasGroup)
                record.cells << SourceCell::fromText(r == cells.begin()->first ? QStringLiteral("组别") : group);
            int column = 0;
            for (const auto& [c, text] : row) {
                // Fills the gaps left by empty cells so that values stay under their headers. With
                // cells at 0 and 2, one blank is added before the second, because column is 1 when
                // c is 2.
                while (column++ < c)
                    record.cells << SourceCell();
                record.cells << SourceCell::fromText(text.trimmed());
            }
            // The header is no question, so these two lists hold the data rows alone and line up
            // with the converter's rows by index.
            if (r != cells.begin()->first) {
                paragraphs << rowParagraphs[r];
                pictures.emplaceBack();
                for (const auto& [c, list] : cellPictures[r])
                    (answerColumns.count(c) ? pictures.last().second : pictures.last().first) += list;
            }
            table.addRecord(std::move(record));
        }
        QList<Question> rows;
        QString error;
        // When the converter refuses the table, nothing from it is imported; one flag carries its
        // reason and the walk goes on after the table.
        if (!questionsFromTable(table, &rows, &error)) {
            flag(lines_[i].paragraph, QStringLiteral("这张表格按题库的列读不下去：") + error);
            return end;
        }
        // Blank rows are left out by the converter; the rest keep their order.
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const int paragraph = k < paragraphs.size() ? paragraphs[k] : lines_[i].paragraph;
            // The question is imported all the same; it is counted and flagged so that the answer
            // can be added.
            if (rows[k].answer.trimmed().isEmpty()) {
                flag(paragraph, QStringLiteral("找不到答案"));
                ++result_.unanswered;
            }
            result_.questions.append({rows[k], paragraph, k < pictures.size() ? pictures[k].first : QList<PaperPicture>(),
                                      k < pictures.size() ? pictures[k].second : QList<PaperPicture>()});
        }
        return end;
    }

    // A table that begins with 题号 or 题目 opens a key without any heading before it.
    bool isKeyTableStart(qsizetype i) const
    {
        const QString first = lines_[i].norm;
        return lines_[i].row == 0 && lines_[i].cell == 0 && (first == QStringLiteral("题号") || first == QStringLiteral("题目"));
    }

    // A table in the key: rows of numbers with a row of answers under each,
    // or rows of (number, answer). Returns the line after the table.
    qsizetype readKeyTable(qsizetype i)
    {
        const int table = lines_[i].table;
        // Cells are joined here from the normalized text with spaces, so that numbers and letters
        // in full-width form can be read.
        std::map<int, std::map<int, QString>> cells;
        std::map<int, std::map<int, int>> paragraphs;
        CellPictures pictures;
        qsizetype j = i;
        for (; j < lines_.size() && lines_[j].table == table; ++j) {
            QString& cell = cells[lines_[j].row][lines_[j].cell];
            if (!cell.isEmpty())
                cell += u' ';
            cell += lines_[j].norm;
            paragraphs[lines_[j].row][lines_[j].cell] = lines_[j].paragraph;
            if (!lines_[j].pictures.isEmpty())
                pictures[lines_[j].row][lines_[j].cell] += lines_[j].pictures;
        }
        // An answer's cell gives its pictures to the answer; what is left over is told.
        auto takePictures = [&pictures](int row, int column) {
            QList<PaperPicture> taken;
            if (const auto r = pictures.find(row); r != pictures.end())
                if (const auto c = r->second.find(column); c != r->second.end()) {
                    taken = std::move(c->second);
                    r->second.erase(c);
                }
            return taken;
        };
        // Accepts "3", "3." and "3题" as 3. Zero and text with anything else left in it are no
        // question number.
        auto number = [](const QString& text, int* n) {
            bool ok = false;
            QString t = text;
            t.remove(QRegularExpression(QStringLiteral("[\\s.、题]")));
            *n = t.toInt(&ok);
            return ok && *n > 0;
        };
        QList<int> rows;
        for (const auto& [r, c] : cells)
            rows << r;
        bool any = false;
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const auto& row = cells[rows[k]];
            // Two columns: number and answer.
            int n = 0;
            // A row of "3" and "B" is one entry. A label in the first cell fails the number test,
            // so "题号, 1" above "答案, B" goes on to the test for paired rows.
            if (row.size() == 2 && number(row.begin()->second, &n) && !row.rbegin()->second.isEmpty()) {
                key_.append({keySection_, n, row.rbegin()->second, paragraphs[rows[k]][row.rbegin()->first], keyBlock_,
                             takePictures(rows[k], row.rbegin()->first)});
                any = true;
                continue;
            }
            // A row of numbers (after an optional label) and the answers below.
            if (k + 1 >= rows.size())
                continue;
            const auto& below = cells[rows[k + 1]];
            bool numbers = false;
            bool allNumbers = true;
            // The first cell may be a label such as 题号; any other cell that is not a number rules
            // the row out. "题号 1 2 3" above "答案 A B C" gives 1 A, 2 B, 3 C.
            for (const auto& [c, text] : row) {
                if (number(text, &n))
                    numbers = true;
                else if (c != row.begin()->first)
                    allNumbers = false;
            }
            if (!numbers || !allNumbers)
                continue;
            for (const auto& [c, text] : row) {
                // Skips the label, and numbers with nothing written below them.
                if (!number(text, &n) || !below.count(c) || below.at(c).trimmed().isEmpty())
                    continue;
                key_.append(
                    {keySection_, n, below.at(c).trimmed(), paragraphs[rows[k + 1]][c], keyBlock_, takePictures(rows[k + 1], c)});
                any = true;
            }
            // Passes over the row of answers just used; otherwise numeric answers could be read as
            // question numbers in the next round.
            ++k;
        }
        if (!any)
            flag(lines_[i].paragraph, QStringLiteral("答案部分的这张表格读不出题号和答案"));
        for (const auto& [r, row] : pictures)
            for (const auto& [c, list] : row)
                if (!list.isEmpty())
                    flag(list.first().paragraph, QStringLiteral("答案表格里的图片不在哪道题的答案格里，没有导入"));
        return j;
    }

    // --- questions --------------------------------------------------------

    void startKey()
    {
        // The question before the key ends here, or its answer could go on growing with later
        // lines.
        close();
        inKey_ = true;
        // Headings are counted afresh in each key, as applyKey takes them for the first, second
        // and further section of the paper.
        keySection_ = 0;
        keyHeadingPending_ = false;
        keyBlocks_.append({section_, false});
        keyBlock_ = int(keyBlocks_.size() - 1);
    }

    // A question after a key: the key is over, and a heading the key had
    // no entries under begins the questions' section.
    void endKey()
    {
        inKey_ = false;
        // startKey has added a block before inKey_ can be true, so last() has something to return;
        // endKey must not be called outside a key.
        keyBlocks_.last().midPaper = true;
        if (keyHeadingPending_) {
            keyHeadingPending_ = false;
            // Takes back the count the heading got as a key heading, and counts it as a section of
            // questions instead. Without a pending heading the questions stay in the section that
            // was current before the key.
            --keySection_;
            ++section_;
            sectionMarker_ = 0;
            sectionTitle_ = keyHeading_;
            sectionKind_ = kindOfTitle(keyHeading_);
        }
    }

    // A line in a key that reads as the start of a question: options or an
    // answer follow it, or it holds a bracket or a blank for the answer.
    bool questionAfterKey(qsizetype i) const
    {
        // A number at the start is not enough, since "5. 北京" is also how a key gives an answer.
        // "5. 北京是( )" passes by its empty bracket, and "5. 首都" passes when the next line begins
        // with "A.".
        static const QRegularExpression question(
            QStringLiteral("^(?:第\\s*\\d{1,4}\\s*题|\\(\\s*\\d{1,4}\\s*\\)|\\d{1,4}\\s*[.、:)])"));
        static const QRegularExpression blank(QStringLiteral("\\(\\s*[A-H√×]{0,4}\\s*\\)|_{2,}"));
        static const QRegularExpression follows(
            QStringLiteral("^(?:\\(\\s*A\\s*\\)|A\\s*[.、:)]|【\\s*答案|(?:正确答案|参考答案|答案)\\s*[:]|答\\s*[:])"));
        const QString& n = lines_[i].norm;
        if (!question.match(n).hasMatch())
            return false;
        return blank.match(n).hasMatch() || (i + 1 < lines_.size() && follows.match(lines_[i + 1].norm).hasMatch());
    }

    void close()
    {
        // Does nothing without an open question, so callers need not ask first.
        if (!open_)
            return;
        open_ = false;
        drafts_.append(std::move(current_));
        // The draft has been moved away; a fresh one makes sure the next question starts with
        // empty lists and in stem mode.
        current_ = Draft();
    }

    void startQuestion(const Line& line, int number, int marker, const QString& rest,
                       const QList<std::pair<int, int>>& underlined)
    {
        close();
        open_ = true;
        current_.paragraph = line.paragraph;
        current_.number = number;
        current_.marker = marker;
        current_.section = section_;
        current_.sectionKind = sectionKind_;
        current_.group = options_.groupPerSection && !sectionTitle_.isEmpty() ? sectionTitle_ : defaultGroup_;
        current_.pictures = line.pictures;
        // Noted with the first question and not with the heading, so sections without questions
        // stay out of the list.
        if (!sectionsWithQuestions_.contains(section_))
            sectionsWithQuestions_.append(section_);
        addStemText(rest, underlined);
    }

    void addStemText(const QString& text, const QList<std::pair<int, int>>& underlined)
    {
        // A number alone on its line has no text yet; the stem then begins with the next line.
        if (!text.isEmpty())
            current_.stem.append({text, underlined});
    }

    static QList<std::pair<int, int>> shifted(const QList<std::pair<int, int>>& spans, int by, int length)
    {
        QList<std::pair<int, int>> out;
        for (const auto& [s, n] : spans) {
            // Moves spans to a text that begins "by" characters later and cuts what sticks out. By
            // 3, a span at 5 of length 4 becomes 2 of length 4, and one at 1 of length 3 keeps
            // just its last character, at 0.
            const int from = std::max(s - by, 0);
            const int to = std::min(s + n - by, length);
            if (to > from)
                out.append({from, to - from});
        }
        return out;
    }

    // Options on a line: "A. 甲  B. 乙" split at each next letter; false
    // when the line does not begin with the letter expected next.
    bool readOptions(const Line& line)
    {
        // A letter counts at the start or after a space, so a letter inside a word is no marker.
        // Small letters are taken in brackets only.
        static const QRegularExpression marker(
            QStringLiteral("(?:^|(?<=\\s))(?:\\(\\s*([A-Ha-h])\\s*\\)|([A-H])\\s*[.、:)](?![.]))\\s*"));
        // Continues from the options already read: with A and B on earlier lines, this line has to
        // begin with C.
        QChar expected = QChar(char16_t(u'A' + current_.options.size()));
        QList<std::pair<qsizetype, qsizetype>> cuts; // marker start, text start
        auto it = marker.globalMatch(line.norm);
        while (it.hasNext()) {
            const auto m = it.next();
            const QChar letter = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper().at(0);
            if (cuts.isEmpty() && m.capturedStart() != 0)
                return false;
            // A letter out of turn is part of an option's text: in "A. 见 C. 图 B. 乙" the C is
            // passed over and B begins the second option.
            if (letter != expected)
                continue;
            cuts.append({m.capturedStart(), m.capturedEnd()});
            expected = QChar(expected.unicode() + 1);
        }
        if (cuts.isEmpty())
            return false;
        // Each option runs from the end of its marker to the start of the next. In "A. 甲  B. 乙"
        // the cuts are 0, 3 and 6, 9, which gives 甲 and 乙 after trimming.
        for (qsizetype k = 0; k < cuts.size(); ++k) {
            const qsizetype end = k + 1 < cuts.size() ? cuts[k + 1].first : line.text.size();
            current_.options.append(line.text.mid(cuts[k].second, end - cuts[k].second).trimmed());
        }
        current_.pictures += line.pictures;
        current_.mode = Mode::Options;
        return true;
    }

    // Replaces any answer the question already had, so of several answer lines the last one
    // counts.
    void setAnswer(const QString& text, const Line& line)
    {
        // "B【解析】……" on one line.
        static const QRegularExpression explanation(
            QStringLiteral("(?:【\\s*(?:解析|答案解析|试题解析|分析|详解|点拨|点评)\\s*】|(?:解析|详解)\\s*[:：])"));
        QString answer = text;
        QString rest;
        // The position comes from the normalized copy but cuts the original, so the answer keeps
        // the paper's own characters.
        if (const auto m = explanation.match(normalized(answer)); m.hasMatch()) {
            rest = answer.mid(m.capturedEnd()).trimmed();
            answer = answer.left(m.capturedStart());
        }
        current_.answer = answer.trimmed();
        current_.answerPictures += line.pictures;
        current_.mode = Mode::Answer;
        // After the mode was set to Answer, so that it ends as Explanation and following lines
        // extend the explanation.
        if (!rest.isEmpty())
            setExplanation(rest);
    }

    void setExplanation(const QString& text)
    {
        current_.explanation = text.trimmed();
        current_.mode = Mode::Explanation;
    }

    void handle(qsizetype i)
    {
        const Line& line = lines_[i];
        const QString& n = line.norm;
        // A mark followed by a digit or a dot does not end a question number, so a line that
        // begins "3.14" is not question 3.
        static const QRegularExpression question(QStringLiteral(
            "^(?:第\\s*(\\d{1,4})\\s*题\\s*[.、:]?|\\(\\s*(\\d{1,4})\\s*\\)|(\\d{1,4})\\s*(?:[.、:](?![\\d.])|\\)))\\s*"));
        // Without 【】 the word needs a colon or the end of the line, so a sentence that merely
        // begins with 答案 stays part of the stem.
        static const QRegularExpression answerLine(QStringLiteral(
            "^(?:【\\s*(?:正确答案|参考答案|标准答案|答案)\\s*】|(?:正确答案|参考答案|标准答案|答案)\\s*(?:[:]|$)|答\\s*[:])\\s*"));
        static const QRegularExpression answerInside(
            QStringLiteral("(?:【\\s*(?:正确答案|参考答案|标准答案|答案)\\s*】|(?:正确答案|参考答案|标准答案|答案)\\s*[:])\\s*"));
        static const QRegularExpression explanationLine(QStringLiteral(
            "^(?:【\\s*(?:解析|答案解析|试题解析|分析|详解|点拨|点评)\\s*】|(?:解析|答案解析|试题解析|详解|点拨)\\s*[:])\\s*"));

        // Nothing but pictures: splitLines drops lines that have neither text nor pictures.
        if (line.text.isEmpty()) {
            placePictures(line);
            return;
        }

        QString title;
        QString headingRest;
        if (sectionHeading(n, &title, &headingRest)) {
            headingPictures(line);
            if (isKeyTitle(title)) {
                startKey();
                return;
            }
            // What follows a heading no longer belongs to the question above it.
            close();
            if (inKey_) {
                // "一、1-5 ABCDA": the key of the first section on its heading's line.
                ++keySection_;
                keyHeading_ = title;
                keyHeadingPending_ = true;
                QList<KeyEntry> entries;
                QString problem;
                // "二、多项选择题 1.AB 2.CD": the entries after the section's name.
                static const QRegularExpression digit(QStringLiteral("\\d"));
                const qsizetype first = headingRest.indexOf(digit);
                // A heading with no digit behind it stays pending: if entries follow it is the
                // key's, if a question follows endKey makes it a section of the paper.
                if (first < 0)
                    return;
                keyHeadingPending_ = false;
                if (parseKeyEntries(headingRest.mid(first), line.paragraph, &entries, &problem))
                    key_ += entries;
                else
                    flag(line.paragraph, problem.isEmpty() ? QStringLiteral("在答案部分，但读不出题号和答案") : problem);
                return;
            }
            ++section_;
            // Each section may number its questions in its own form, so the first question has to
            // set it again.
            sectionMarker_ = 0;
            sectionTitle_ = title;
            sectionKind_ = kindOfTitle(title);
            return;
        }

        // "参考答案" alone, or "答案：1-5 ABCDA": the key begins.
        {
            static const QRegularExpression keyStart(QStringLiteral(
                "^【?\\s*((?:试题|试卷)?(?:参考答案|标准答案|答案)(?:与|及|和)?(?:解析|评分标准|详解)?)\\s*】?\\s*[:]?\\s*(.*)$"));
            const auto m = keyStart.match(n);
            // Before the first question these words cannot begin a key, as there is nothing to
            // answer yet.
            if (m.hasMatch() && (open_ || !drafts_.isEmpty())) {
                QList<KeyEntry> entries;
                QString problem;
                const QString rest = m.captured(2);
                // On one line with the word, a key needs several entries or a range. A single one,
                // as in "答案：3. 北京", is left to be the answer of the open question.
                const bool startsKey = rest.isEmpty() ? nextStartsKey(i)
                                                      : parseKeyEntries(rest, line.paragraph, &entries, &problem)
                                                            && (entries.size() > 1 || rest.contains(u'-'));
                if (startsKey) {
                    headingPictures(line);
                    startKey();
                    // Read before the key began: they belong to it.
                    for (KeyEntry& e : entries) {
                        e.section = 0;
                        e.block = keyBlock_;
                    }
                    key_ += entries;
                    return;
                }
            }
        }

        // The line is not used up by this: with the key closed it goes on below and starts its
        // question.
        if (inKey_ && questionAfterKey(i))
            endKey();
        if (inKey_) {
            QList<KeyEntry> entries;
            QString problem;
            if (parseKeyEntries(n, line.paragraph, &entries, &problem)) {
                keyHeadingPending_ = false;
                // "5. 如图" with the picture: the answer of that one question.
                if (entries.size() == 1)
                    entries.first().pictures = line.pictures;
                else if (!line.pictures.isEmpty())
                    flag(line.paragraph, QStringLiteral("这一段有几道题的答案，不知道其中的图片是哪道题的，图片没有导入"));
                key_ += entries;
                return;
            }
            flag(line.paragraph, problem.isEmpty() ? QStringLiteral("在答案部分，但读不出题号和答案") : problem);
            return;
        }

        if (const auto m = question.match(n); m.hasMatch()) {
            // 1 for "第3题", 2 for "(3)", 3 for "3." or "3)". One of the three groups is filled and
            // the others are empty, so joining them gives the number.
            const int marker = !m.captured(1).isEmpty() ? 1 : !m.captured(2).isEmpty() ? 2 : 3;
            const int number = (m.captured(1) + m.captured(2) + m.captured(3)).toInt();
            // "(1)" points inside a question of a section numbered "3." belong to it.
            const bool part = open_ && sectionMarker_ != 0 && marker != sectionMarker_ && current_.options.isEmpty();
            // A part such as "(1)" falls through to the rules below and usually ends up as another
            // line of the stem. With options already read, it starts a question of its own
            // instead.
            if (!part) {
                QString rest = line.text.mid(m.capturedEnd());
                // The number is cut off the front, so the underlined runs have to move left by its
                // length.
                auto spans = shifted(line.underlined, int(m.capturedEnd()), int(rest.size()));
                // An answer on the question's own line.
                const auto inside = answerInside.match(normalized(rest));
                QString answer;
                bool hasAnswer = false;
                // Cut off before the options are looked for, or the answer would be left inside
                // the last option.
                if (inside.hasMatch()) {
                    answer = rest.mid(inside.capturedEnd());
                    rest = rest.left(inside.capturedStart()).trimmed();
                    hasAnswer = true;
                }
                // "1. 题干 A. 甲 B. 乙": the options on the question's line.
                QString optionText;
                static const QRegularExpression firstOption(QStringLiteral("(?<=\\s)(?:\\(\\s*A\\s*\\)|A\\s*[.、:)])"));
                if (const auto o = firstOption.match(normalized(rest)); o.hasMatch()) {
                    optionText = rest.mid(o.capturedStart());
                    rest = rest.left(o.capturedStart()).trimmed();
                    // The stem has become shorter, so runs that reach into the options are
                    // clipped.
                    spans = shifted(spans, 0, int(rest.size()));
                }
                if (sectionMarker_ == 0)
                    sectionMarker_ = marker;
                startQuestion(line, number, marker, rest, spans);
                if (!optionText.isEmpty()) {
                    // The options go through the same reader as a line of their own. The copy has
                    // no pictures, because startQuestion has already taken those of the line.
                    Line options = line;
                    options.text = optionText;
                    options.norm = normalized(optionText);
                    options.pictures.clear();
                    if (!readOptions(options) || current_.options.size() < 2) {
                        // Not options after all: the text stays in the stem.
                        current_.options.clear();
                        current_.mode = Mode::Stem;
                        if (current_.stem.isEmpty())
                            current_.stem.append({optionText, {}});
                        else
                            current_.stem.last().text += u' ' + optionText;
                    }
                }
                // Comes last because readOptions sets the mode to Options, and the lines after an
                // answer have to be treated as following an answer.
                if (hasAnswer)
                    setAnswer(answer, line);
                return;
            }
        }

        if (!open_) {
            placePictures(line);
            flag(line.paragraph, QStringLiteral("不是题目，也不在哪道题里，没有导入"));
            return;
        }

        if (const auto m = answerLine.match(n); m.hasMatch()) {
            setAnswer(line.text.mid(m.capturedEnd()), line);
            return;
        }
        if (const auto m = explanationLine.match(n); m.hasMatch()) {
            setExplanation(line.text.mid(m.capturedEnd()));
            current_.answerPictures += line.pictures;
            return;
        }
        // Once an answer or explanation has begun, a line that starts with "A." is not read as
        // options any more but as more of that text.
        if ((current_.mode == Mode::Stem || current_.mode == Mode::Options) && readOptions(line)) {
            // "D. 丁  答案：B" on the option line.
            QString& last = current_.options.last();
            if (const auto inside = answerInside.match(normalized(last)); inside.hasMatch()) {
                const QString answer = last.mid(inside.capturedEnd());
                last = last.left(inside.capturedStart()).trimmed();
                setAnswer(answer, line);
            }
            return;
        }
        // What is left is a line without any marker; the part filled last takes it, or it is
        // flagged.
        switch (current_.mode) {
        case Mode::Stem:
            addStemText(line.text, line.underlined);
            current_.pictures += line.pictures;
            return;
        case Mode::Options:
            flag(line.paragraph, QStringLiteral("接在选项后面，但不是选项，也不是答案，没有导入"));
            return;
        case Mode::Answer:
            // The answer of a choice question is letters, so further text cannot belong to it.
            // Answers of other questions may run over several lines.
            if (!current_.options.isEmpty()) {
                flag(line.paragraph, QStringLiteral("接在选择题的答案后面，不知道属于哪道题，没有导入"));
                return;
            }
            current_.answer += (current_.answer.isEmpty() ? QString() : QStringLiteral("\r\n")) + line.text;
            current_.answerPictures += line.pictures;
            return;
        case Mode::Explanation:
            current_.explanation += (current_.explanation.isEmpty() ? QString() : QStringLiteral("\r\n")) + line.text;
            current_.answerPictures += line.pictures;
            return;
        }
    }

    // A heading's pictures (a section's, the key's) belong to no question.
    void headingPictures(const Line& line)
    {
        if (!line.pictures.isEmpty())
            flag(line.paragraph, QStringLiteral("标题里的图片不属于哪道题，没有导入"));
    }

    void placePictures(const Line& line)
    {
        if (line.pictures.isEmpty())
            return;
        // Pictures follow the text: after an answer or explanation has begun they go to the
        // answer, before that to the question.
        if (open_) {
            (current_.mode == Mode::Answer || current_.mode == Mode::Explanation ? current_.answerPictures
                                                                                 : current_.pictures) += line.pictures;
            return;
        }
        // A line that has text is flagged by handle itself; a second flag for its pictures would
        // say the same.
        if (line.text.isEmpty())
            flag(line.paragraph, QStringLiteral("图片不在哪道题里，没有导入"));
    }

    // After "参考答案" on a line of its own: whether what follows is a key.
    bool nextStartsKey(qsizetype i) const
    {
        if (i + 1 >= lines_.size())
            return false;
        const Line& next = lines_[i + 1];
        // Any table straight after the words is taken for the key; readKeyTable flags it if no
        // answers can be read from it.
        if (next.table > 0)
            return true;
        QString title;
        if (sectionHeading(next.norm, &title))
            return true;
        QList<KeyEntry> entries;
        QString problem;
        // Entries that do not add up are a key all the same; the key says what is wrong.
        return parseKeyEntries(next.norm, next.paragraph, &entries, &problem) || !problem.isEmpty();
    }

    // --- after the walk ---------------------------------------------------

    void applyKey()
    {
        for (const KeyEntry& entry : key_) {
            QList<qsizetype> candidates;
            for (qsizetype k = 0; k < drafts_.size(); ++k)
                if (drafts_[k].number == entry.number)
                    candidates << k;
            // Sections matter when a number occurs more than once. With two sections of five
            // questions, number 2 is at drafts 1 and 6, and an entry under the key's second
            // heading keeps the one at 6.
            if (candidates.size() > 1 && entry.section > 0 && entry.section <= sectionsWithQuestions_.size()) {
                const int section = sectionsWithQuestions_[entry.section - 1];
                candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                                [&](qsizetype k) { return drafts_[k].section != section; }),
                                 candidates.end());
            }
            // A key after its section's questions answers those. The last key of a paper with a key after each section is one of
            // them.
            const bool perSection = keyBlocks_[entry.block].midPaper || (entry.block > 0 && keyBlocks_[entry.block - 1].midPaper);
            // Without a heading in the key, the section that was current when the key began
            // decides.
            if (candidates.size() > 1 && entry.section == 0 && perSection) {
                const int section = keyBlocks_[entry.block].section;
                candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                                [&](qsizetype k) { return drafts_[k].section != section; }),
                                 candidates.end());
            }
            // Not exactly one question left: the entry is flagged and dropped, since giving it to
            // one of several would be a guess.
            if (candidates.size() != 1) {
                flag(entry.paragraph, candidates.isEmpty()
                                          ? QStringLiteral("答案里的第 %1 题在试卷里找不到").arg(entry.number)
                                          : QStringLiteral("试卷里有几道第 %1 题，不知道这个答案是哪一道的").arg(entry.number));
                continue;
            }
            Draft& d = drafts_[candidates.first()];
            // An answer at the question itself stays, and of two entries for the same question the
            // first is used.
            if (d.answer.isEmpty()) {
                d.answer = entry.value;
                d.answerPictures += entry.pictures;
            }
        }
    }

    // A choice question's letter in the stem's bracket, taken out: the bracket stays for the hall.
    static bool takeBracket(QString* stem, const QRegularExpression& pattern, QString* answer)
    {
        // The pattern has to begin and end with the brackets and hold the answer in group 1,
        // because the replacement below counts on one bracket at either end.
        const QString n = normalized(*stem);
        QRegularExpressionMatch last;
        auto it = pattern.globalMatch(n);
        while (it.hasNext())
            last = it.next();
        // The last bracket in the text is the one for the answer; earlier ones may belong to the
        // sentence.
        if (!last.hasMatch())
            return false;
        *answer = stem->mid(last.capturedStart(1), last.capturedLength(1));
        const bool wide = stem->at(last.capturedStart()) == u'（';
        stem->replace(last.capturedStart() + 1, last.capturedLength() - 2, wide ? QStringLiteral("　　") : QStringLiteral("  "));
        return true;
    }

    // Fill-in answers in the stem's blanks: underlined text, or in a 填空
    // section text in brackets or between underscores. The blank stays.
    static QStringList takeBlanks(QList<StemLine>& stem, bool fillSection)
    {
        QStringList answers;
        static const QString blank = QStringLiteral("______");
        for (StemLine& line : stem) {
            // From the last run to the first: the blank may differ in length from the text it
            // replaces, and the runs still to come must keep their positions.
            for (qsizetype k = line.underlined.size() - 1; k >= 0; --k) {
                const auto [s, n] = line.underlined[k];
                const QString text = line.text.mid(s, n).trimmed();
                // An empty underline or a row of underscores is a blank without an answer in it
                // and stays as it is.
                if (text.isEmpty() || text.count(u'_') == text.size())
                    continue;
                answers.prepend(text);
                line.text.replace(s, n, blank);
            }
        }
        // Outside a 填空 section text in brackets may be an ordinary remark, so the patterns below
        // are not tried there, nor when underlining has already given answers.
        if (!answers.isEmpty() || !fillSection)
            return answers;
        static const QRegularExpression bracket(QStringLiteral("\\(\\s*([^()\\s][^()]*?)\\s*\\)"));
        static const QRegularExpression underscores(QStringLiteral("_{2,}\\s*([^_\\s][^_]*?)\\s*_{2,}"));
        for (StemLine& line : stem) {
            for (const QRegularExpression* pattern : {&underscores, &bracket}) {
                QList<QRegularExpressionMatch> found;
                auto it = pattern->globalMatch(normalized(line.text));
                while (it.hasNext())
                    found << it.next();
                // Backwards for the same reason as above: a replacement must not move the matches
                // not yet handled.
                for (qsizetype k = found.size() - 1; k >= 0; --k) {
                    const auto& m = found[k];
                    answers.prepend(line.text.mid(m.capturedStart(1), m.capturedLength(1)));
                    if (pattern == &bracket) {
                        const bool wide = line.text.at(m.capturedStart()) == u'（';
                        line.text.replace(m.capturedStart() + 1, m.capturedLength() - 2,
                                          wide ? QStringLiteral("　　　　") : QStringLiteral("    "));
                    } else {
                        line.text.replace(m.capturedStart(), m.capturedLength(), blank);
                    }
                }
            }
        }
        return answers;
    }

    void finish()
    {
        static const QRegularExpression letterBracket(QStringLiteral("\\(\\s*([A-Ha-h](?:\\s*[,、]?\\s*[A-Ha-h]){0,7})\\s*\\)"));
        // T and F are left out here, because without a 判断 heading a letter in brackets need not be
        // a judgement.
        static const QRegularExpression judgeBracket(QStringLiteral("\\(\\s*(√|×|✓|✗|✔|✘|对|错|正确|错误)\\s*\\)"));
        static const QRegularExpression judgeBracketTF(QStringLiteral("\\(\\s*(√|×|✓|✗|✔|✘|对|错|正确|错误|T|F|t|f)\\s*\\)"));
        QHash<QString, int> perGroup;
        for (Draft& d : drafts_) {
            QString stem;
            // Answers inside the stem.
            const bool choice = d.options.size() >= 2;
            if (d.answer.isEmpty() && choice) {
                for (StemLine& l : d.stem)
                    if (takeBracket(&l.text, letterBracket, &d.answer))
                        break;
            } else if (d.answer.isEmpty() && !choice && (d.sectionKind == Kind::Judge || d.sectionKind == Kind::Unknown)) {
                // From the last line up, since the bracket for a judgement usually closes the
                // question.
                for (qsizetype k = d.stem.size() - 1; k >= 0; --k)
                    if (takeBracket(&d.stem[k].text, d.sectionKind == Kind::Judge ? judgeBracketTF : judgeBracket, &d.answer))
                        break;
            }
            // In 简答 and 判断 sections underlining is taken for emphasis and not for an answer.
            if (d.answer.isEmpty() && !choice && d.sectionKind != Kind::Short && d.sectionKind != Kind::Judge) {
                const QStringList blanks = takeBlanks(d.stem, d.sectionKind == Kind::Fill);
                if (!blanks.isEmpty()) {
                    d.answer = blanks.join(QStringLiteral("；"));
                    d.fillBlanks = true;
                }
            }
            QStringList stemLines;
            for (const StemLine& l : d.stem)
                stemLines << l.text;
            stem = stemLines.join(QStringLiteral("\r\n"));

            if (d.options.size() > 4) {
                flag(d.paragraph,
                     QStringLiteral("有 %1 个选项，题库每道题最多存 4 个选项，这道题没有导入").arg(d.options.size()));
                // Leaves before the question is numbered, so the numbers in the group have no gap.
                continue;
            }
            // A picture alone can be the whole question, so just a draft with neither text nor
            // picture is dropped.
            if (stem.trimmed().isEmpty() && d.pictures.isEmpty()) {
                flag(d.paragraph, QStringLiteral("只有题号，没有题干，没有导入"));
                continue;
            }

            Question q;
            q.stem = stem;
            for (qsizetype k = 0; k < d.options.size(); ++k)
                q.options[size_t(k)] = d.options[k];
            QString answer = d.answer.trimmed();
            Kind kind = d.sectionKind;
            const QString letters = choiceLetters(answer);
            const QString judged = judgement(answer);
            if (choice) {
                // A heading that says single or multiple holds whatever the answer looks like.
                // Otherwise "BD" makes it multiple, while one letter or no answer at all makes it
                // single.
                if (kind != Kind::Single && kind != Kind::Multiple)
                    kind = letters.size() > 1 ? Kind::Multiple : Kind::Single;
                if (!answer.isEmpty()) {
                    if (letters.isEmpty()) {
                        // The question is kept with the answer as written; the flag asks for a
                        // look at it.
                        flag(d.paragraph, QStringLiteral("选择题的答案“%1”不是选项字母").arg(excerptOf(answer)));
                    } else if (letters.back().unicode() - u'A' >= d.options.size()) {
                        // The letters are sorted, so testing the last is enough: with three
                        // options D gives 3, which is not below 3.
                        flag(d.paragraph, QStringLiteral("答案 %1 不在这道题的 %2 个选项里").arg(letters).arg(d.options.size()));
                    } else {
                        answer = letters;
                    }
                }
            } else if (kind == Kind::Judge || (kind == Kind::Unknown && !judged.isEmpty())) {
                // Without a telling heading, an answer that reads as right or wrong makes the
                // question a judgement.
                kind = Kind::Judge;
                if (!answer.isEmpty()) {
                    if (judged.isEmpty())
                        flag(d.paragraph, QStringLiteral("判断题的答案“%1”不是对或错").arg(excerptOf(answer)));
                    else
                        answer = judged;
                }
            } else if (kind == Kind::Unknown || kind == Kind::Choice) {
                // No usable options and no judgement: blanks make it a fill-in question, anything
                // else a short answer. A 选择 section's question without options ends here too.
                kind = d.fillBlanks || stem.contains(QStringLiteral("__")) ? Kind::Fill : Kind::Short;
            }
            if (!d.options.isEmpty() && !choice)
                flag(d.paragraph, QStringLiteral("只有一个选项"));
            // The bank's question gets the explanation as a further line of its answer, marked
            // 解析：, and just when the options ask for it.
            if (options_.keepExplanations && !d.explanation.isEmpty())
                answer += (answer.isEmpty() ? QString() : QStringLiteral("\r\n")) + QStringLiteral("解析：") + d.explanation;
            q.answer = answer;
            switch (kind) {
            case Kind::Single:
                q.type = QStringLiteral("单选题");
                break;
            case Kind::Multiple:
                q.type = QStringLiteral("多选题");
                break;
            case Kind::Judge:
                q.type = QStringLiteral("判断题");
                break;
            case Kind::Fill:
                q.type = QStringLiteral("填空题");
                break;
            default:
                q.type = QStringLiteral("简答题");
                q.subjective = true;
                break;
            }
            q.group = d.group;
            // Counted from 1 within the group. The number in the paper may occur again in another
            // section and serves for matching the key alone.
            q.number = QString::number(++perGroup[d.group]);
            // Asks the draft and not the text built above, so a question that has an explanation
            // but no answer is still counted as unanswered.
            if (d.answer.trimmed().isEmpty()) {
                flag(d.paragraph, QStringLiteral("找不到答案"));
                ++result_.unanswered;
            }
            result_.questions.append({q, d.paragraph, d.pictures, d.answerPictures});
        }
    }
};

} // namespace

PaperResult parsePaper(const PaperDocument& document, const PaperOptions& options)
{
    PaperParser parser(document, options);
    return parser.run();
}

QString paperFlagText(const PaperFlag& flag)
{
    // Gives "第 12 段：找不到答案", with the excerpt in brackets behind it when there is one.
    const QString where = QStringLiteral("第 %1 段：%2").arg(flag.paragraph).arg(flag.reason);
    return flag.excerpt.isEmpty() ? where : where + QStringLiteral("（“%1”）").arg(flag.excerpt);
}

// Returns false for a file that cannot be read and for one without a single question. In the
// second case *result has been filled, so its flags can still tell what was met in the paper.
bool readPaperQuestions(const QString& path, const PaperOptions& options, PaperResult* result, QString* error)
{
    PaperDocument document;
    if (!readPaperFile(path, &document, error, options.doc))
        return false;
    *result = parsePaper(document, options);
    if (result->questions.isEmpty()) {
        *error = QStringLiteral("文件 %1 里没有认出任何题目，没有导入。试卷里的题目要以题号开头（如“1.”“1、”“（1）”“第1题”），"
                                "选项以“A.”“B、”等开头，答案写在“答案：”后面、题干的括号里或卷末的“参考答案”里。")
                     .arg(shownPath(path));
        return false;
    }
    return true;
}
