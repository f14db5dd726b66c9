/*
 * Turns the records of a source table into questions, refusing the table with a placed message at
 * the first record that does not fit. checkHeader must succeed first: it fills the map from
 * question column to source column that convert reads every cell through, and which holds no
 * usable values before. Converting also counts questions and empty answers, which warnings sums up
 * afterwards. The converter keeps only a reference to the table, so the table must outlive it.
 * questionsFromTable runs the whole sequence over a table already in memory.
 */
#include "formats/RecordConverter.h"

#include "core/bank/Schema.h"
#include "formats/ImportMedia.h"

#include <QFileInfo>

#include <algorithm>

namespace {

QString where(const SourceTable& table)
{
    const QString file = QFileInfo(table.filePath).absoluteFilePath();
    return table.place.isEmpty() ? QStringLiteral("文件 %1").arg(file) : QStringLiteral("文件 %1 的%2").arg(file, table.place);
}

// A cell quoted in a one-line message: line breaks shown, long texts cut.
QString quoted(const QString& text)
{
    QString shown = text;
    // The CR LF pair is replaced first, so that it shows as one mark and not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("↵")).replace(u'\n', u'↵').replace(u'\r', u'↵');
    if (shown.size() > 20)
        shown = shown.left(20) + QStringLiteral("…");
    return QStringLiteral("“%1”").arg(shown);
}

// Text that went through the wrong encoding on its way: the replacement
// character a decoder leaves for bytes it could not read, or UTF-8's bytes
// shown one by one as Latin-1 or Windows-1252 letters (题 as "é¢˜"): a lead
// byte's look-alike followed by a continuation byte's.
bool looksMisdecoded(const QString& text)
{
    // Windows-1252 shows many of the bytes 0x80 to 0x9F as characters with far higher code points,
    // such as € for 0x80, so the numeric range below would miss them.
    static const QString windowsContinuations = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    if (text.contains(QChar::ReplacementCharacter))
        return true;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const char16_t lead = text[i].unicode();
        const char16_t next = text[i + 1].unicode();
        const bool continuation = (next >= 0x80 && next <= 0xBF) || windowsContinuations.contains(text[i + 1]);
        // 0xC2 to 0xEF are the lead bytes of UTF-8's two- and three-byte sequences. In "é¢˜", é is
        // 0xE9 and ¢ is 0xA2, so the first pair already matches; the é ending "Café" has nothing
        // after it and does not.
        if (lead >= 0xC2 && lead <= 0xEF && continuation)
            return true;
    }
    return false;
}

// Every name a header may use: the question's columns, then the media's.
QStringList allowedColumnNames()
{
    QStringList all = questionColumns();
    for (const MediaColumn& c : mediaColumns())
        all << c.name;
    return all;
}

// How many empty answers a warning names by their number.
constexpr int kNamedEmptyAnswers = 5;

} // namespace

