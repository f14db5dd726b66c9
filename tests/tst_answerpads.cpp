// Every team answering at once (全员作答): what a question offers the phones,
// which choices and keys read as what, and the journal behind the answers:
// a choice is final once submitted, the console learns who answered but not
// what, the reveal rules every team in one step and its undo takes them all
// back, and a restart between the answers and the reveal keeps every answer.
#include "core/bank/Journal.h"
#include "core/contest/AnswerPads.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/contest/Scores.h"
#include "tests/support/ProgramFixture.h"

#include <QFile>
#include <QtTest>

#include <memory>

namespace {

// Team numbers in the script steps are positions in the team list: 0 is 红队, 1 is 黄队, 2 is 蓝队. The
// totals expected in answersRevealAndUndo_data follow from the points here, so changing a number
// means reworking those rows.
ContestRules threeTeams()
{
    ContestRules rules;
    rules.teams = {{"红队", {}}, {"黄队", {}}, {"蓝队", {}}};
    // A right answer is worth 10 and a wrong or missing one -5, so a reveal with only team 0 right
    // totals 10, -5, -5.
    rules.groups.insert("单选组", GroupRule{GroupRule::Kind::Plain, 10, -5, 0, {}});
    // A wrong answer costs nothing here, so in this group's rows only the 20 tells a right team
    // from the others.
    rules.groups.insert("多选组", GroupRule{GroupRule::Kind::Plain, 20, 0, 0, {}});
    rules.groups.insert("判断组", GroupRule{GroupRule::Kind::BuzzIn, 10, -10, -10, {}});
    // The points are a list to pick from, 10 or 20, so no single value exists for ruling every
    // team in one step.
    rules.groups.insert("风险组", GroupRule{GroupRule::Kind::Stakes, 0, 0, 0, {10, 20}});
    return rules;
}

// 不作答组 is left out: its question in padQuestions has two options and a letter for a key, so the
// group alone is what keeps it from the phones.
const QStringList kPadGroups{"单选组", "多选组", "判断组", "简答组", "无字母组", "风险组"};

QuestionValues typed(const QString& number, const QString& group, const QString& type, const QStringList& options,
                     const QString& answer)
{
    QuestionValues q = question(number, group);
    q["题型"] = type;
    const QStringList columns{"选项一", "选项二", "选项三", "选项四"};
    // QStringList::value gives an empty string past the end, so a list of two options fills 选项三
    // and 选项四 with empty text instead of reading out of range.
    for (int i = 0; i < 4; ++i)
        q[columns[i]] = options.value(i);
    q["答案"] = answer;
    return q;
}

// Each group holds exactly one question, so a step that draws a group also settles which question
// comes up. The one in 无字母组 has an option's text, 甲, as its answer where the other choice
// questions have letters.
QList<QuestionValues> padQuestions()
{
    return {
        typed("单1", "单选组", "单选题", {"甲", "乙", "丙"}, "B"),
        typed("多1", "多选组", "多选题", {"甲", "乙", "丙", "丁"}, "A、C"),
        typed("判1", "判断组", "判断题", {}, "√"),
        typed("简1", "简答组", "简答题", {}, "一段话"),
        typed("无1", "无字母组", "单选题", {"甲", "乙"}, "甲"),
        typed("险1", "风险组", "单选题", {"甲", "乙"}, "A"),
        typed("外1", "不作答组", "单选题", {"甲", "乙"}, "A"),
    };
}

// One run of the program's contest over the bank: its scores and answers, its record beside the bank.
struct PadsRun : BankContest {
    // Must stay declared before pads, which is built from it: members are constructed in
    // declaration order, whatever the initialiser list says.
    Scores scores;
    AnswerPads pads;
    // A second PadsRun on the same bankPath is how the tests play a restart: they hand nothing
    // over in memory, so what it knows comes from what the first run stored.
    PadsRun(const QString& bankPath, const ContestRules& rules)
        : BankContest(bankPath, Record::BesideBank)
        , scores(bank, contest, rules)
        , pads(bank, contest, scores, kPadGroups)
    {
    }
};

// Gives an empty array when the file cannot be opened, so a missing record shows up as a failed
// content check in the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test pairs a slot ending in _data with the slot of the same name and runs that one once per
// row, so the two must be renamed together.
class TestAnswerPads : public QObject {
    Q_OBJECT
private slots:
    void offerFollowsTheQuestion_data();
    void offerFollowsTheQuestion();
    void choicesAndKeysRead_data();
    void choicesAndKeysRead();
    void answersRevealAndUndo_data();
    void answersRevealAndUndo();
    void recordTellsWhoAnsweredNotWhat();
};

void TestAnswerPads::offerFollowsTheQuestion_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("subjective");
    // The enum travels through the table as an int, so both the rows and the comparison cast it.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("letters");
    using K = PadOffer::Kind;
    QTest::newRow("single, four options") << "单选题" << QStringList{"a", "b", "c", "d"} << false << int(K::Single) << "ABCD";
    QTest::newRow("single, only the options it has")
        << "单选题" << QStringList{"a", "b", "c"} << false << int(K::Single) << "ABC";
    // A letter belongs to an option's place, not to its rank among the filled ones: with the
    // second empty and the fourth only a blank, the third is still C, giving AC and not AB.
    QTest::newRow("a gap among the options") << "单项选择题" << QStringList{"a", "", "c", " "} << false << int(K::Single) << "AC";
    QTest::newRow("plain choice is single") << "选择题" << QStringList{"a", "b"} << false << int(K::Single) << "AB";
    QTest::newRow("multiple") << "多选题" << QStringList{"a", "b", "c", "d"} << false << int(K::Multiple) << "ABCD";
    QTest::newRow("any number of them") << "不定项选择" << QStringList{"a", "b", "c"} << false << int(K::Multiple) << "ABC";
    QTest::newRow("true or false") << "判断题" << QStringList{} << false << int(K::TrueFalse) << "对错";
    QTest::newRow("是非 is true or false") << "是非题" << QStringList{} << false << int(K::TrueFalse) << "对错";
    // The type alone is not enough: with fewer than two options there is nothing to choose
    // between.
    QTest::newRow("one option is no choice") << "单选题" << QStringList{"a"} << false << int(K::None) << "";
    // Having options is not enough either; the type has to be one of the choice types.
    QTest::newRow("short answer") << "简答题" << QStringList{"a", "b"} << false << int(K::None) << "";
    // The subjective flag overrides a type and options that would otherwise be offered as a single
    // choice.
    QTest::newRow("subjective") << "单选题" << QStringList{"a", "b"} << true << int(K::None) << "";
}

