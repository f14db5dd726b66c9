// quizdraw-bank scores and check with teams: the standings with shared
// ranks, the workbook of standings and score history, and a bad 比赛.ini.
#include "tests/tool/ToolTestSupport.h"

#include "core/bank/Database.h"
#include "core/contest/Contest.h"
#include "core/contest/Scores.h"
#include "formats/XlsxReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QtTest>
#include <memory>

namespace {

// A start of 100 lets a team lose points and stay above zero. The stakes of 风险题 include the 20
// that playContest() chooses; 必答题 has no line here and its right answers are expected to bring 10.
const QByteArray kFourTeams = "[contest]\nstart=100\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n"
                              "[rules]\n风险题=10/20/30\n";

// Each row of a sheet of the workbook, its header first, as the program's
// own reader reads it back: its cells' texts, whole numbers without a decimal.
QList<QStringList> sheetRows(const QString& path, const QString& sheet)
{
    SourceTable table;
    QString error;
    // A failed read gives an empty list and a warning, so the caller's comparison fails and the
    // log says why.
    if (!parseXlsx(fileBytes(path), path, sheet, &table, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    QList<QStringList> rows;
    // The list holds just the header, which has to be in rows before the records because its
    // length sets theirs.
    for (const QList<SourceCell>* cells : {&table.header}) {
        QStringList row;
        for (const SourceCell& cell : *cells)
            row << cell.text;
        rows << row;
    }
    // as_const keeps the loop from detaching the shared list, which would copy it.
    for (const SourceRecord& record : std::as_const(table.records)) {
        QStringList row;
        for (const SourceCell& cell : record.cells)
            row << cell.text;
        // A record may end before the header does. Filling it with empty texts lets the tests
        // write out full rows: eight cells under a header of ten get two empty ones. A longer
        // record is left as it is.
        while (row.size() < rows.first().size())
            row << QString();
        rows << row;
    }
    return rows;
}

} // namespace

class TestScoreTool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void printsStandingsWithSharedRanks();
    void workbookHoldsStandingsAndHistory();
    void pdfReportFromTheTool();
    void badRulesFileIsReported();
    void noTeamsNoScores();

private:
    // A contest in the bank: 蓝队 30 ahead, 红队 and 黄队 tied, a manual
    // change struck out, a stake lost, all after an earlier contest.
    void playContest();
    // Each test runs in a program directory of its own.
    std::unique_ptr<TestDirectories> dir_;
};

void TestScoreTool::init()
{
    // Made first, as the bank and the rules go below it; assigning also releases a directory still
    // held.
    dir_ = std::make_unique<TestDirectories>();
    // Two questions of 必答题, so either may be drawn, but one of 风险题, so its number in the history
    // is certain to be 3.
    QVERIFY(createBank("data/数据库.db", {sampleRow("1", "必答题"), sampleRow("2", "必答题"), sampleRow("3", "风险题")},
                       bankPassword()));
    writeFile("data/比赛.ini", kFourTeams);
}

void TestScoreTool::cleanup()
{
    dir_.reset();
}

// A failed check in here ends this function only, not the test that called it.
void TestScoreTool::playContest()
{
    QStringList problems;
    const ContestRules rules = readContestRules("data/比赛.ini", &problems);
    QVERIFY(problems.isEmpty());
    QuestionStore store;
    QString error;
    QVERIFY2(store.open("data/数据库.db", bankPassword(), &error), qPrintable(error));
    // Each object refers to the ones before it, so the order matters. They are destroyed in
    // reverse when the function ends, before the test runs the tool on the same bank.
    ContestBank bank(store);
    Contest contest(bank);
    Scores scores(bank, contest, rules);
    // error is captured by reference and read after the step has run, so it holds that step's
    // message. A failed step is recorded, but the play goes on.
    auto ok = [&](bool done) { QVERIFY2(done, qPrintable(error)); };
    // Teams count from 0 here, so 3 is 绿队: 100 + 50 = 150, until the new contest puts everyone
    // back to 100.
    ok(scores.adjust(3, 50, "上一场", &error));
    ok(scores.startNewContest(&error));
    contest.chooseGroup("必答题");
    contest.pressDraw();
    contest.pressDraw();
    // No team is chosen: the turn passes from 红队 to 黄队 to 蓝队 with each ruling, all on the same
    // question.
    ok(scores.rule(true, &error));  // 红队 +10
    ok(scores.rule(true, &error));  // 黄队 +10
    ok(scores.rule(false, &error)); // 蓝队 0
    // 蓝队 gained nothing from its ruling, so 100 + 30 = 130.
    ok(scores.adjust(2, 30, "裁判组复核", &error));
    ok(scores.adjust(0, 5, "误加", &error));
    // Has to follow the adjustment directly, because last() is what picks it. 红队 goes from 115
    // back to 110.
    ok(scores.strike(scores.runEvents().last().id, &error));
    contest.chooseGroup("风险题");
    contest.pressDraw();
    contest.pressDraw();
    // 绿队 would not be next in turn by itself, so it is named before the stake is set. The wrong
    // answer then takes the 20 staked: 100 - 20 = 80.
    scores.chooseAnsweringTeam(3);
    ok(scores.chooseStake(20, &error));
    ok(scores.rule(false, &error)); // 绿队 -20
}

void TestScoreTool::printsStandingsWithSharedRanks()
{
    playContest();
    const Run run = runTool({"scores"}, {}, dir_->programDir());
    QCOMPARE(run.status, 0);
    // Two teams share rank 2, so the next rank is 4 and 3 is left out.
    QCOMPARE(run.out, (QStringList{"名次\t队伍\t总分", "1\t蓝队\t130", "2\t红队\t110", "2\t黄队\t110", "4\t绿队\t80"}));
}

// In 各组得分 the 30 of 蓝队 under 必答题 is the manual change made while that group was on, not a ruling.
// Groups and start add up to the total: 30 + 0 + 100 = 130.
void TestScoreTool::workbookHoldsStandingsAndHistory()
{
    playContest();
    const Run run = runTool({"scores", "--xlsx", "比分.xlsx"}, {}, dir_->programDir());
    QCOMPARE(run.status, 0);
    // One change and the new contest, three rulings, two changes, the stake and its ruling make
    // nine. Striking marks an event and adds none.
    QVERIFY2(run.out.last().contains("9 条记分记录"), qPrintable(run.out.join('\n')));

    QCOMPARE(
        sheetRows("比分.xlsx", "名次"),
        (QList<QStringList>{
            {"名次", "队伍", "总分"}, {"1", "蓝队", "130"}, {"2", "红队", "110"}, {"2", "黄队", "110"}, {"4", "绿队", "80"}}));
    // A stage for each run of rulings in one group; the struck change counts for nothing.
    QCOMPARE(sheetRows("比分.xlsx", "各组得分"), (QList<QStringList>{{"名次", "队伍", "必答题", "风险题", "开始分", "总分"},
                                                                     {"1", "蓝队", "30", "0", "100", "130"},
                                                                     {"2", "红队", "10", "0", "100", "110"},
                                                                     {"2", "黄队", "10", "0", "100", "110"},
                                                                     {"4", "绿队", "0", "-20", "100", "80"}}));
    QList<QStringList> history = sheetRows("比分.xlsx", "记分记录");
    // The header and nine events.
    QCOMPARE(history.size(), 10);
    // Takes the header off as well, so the indexes below count events from 0.
    QCOMPARE(history.takeFirst(),
             (QStringList{"时间", "动作", "队伍", "组别", "题号", "题目", "分数变化", "总分", "说明", "已撤销"}));
    // Times differ from run to run, so they are only checked for being there and then removed.
    // That moves the columns: 3 is now 题号 and 4 is 题目.
    for (QStringList& row : history) {
        QVERIFY2(!row.value(0).isEmpty(), "every event has its time");
        row.removeFirst();
    }
    const QString asked = history[2][4];
    const QString staked = history[7][4];
    // The question drawn from 必答题 is not known beforehand, so the first ruling's own number and
    // text stand in the expected rows; this checks that the next four events name the same
    // question. The stake changes no score. The struck 5 is still listed, with a total of 110 that
    // leaves it out.
    QCOMPARE(history, (QList<QStringList>{
                          {"加减分", "绿队", "", "", "", "50", "150", "上一场", "否"},
                          {"新比赛", "", "", "", "", "", "100", "", "否"},
                          {"评判", "红队", "必答题", history[2][3], asked, "10", "110", "答对", "否"},
                          {"评判", "黄队", "必答题", history[2][3], asked, "10", "110", "答对", "否"},
                          {"评判", "蓝队", "必答题", history[2][3], asked, "0", "100", "答错", "否"},
                          {"加减分", "蓝队", "必答题", history[2][3], asked, "30", "130", "裁判组复核", "否"},
                          {"加减分", "红队", "必答题", history[2][3], asked, "5", "110", "误加", "是"},
                          {"押分", "绿队", "风险题", "3", staked, "", "100", "押 20 分", "否"},
                          {"评判", "绿队", "风险题", "3", staked, "-20", "80", "答错", "否"},
                      }));
    // Each ruling names the question it was about, as it was drawn.
    QVERIFY(!asked.isEmpty() && !staked.isEmpty() && asked != staked);
    // Compared with itself above, an empty number would have passed.
    QVERIFY(!history[2][3].isEmpty());

    // An existing file is kept unless --overwrite says otherwise.
    QCOMPARE(runTool({"scores", "--xlsx", "比分.xlsx"}, {}, dir_->programDir()).status, 1);
    QCOMPARE(runTool({"scores", "--xlsx", "比分.xlsx", "--overwrite"}, {}, dir_->programDir()).status, 0);
}

void TestScoreTool::pdfReportFromTheTool()
{
    playContest();
    writeFile("data/字号大小.ini", "[title]\ntext=区中学生知识竞赛\n");
    // Called as a library, with no Qt Gui started, the report is refused, and says why.
    const Run inProcess = runTool({"scores", "--pdf", "库.pdf"}, {}, dir_->programDir());
    // Relies on this test program having no QGuiApplication, see its main below.
    QCOMPARE(inProcess.status, 1);
    QVERIFY2(inProcess.err.join(u'\n').contains(QStringLiteral("图形界面")), qPrintable(inProcess.err.join(u'\n')));

    // The real program, in a process of its own, can start the Qt Gui that the report needs.
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tells the tool where the bank is, as an absolute path. The report's relative name works
    // because the child inherits the current directory.
    environment.insert(QStringLiteral("QUIZDRAW_DATA"), QDir::current().absoluteFilePath(QStringLiteral("data")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool picks its own
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUIZDRAW_BANK_TOOL),
               {QStringLiteral("scores"), QStringLiteral("--pdf"), QStringLiteral("报告.pdf")});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QVERIFY(QString::fromUtf8(tool.readAllStandardOutput()).contains(QStringLiteral("已把成绩报告写到")));
    QVERIFY(fileBytes("报告.pdf").startsWith("%PDF-"));

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed: the report's text goes unchecked");
    QProcess text;
    // -layout keeps the cells of a table row on one line; simplified() below then reduces the gaps
    // to single spaces, so a row can be looked for as "1 蓝队 30 0 130".
    text.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("报告.pdf"), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text.readAllStandardOutput()).split(u'\n'))
        lines << line.simplified();
    // The CJK fonts map a few characters to radicals' code points: compatibility form on both sides.
    const QString all = lines.join(u'\n').normalized(QString::NormalizationForm_KC);
    for (const QString& expected :
         {QStringLiteral("区中学生知识竞赛"), QStringLiteral("第一 蓝队 130"), QStringLiteral("并列第二 红队 110"),
          QStringLiteral("第四 绿队 80"), QStringLiteral("名次 队伍 必答题"), QStringLiteral("1 蓝队 30 0 130"),
          QStringLiteral("4 绿队 0 -20 80"), QStringLiteral("评委签字"), QStringLiteral("评委5：")})
        QVERIFY2(all.contains(expected.normalized(QString::NormalizationForm_KC)),
                 qPrintable(expected + QStringLiteral(" is not in:\n") + all));
}