// A boolean cell is taken as it is, whatever its text. Other cells are matched by trimmed text, so
// "1" is yes but "1.0" is refused, and *value is then left untouched.
bool parseYesNo(const SourceCell& cell, bool* value)
{
    if (cell.kind == SourceCell::Kind::Boolean) {
        *value = cell.boolean;
        return true;
    }
    const QString t = cell.text.trimmed();
    if (t.isEmpty() || t == u"否" || t == u"0" || t.compare(u"FALSE", Qt::CaseInsensitive) == 0
        || t.compare(u"N", Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    if (t == u"是" || t == u"1" || t.compare(u"TRUE", Qt::CaseInsensitive) == 0 || t.compare(u"Y", Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    return false;
}

QString normalizeLineBreaks(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // Steps over the LF of a pair, which would otherwise add a second break. "a\nb\r\nc"
            // becomes "a\r\nb\r\nc", and text already in this form comes out unchanged.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString atPlace(const SourceTable& table, const QString& rest)
{
    const QString place = where(table);
    return place.endsWith(u'”') ? place + rest : place + u' ' + rest;
}

// Collects the faults of the whole header, then reports one kind only, in this order: no names,
// unknown, repeated, missing. The message lists every name found at fault for that kind.
bool RecordConverter::checkHeader(QString* error)
{
    const SourceTable& table = table_;
    const QStringList& names = questionColumns();
    // -1 marks a column the file does not have. The test for repeats below and the cell lookup in
    // convert both rely on it.
    sourceIndex_.fill(-1);
    QStringList unknown;
    QStringList duplicated;
    bool anyName = false;
    bool garbled = false;
    // The media columns name files for the import's media, not question text.
    QStringList mediaSeen;
    for (int i = 0; i < table.header.size(); ++i) {
        const QString name = table.header[i].text.trimmed();
        if (name.isEmpty())
            continue;
        anyName = true;
        // The position in questionColumns() serves directly as a Column value, so that list and
        // the enum must keep the same order.
        const int column = int(names.indexOf(name));
        // Media columns are accepted and checked for repeats but get no entry in sourceIndex_, so
        // convert leaves their cells out of the question.
        if (column < 0 && mediaColumnNamed(name)) {
            if (mediaSeen.contains(name))
                duplicated << quoted(name);
            mediaSeen << name;
        } else if (column < 0) {
            unknown << quoted(name);
            garbled = garbled || looksMisdecoded(name);
        } else if (sourceIndex_[column] >= 0)
            duplicated << quoted(name);
        else
            sourceIndex_[column] = i;
    }
    if (!anyName) {
        *error = atPlace(table,
                         QStringLiteral("没有表头行：第一行应写列名，例如 题号、组别、题干、答案。请补上表头后重新导入。"));
        return false;
    }
    if (!unknown.isEmpty()) {
        *error = atPlace(table, QStringLiteral("的表头有不认识的列：%1。列名只能是 %2。请改正表头后重新导入。"))
                     .arg(unknown.join(QStringLiteral("、")), allowedColumnNames().join(QStringLiteral("、")));
        if (garbled)
            *error += QStringLiteral("表头里有乱码，文件的编码可能不对：请用表格软件打开它，另存为 Excel 工作簿（.xlsx），"
                                     "或另存为 UTF-8 编码的 CSV（“另存为”时编码选 UTF-8），再导入另存的文件。");
        return false;
    }
    if (!duplicated.isEmpty()) {
        *error = atPlace(table, QStringLiteral("的表头有重复的列：%1。每列只能出现一次，请删去多余的列后重新导入。"))
                     .arg(duplicated.join(QStringLiteral("、")));
        return false;
    }
    QStringList missing;
    // Only these three are required; any other question column may be absent and then reads as an
    // empty cell.
    for (int required : {Group, Stem, Answer})
        if (sourceIndex_[required] < 0)
            missing << QStringLiteral("“%1”").arg(names[required]);
    if (!missing.isEmpty()) {
        *error = atPlace(table, QStringLiteral("的表头缺少必需的列：%1。组别、题干、答案三列必须有，请补上后重新导入。"))
                     .arg(missing.join(QStringLiteral("、")));
        return false;
    }
    return true;
}

// A blank record returns true with *blank set and *row untouched. A refused record returns false,
// having changed neither *row nor the counters.
bool RecordConverter::convert(const SourceRecord& record, Question* row, bool* blank, QString* error)
{
    const SourceTable& table = table_;
    const QStringList& names = questionColumns();
    *blank = record.isBlank();
    if (*blank)
        return true;
    const QString place = atPlace(table, QStringLiteral("第 %1 %2").arg(record.location).arg(table.locationUnit));

    // A value under no column name would otherwise vanish without a word.
    auto unnamed = [&](int column, const QString& text) {
        *error = QStringLiteral("%1第 %2 列（%3 列）有内容%4，但这一列没有列名。请补上列名或删去这些内容后重新导入。")
                     .arg(place)
                     .arg(column + 1)
                     .arg(spreadsheetColumnName(column), quoted(text));
        return false;
    };
    // Covers cells beyond the header's end as well as those under an empty header cell; blank ones
    // pass.
    for (int i = 0; i < record.cells.size(); ++i) {
        const bool named = i < table.header.size() && !table.header[i].text.trimmed().isEmpty();
        if (!named && !isBlank(record.cells[i]))
            return unnamed(i, record.cells[i].text);
    }
    if (record.strayColumn >= 0)
        return unnamed(record.strayColumn, record.strayText);

    auto cellOf = [&](int column) {
        const int index = sourceIndex_[column];
        // A record may be shorter than the header, so a mapped column can still lack a cell here.
        return index >= 0 && index < record.cells.size() ? record.cells[index] : SourceCell{};
    };
    auto text = [&](int column) { return normalizeLineBreaks(cellOf(column).text); };
    bool ok = true;
    auto flag = [&](int column) {
        bool value = false;
        // Once one flag has failed, later ones are not parsed, so *error keeps naming the first
        // bad column. The question built meanwhile is dropped at the check of ok.
        if (ok && !parseYesNo(cellOf(column), &value)) {
            *error = QStringLiteral("%1“%2”列的值%3不是是/否。这一列只能填 是/否、1/0、TRUE/FALSE、Y/N 或留空，"
                                    "请改正后重新导入。")
                         .arg(place, names[column], quoted(cellOf(column).text));
            ok = false;
        }
        return value;
    };

    Question result;
    // A question without a number gets its place in the file, so the
    // presenter can still tell the drawn question by its number.
    result.number = text(Number);
    // converted_ counts the questions accepted so far, numbered or not, and skips blank records.
    // After four questions, an unnumbered fifth gets "5" even if blank rows lie between.
    if (result.number.isEmpty())
        result.number = QString::number(converted_ + 1);
    result.group = text(Group);
    result.subjective = flag(Subjective);
    result.type = text(Type);
    result.stem = text(Stem);
    // Counting up from Option1 needs the four options to stay consecutive in the enum, as the
    // presets must for the loop further down.
    for (int k = 0; k < 4; ++k)
        result.options[k] = text(Option1 + k);
    result.answer = text(Answer);
    result.drawn = flag(Drawn);
    for (int k = 0; k < 3; ++k)
        result.presets[k] = flag(Preset1 + k);
    if (!ok)
        return false;
    if (result.answer.trimmed().isEmpty()) {
        ++emptyAnswers_;
        // The count goes on past the cap while the list stops, and warnings compares the two.
        if (emptyAnswerNumbers_.size() < kNamedEmptyAnswers)
            emptyAnswerNumbers_ << result.number;
    }
    ++converted_;
    *row = std::move(result);
    return true;
}

QStringList RecordConverter::warnings() const
{
    if (emptyAnswers_ == 0)
        return {};
    // With seven empty answers the message gives the total as 7, names the first five and adds 等;
    // with five or fewer it names them all.
    const QString numbers = emptyAnswerNumbers_.join(QStringLiteral("、"))
                          + (emptyAnswers_ > emptyAnswerNumbers_.size() ? QStringLiteral(" 等") : QString());
    // Both values go into one arg call, which fills the places in a single pass, so a % sign in a
    // question's number is not taken for a placeholder.
    return {atPlace(table_, QStringLiteral("有 %1 道题的答案是空的（题号 %2），已照常导入；显隐答案时这些题没有答案可显示。"
                                           "要补上答案，请在文件里填好后重新导入。")
                                .arg(QString::number(emptyAnswers_), numbers))};
}

// All or nothing: *rows is replaced only after every record has converted, so a failure leaves the
// caller's list as it was.
bool questionsFromTable(const SourceTable& table, QList<Question>* rows, QString* error)
{
    RecordConverter converter(table);
    if (!converter.checkHeader(error))
        return false;
    QList<Question> result;
    result.reserve(table.records.size());
    for (const SourceRecord& record : table.records) {
        Question row;
        bool blank = false;
        if (!converter.convert(record, &row, &blank, error))
            return false;
        if (!blank)
            result.append(std::move(row));
    }
    *rows = std::move(result);
    return true;
}