void TestAnswerPads::offerFollowsTheQuestion()
{
    QFETCH(QString, type);
    QFETCH(QStringList, options);
    QFETCH(bool, subjective);
    QFETCH(int, kind);
    QFETCH(QString, letters);
    Question q;
    q.type = type;
    q.subjective = subjective;
    // Options a row does not give keep the Question's default. The rows stay within the four
    // places that the letters A to D stand for.
    for (int i = 0; i < options.size(); ++i)
        q.options[size_t(i)] = options[i];
    const PadOffer offer = padOfferFor(q);
    QCOMPARE(int(offer.kind), kind);
    QCOMPARE(offer.letters, letters);
}

// The two readers differ in tolerance. padChoice takes just the exact letters on offer, while
// padKey reads what a person typed into the bank: blanks, full width, lower case and separators
// are accepted there.
void TestAnswerPads::choicesAndKeysRead_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isAnswer"); // the question's answer (padKey), else a phone's choice (padChoice)
    QTest::addColumn<QString>("read");  // empty: not a choice of the offer
    const QString single = "单选题";
    const QString multiple = "多选题";
    const QString judge = "判断题";
    QTest::newRow("choice: a letter") << single << "B" << false << "B";
    // The single choice question built in choicesAndKeysRead has a blank fourth option, so D is a
    // valid letter that this offer lacks.
    QTest::newRow("choice: a letter not offered") << single << "D" << false << "";
    QTest::newRow("choice: two for a single") << single << "AB" << false << "";
    QTest::newRow("choice: nothing") << single << "" << false << "";
    QTest::newRow("choice: lower case is no letter") << single << "a" << false << "";
    // Letters come back in the offer's order, so CA and AC end up as the same choice when compared
    // with the key.
    QTest::newRow("choice: several in any order") << multiple << "CA" << false << "AC";
    // A repeated letter voids the choice; it is not folded into a single A.
    QTest::newRow("choice: a letter twice") << multiple << "AA" << false << "";
    QTest::newRow("choice: true") << judge << "对" << false << "对";
    QTest::newRow("choice: both true and false") << judge << "对错" << false << "";
    QTest::newRow("choice: a letter for true or false") << judge << "A" << false << "";
    QTest::newRow("key: a letter") << single << " B " << true << "B";
    QTest::newRow("key: full width") << single << "Ｂ" << true << "B";
    QTest::newRow("key: letters with 、") << multiple << "A、C" << true << "AC";
    QTest::newRow("key: letters with commas") << multiple << "c,a" << true << "AC";
    // 甲 is the text of option A, yet it is not turned into that letter.
    QTest::newRow("key: an option's text") << single << "甲" << true << "";
    // Extra words void the whole key; the leading B is not picked out.
    QTest::newRow("key: a letter and words") << single << "B 因为" << true << "";
    QTest::newRow("key: √") << judge << "√" << true << "对";
    QTest::newRow("key: 错误") << judge << "错误" << true << "错";
    QTest::newRow("key: ×") << judge << "×" << true << "错";
    QTest::newRow("key: something else") << judge << "也许" << true << "";
}