void TestScoreTool::badRulesFileIsReported()
{
    writeFile("data/比赛.ini", "[teams]\n1=红队,1\n2=黄队,Y\n3=红队\n");
    // The messages name the file by its absolute path.
    const QString file = QFileInfo("data/比赛.ini").absoluteFilePath();
    const Run scores = runTool({"scores"}, {}, dir_->programDir());
    // The same status as phones gives for a wrong value in the file.
    QCOMPARE(scores.status, 3);
    QVERIFY(scores.out.isEmpty());
    const QString said = scores.err.join('\n');
    QVERIFY2(said.contains(file + " 第 3 行") && said.contains("“Y”是程序自己用的键"), qPrintable(said));
    QVERIFY2(said.contains(file + " 第 4 行") && said.contains("队伍“红队”写了两次"), qPrintable(said));

    const Run check = runTool({"check"}, {}, dir_->programDir());
    QCOMPARE(check.status, 3);
    QStringList reported;
    // check reports on standard output, among its other lines, so only those about the settings
    // file are kept.
    for (const QString& line : check.out)
        if (line.startsWith("问题：比赛设置文件"))
            reported << line;
    // Must come before the indexing below: with fewer than two lines the test ends here.
    QCOMPARE(reported.size(), 2);
    QVERIFY2(reported[0].contains("第 3 行") && reported[1].contains("第 4 行"), qPrintable(reported.join('\n')));
}

void TestScoreTool::noTeamsNoScores()
{
    QFile::remove("data/比赛.ini");
    const Run run = runTool({"scores"}, {}, dir_->programDir());
    // No teams is status 1, apart from the 3 of a file with mistakes.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.join('\n').contains("没有队伍"), qPrintable(run.err.join('\n')));
    // And check finds nothing wrong with a contest without teams.
    const Run check = runTool({"check"}, {}, dir_->programDir());
    for (const QString& line : check.out)
        QVERIFY2(!line.contains("比赛设置文件"), qPrintable(line));
}

// QCoreApplication only: with QTEST_MAIN a Qt Gui would be running and pdfReportFromTheTool()
// could not see the refusal.
QTEST_GUILESS_MAIN(TestScoreTool)
#include "tst_scoretool.moc"