void TestAnswerPads::choicesAndKeysRead()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, isAnswer);
    QFETCH(QString, read);
    Question q;
    q.type = type;
    // The options are set for 判断题 too, so its row with A shows the letter refused even though a
    // first option exists.
    q.options = {"甲", "乙", "丙", ""};
    // Gives the multiple choice question its D, while the other types keep a blank fourth option.
    if (type == "多选题")
        q.options[3] = "丁";
    const PadOffer offer = padOfferFor(q);
    const std::optional<QString> got = isAnswer ? padKey(offer, text) : padChoice(offer, text);
    QCOMPARE(got.value_or(QString()), read);
    // What the journal keeps reads back the same.
    if (got)
        QCOMPARE(padChoiceFromBits(offer, padChoiceBits(offer, *got)), *got);
}

void TestAnswerPads::answersRevealAndUndo_data()
{
    // Steps, each a word and its arguments; a "!" after the word: refused.
    //   抽 G: draw group G's question;  答 T X: team T submits X;  揭晓;  撤销: Ctrl+Z;  重启;  滚动: the preview rolls;
    //   出局 T: team T is out of the contest;  划掉 N: the console strikes this run's N-th score event out
    QTest::addColumn<QStringList>("steps");
    // One total per team, in the order of threeTeams, read once after the last step.
    QTest::addColumn<QList<qint64>>("totals");
    QTest::addColumn<QList<int>>("answered"); // who the console shows as answered, after the steps
    QTest::addColumn<bool>("waiting");        // a question waits for its answers or their reveal
    // Differs from waiting once a reveal or a restart has closed the phones: a question can still
    // be held for its reveal, or shown with its results, while no further answer is taken.
    QTest::addColumn<bool>("open");           // the phones may answer
    using L = QList<qint64>;
    using T = QList<int>;
    // The key is B: team 0 gains 10, team 1 loses 5 for A, and team 2 loses the same 5 for not
    // answering.
    QTest::newRow("single: right, wrong, none is wrong")
        << QStringList{"抽 单选组", "答 0 B", "答 1 A", "揭晓"} << L{10, -5, -5} << T{0, 1} << true << false;
    QTest::newRow("answered before the reveal: who, not scored yet")
        << QStringList{"抽 单选组", "答 2 B", "答 0 C"} << L{0, 0, 0} << T{0, 2} << true << true;
    QTest::newRow("a choice is final once submitted")
        << QStringList{"抽 单选组", "答 0 A", "答! 0 B", "揭晓"} << L{-5, -5, -5} << T{0} << true << false;
    // D is beyond the three options and AB is two letters for a single choice. A refused choice
    // does not use up the team's one submission, so team 1 can still send B.
    QTest::newRow("a letter the question lacks")
        << QStringList{"抽 单选组", "答! 0 D", "答! 1 AB", "答 1 B"} << L{0, 0, 0} << T{1} << true << true;
    // The key is AC. CA is the same set and earns 20; A is incomplete and ABC has one too many, so
    // both earn 0.
    QTest::newRow("multiple: only all of the key is right")
        << QStringList{"抽 多选组", "答 0 CA", "答 1 A", "答 2 ABC", "揭晓"} << L{20, 0, 0} << T{0, 1, 2} << true << false;
    // The key √ reads as 对. Team 2's refused A leaves it without an answer, and it is ruled wrong
    // at -10 like team 1.
    QTest::newRow("true or false, buzz-in group's points")
        << QStringList{"抽 判断组", "答 0 对", "答 1 错", "答! 2 A", "揭晓"} << L{10, -10, -10} << T{0, 1} << true << false;
    QTest::newRow("a second reveal is refused")
        << QStringList{"抽 单选组", "答 0 B", "揭晓", "揭晓!"} << L{10, -5, -5} << T{0} << true << false;
    // The undo restores the totals and keeps both answers, but does not open the phones again.
    QTest::newRow("undo takes the whole reveal back, answers stay")
        << QStringList{"抽 单选组", "答 0 B", "答 1 B", "揭晓", "撤销"} << L{0, 0, 0} << T{0, 1} << true << false;
    // The number is an index into runEvents, so 1 names just one of the three rulings; all three
    // totals return to 0 nonetheless.
    QTest::newRow("striking one team's ruling strikes the whole reveal")
        << QStringList{"抽 单选组", "答 0 B", "揭晓", "划掉 1"} << L{0, 0, 0} << T{0} << true << false;
    QTest::newRow("reveal again after the undo")
        << QStringList{"抽 单选组", "答 0 B", "揭晓", "撤销", "揭晓"} << L{10, -5, -5} << T{0} << true << false;
    QTest::newRow("closed after the reveal")
        << QStringList{"抽 单选组", "答 0 B", "揭晓", "答! 1 B"} << L{10, -5, -5} << T{0} << true << false;
    // Team 0 and team 2 still count as answered after the restart, but the phones stay closed, so
    // team 1 can no longer answer. Only AC matches the key, giving 20, 0, 0.
    QTest::newRow("restart keeps the answers, the reveal rules them")
        << QStringList{"抽 多选组", "答 0 AC", "答 2 D", "重启", "答! 1 A", "揭晓"} << L{20, 0, 0} << T{0, 2} << true << false;
    QTest::newRow("restart, then the reveal's undo brings the answers back")
        << QStringList{"抽 单选组", "答 0 B", "重启", "揭晓", "撤销"} << L{0, 0, 0} << T{0} << true << false;
    // The totals survive the restart while the answers are no longer shown: once revealed, a
    // question is finished and is not taken up again.
    QTest::newRow("restart after the reveal: nothing waits")
        << QStringList{"抽 单选组", "答 0 B", "揭晓", "重启", "揭晓!"} << L{10, -5, -5} << T{} << false << false;
    QTest::newRow("restart with no answer: nothing waits")
        << QStringList{"抽 单选组", "重启", "答! 0 B"} << L{0, 0, 0} << T{} << false << false;
    QTest::newRow("the draw undone: its answers go with it")
        << QStringList{"抽 单选组", "答 0 B", "撤销", "揭晓!"} << L{0, 0, 0} << T{} << false << false;
    QTest::newRow("the preview rolling closes it")
        << QStringList{"抽 单选组", "滚动", "答! 0 B"} << L{0, 0, 0} << T{} << false << false;
    QTest::newRow("a group not named in pads=")
        << QStringList{"抽 不作答组", "答! 0 A", "揭晓!"} << L{0, 0, 0} << T{} << false << false;
    QTest::newRow("a short answer question is no pad question")
        << QStringList{"抽 简答组", "答! 0 A"} << L{0, 0, 0} << T{} << false << false;
    // The answer is taken, since the offer depends on the options and not on the key. The refused
    // reveal changes nothing: the question stays open and the answer stays in place.
    QTest::newRow("an answer that names no letter cannot be ruled")
        << QStringList{"抽 无字母组", "答 0 A", "揭晓!"} << L{0, 0, 0} << T{0} << true << true;
    // 3 is one past the last team and -1 lies below the first, so both ends of the range are
    // tried.
    QTest::newRow("a team the rules do not name")
        << QStringList{"抽 单选组", "答! 3 B", "答! -1 B", "答 0 B"} << L{0, 0, 0} << T{0} << true << true;
    // Team 1 stays at 0, whereas team 0, which is in the contest and silent, is ruled wrong at -5.
    QTest::newRow("a team out is neither asked nor ruled")
        << QStringList{"出局 1", "抽 单选组", "答! 1 B", "答 2 B", "揭晓"} << L{-5, 0, 10} << T{2} << true << false;
    QTest::newRow("a stakes group cannot be ruled at once")
        << QStringList{"抽 风险组", "答 0 A", "揭晓!"} << L{0, 0, 0} << T{0} << true << true;
}

// Plays a row's steps in order against one run, checking after each that it was accepted or
// refused as marked. The row's expected values are compared once, after the last step.
void TestAnswerPads::answersRevealAndUndo()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, totals);
    QFETCH(QList<int>, answered);
    QFETCH(bool, waiting);
    QFETCH(bool, open);
    TestBank bank(padQuestions());
    // Held by pointer so that the restart step can destroy the run and build another on the same
    // bank.
    auto run = std::make_unique<PadsRun>(bank.path(), threeTeams());
    std::optional<int> answeringBefore;
    for (const QString& step : steps) {
        QStringList words = step.split(u' ');
        QString word = words.takeFirst();
        const bool refused = word.endsWith(u'!');
        if (refused)
            word.chop(1);
        QString error;
        // Steps that report no outcome leave this true, so a "!" on 抽, 出局 or 滚动 would fail the
        // row.
        bool done = true;
        if (word == "抽") {
            run->draw(words.value(0));
            QVERIFY2(run->contest.current() && run->contest.current()->group == words.value(0), qPrintable(step));
        } else if (word == "答") {
            done = run->pads.submit(words.value(0).toInt(), words.value(1), &error);
        } else if (word == "揭晓") {
            // Taken before the reveal, since the check at the end needs the turn as it stood
            // before the rulings were made.
            answeringBefore = run->scores.answeringTeam();
            done = run->pads.reveal(&error);
        } else if (word == "撤销") {
            // Undo goes through scores for draws as well as rulings: with no reveal made yet, the
            // newest thing to take back is the draw itself.
            done = run->scores.undoNewest(&error);
        } else if (word == "重启") {
            // The old run has to be gone before the new one opens the same files. Assigning
            // straight away would construct the second while the first still lived.
            run.reset();
            run = std::make_unique<PadsRun>(bank.path(), threeTeams());
        } else if (word == "划掉") {
            done = run->scores.strike(run->scores.runEvents().value(words.value(0).toInt()).id, &error);
        } else if (word == "出局") {
            const int out = words.value(0).toInt();
            // Captured by value because the callback outlives this branch. It belongs to this
            // run's pads, so a 重启 after 出局 would start with it unset.
            run->pads.setBarred([out](int team) { return team == out; });
        } else if (word == "滚动") {
            run->contest.pressDraw();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
        QVERIFY2(done != refused, qPrintable(step + (error.isEmpty() ? QString() : " — " + error)));
        if (refused)
            QVERIFY2(!error.isEmpty(), qPrintable(step + " refused without a word"));
    }
    QCOMPARE(run->scores.totals(), totals);
    QList<int> shown;
    // The bound matches the three teams of threeTeams.
    for (int team = 0; team < 3; ++team)
        if (run->pads.hasAnswered(team))
            shown << team;
    QCOMPARE(shown, answered);
    QCOMPARE(run->pads.hasQuestion(), waiting);
    QCOMPARE(run->pads.isOpen(), open);
    // A reveal's rulings leave the turn where it was.
    if (run->pads.revealed() && answeringBefore)
        QCOMPARE(run->scores.answeringTeam(), *answeringBefore);
}

// Follows one wrong answer through the record: first hidden behind the fact that it was submitted,
// then spelled out by the reveal.
void TestAnswerPads::recordTellsWhoAnsweredNotWhat()
{
    TestBank bank(padQuestions());
    PadsRun run(bank.path(), threeTeams());
    run.draw("多选组");
    QString error;
    QVERIFY2(run.pads.submit(1, "BD", &error), qPrintable(error));
    const QString recordPath = contestRecordFileBeside(bank.path());
    QByteArray record = readAll(recordPath);
    // Each record line ends with a line break, so the split leaves an empty last piece and the
    // last line is the one before it: "a\nb\n" gives three pieces and index 1. For an empty file
    // the index is -1, and value returns an empty array.
    QByteArray last = record.split('\n').value(record.split('\n').size() - 2);
    QVERIFY2(last.contains("黄队 已提交") && !last.contains("BD"), last.constData());
    // The program itself holds the choice all along; only the record leaves it out.
    QCOMPARE(run.pads.choiceOf(1), QString("BD"));
    QVERIFY(run.pads.reveal(&error));
    record = readAll(recordPath);
    // The reveal's line names every team's choice, and each ruling is a line of its own with the team's total.
    QVERIFY2(record.contains("答案 AC：红队 未答 错；黄队 BD 错；蓝队 未答 错"), record.constData());
    // BD is wrong and a wrong answer in 多选组 is worth 0, so both the ruling and the total read 0.
    QCOMPARE(record.count(",黄队,0,0"), 1);
    QCOMPARE(run.pads.results().value(1), (PadResult{1, "黄队", "BD", false}));
    // The undo is one step, its confirmation names every team.
    const std::optional<Scores::UndoTarget> undo = run.scores.newestUndo();
    // Checked first because the next line dereferences the optional.
    QVERIFY(undo);
    QCOMPARE(undo->label, QString("撤销：揭晓第多1题（红队 0，黄队 0，蓝队 0）"));
}

// Needs no window system: this macro sets up a core application only.
QTEST_GUILESS_MAIN(TestAnswerPads)
#include "tst_answerpads.moc"
