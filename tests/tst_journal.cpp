// The journal inside the bank: a process killed at any step of a draw, an
// undo, a reset or an import leaves the journal, the marks and the record
// agreeing after a restart; two programs drawing from one group never draw a
// question twice; a read-only bank remembers its draws; changes made from
// outside by the bank tool are noticed before an undo.
#include "core/bank/BankWriter.h"
#include "core/bank/Journal.h"
#include "core/bank/JournalTransaction.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/files/Files.h"
#include "tests/support/PermissionsBind.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

namespace {

const char kChildVariable[] = "QUIZDRAW_JOURNAL_CHILD";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rowids marked drawn.
QSet<qint64> markedRows(const QString& bankPath)
{
    const QVariantList marks = columnValues(bankPath, "是否抽过");
    QSet<qint64> marked;
    for (int i = 0; i < marks.size(); ++i)
        if (marks[i].toInt() == 1)
            marked << i + 1;
    return marked;
}

// A program over the bank in folder, with its record beside the bank.
struct JournalProgram : BankContest {
    explicit JournalProgram(const QString& bankPath)
        : BankContest(bankPath, Record::BesideBank)
    {
    }
};

const QList<QuestionValues> kFourQuestions = {question("1", "必答题"), question("2", "必答题"), question("3", "必答题"),
                                              question("4", "必答题")};

// A bank of one question, drawn, undone and drawn again within one second
// (09:00 in UTC+8): three record lines, the first and the last alike.
bool drawUndoAndDrawAgain(const QString& bankPath, QString* error)
{
    if (!createBank(bankPath, {question("1", "必答题")}, error))
        return false;
    JournalProgram p(bankPath);
    ContestRecord pinned(contestRecordFileBeside(bankPath));
    pinned.clock = [] { return QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600); };
    p.bank.setRecord(pinned);
    p.contest.chooseGroup("必答题");
    p.draw();
    const bool undone = p.contest.undoLastDraw();
    p.draw();
    if (!undone)
        *error = QStringLiteral("the draw was not undone");
    return undone;
}

// What a child does before the step it is killed at: the action's setup
// runs unhooked, then the action itself with the hook armed.
void runCrashChild(const QString& action, JournalStep step, const QString& bankPath)
{
    JournalProgram p(bankPath);
    p.contest.chooseGroup("必答题");
    if (action == "undo" || action == "reset")
        p.draw();
    setJournalStepHook([step](JournalStep reached) {
        if (reached == step)
            killThisProcess();
    });
    QString error;
    if (action == "draw") {
        p.draw();
    } else if (action == "undo") {
        p.contest.undoLastDraw();
    } else if (action == "reset") {
        p.contest.resetMarks(&error);
    } else if (action == "import") {
        // As the bank tool imports: its own connection, then the record caught up.
        p.store.close();
        DatabaseConnection connection;
        if (!connection.open(bankPath, bankPassword(), &error))
            qFatal("%s", qPrintable(error));
        BankWriter writer(connection, ImportMode::Replace);
        Question fresh;
        fresh.number = "新1";
        fresh.group = "必答题";
        fresh.stem = "新题";
        fresh.answer = "A";
        if (!writer.begin(&error) || !writer.add(fresh, &error) || !writer.commit(&error))
            qFatal("%s", qPrintable(error));
        if (catchUpRecordFile(connection, contestRecordFileBeside(bankPath), nullptr, &error))
            journalStep(JournalStep::Recorded);
    }
}

// Draws count questions from 必答题 with every commit slowed, so that the
// other copy's draws fall inside it.
void runRaceChild(int count, const QString& bankPath)
{
    JournalProgram p(bankPath);
    setJournalStepHook([](JournalStep reached) {
        if (reached == JournalStep::Journaled)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    });
    p.contest.chooseGroup("必答题");
    for (int i = 0; i < count; ++i)
        p.draw();
}

int runChild(const QStringList& arguments)
{
    if (arguments.value(0) == "race") {
        runRaceChild(arguments.value(1).toInt(), arguments.value(2));
        return 0;
    }
    runCrashChild(arguments.value(0), JournalStep(arguments.value(1).toInt()), arguments.value(2));
    return 0;
}

// Runs the bank tool on bankPath; fails the test when it does not succeed.
bool runTool(const QStringList& arguments, const QString& bankPath)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUIZDRAW_DATA", QFileInfo(bankPath).absolutePath());
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(QUIZDRAW_BANK_TOOL), arguments + QStringList{"--bank", bankPath});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning("%s", tool.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void killedAtEachStepLeavesJournalMarksAndRecordAgreeing_data();
    void killedAtEachStepLeavesJournalMarksAndRecordAgreeing();
    void twoProgramsNeverDrawTheSameQuestion();
    void recordCatchesUpWithoutRepeatingLines();
    void olderRecordWithIsoTimesIsCaughtUpWithoutRepeats();
    void readOnlyBankNeverRepeatsWithinARun();
    void outsideChangesBeforeAnUndo_data();
    void outsideChangesBeforeAnUndo();
    void resetOfOneGroupForgetsOnlyItsDraws();
    void transactionKeepsOnlyWhatItCommits_data();
    void transactionKeepsOnlyWhatItCommits();
};

void TestJournal::killedAtEachStepLeavesJournalMarksAndRecordAgreeing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("happened"); // whether the action stands after the restart
    const struct {
        const char* name;
        JournalStep step;
        bool happened;
    } steps[] = {
        {"marks written", JournalStep::Changed, false},
        {"journal row written", JournalStep::Journaled, false},
        {"committed", JournalStep::Committed, true},
        {"record line written", JournalStep::Recorded, true},
    };
    for (const QString& action :
         {QStringLiteral("draw"), QStringLiteral("undo"), QStringLiteral("reset"), QStringLiteral("import")})
        for (const auto& s : steps)
            QTest::addRow("%s, killed after: %s", qPrintable(action), s.name) << action << int(s.step) << s.happened;
}

void TestJournal::killedAtEachStepLeavesJournalMarksAndRecordAgreeing()
{
    QFETCH(QString, action);
    QFETCH(int, step);
    QFETCH(bool, happened);
    TestDirectories dirs;
    QString error;
    // Question 4 was drawn in an earlier run, before any journal.
    QList<QuestionValues> questions = kFourQuestions;
    questions[3] = question("4", "必答题", 1);
    QVERIFY2(createBank(dirs.bankPath(), questions, &error), qPrintable(error));

    QProcess* child = startChild(kChildVariable, {action, QString::number(step), dirs.bankPath()}, this);
    QVERIFY(child->waitForFinished(30000));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);

    // The restart: the program catches the record up as it starts.
    {
        JournalProgram restarted(dirs.bankPath());
    }
    const QList<JournalEntry> journal = journalOf(dirs.bankPath());
    const QString kind = action == "draw"  ? JournalKind::Draw
                       : action == "undo"  ? JournalKind::Undo
                       : action == "reset" ? JournalKind::Reset
                                           : JournalKind::NewBank;
    QCOMPARE(!journal.isEmpty() && journal.last().kind == kind, happened);

    // The record holds every journal row once, in order, and nothing else.
    QByteArray expected = "\xEF\xBB\xBF" + contestRecordHeader();
    for (const JournalEntry& entry : journal)
        expected += journalRecordLine(entry);
    QCOMPARE(readAll(contestRecordFileBeside(dirs.bankPath())), journal.isEmpty() ? QByteArray() : expected);

    // The marks are what the journal says, starting from the earlier run's.
    QSet<qint64> replayed{4};
    for (const JournalEntry& entry : journal) {
        if (entry.kind == JournalKind::Draw)
            replayed << entry.question;
        else if (entry.kind == JournalKind::Undo)
            replayed.remove(entry.question);
        else
            replayed.clear(); // a reset of every group, or an import of undrawn questions
    }
    QCOMPARE(markedRows(dirs.bankPath()), replayed);
    // A draw that was undone is flagged so.
    for (const JournalEntry& entry : journal)
        if (entry.kind == JournalKind::Draw)
            QCOMPARE(entry.undone, action == "undo" && happened);
}

void TestJournal::twoProgramsNeverDrawTheSameQuestion()
{
    TestDirectories dirs;
    QString error;
    QList<QuestionValues> questions;
    for (int i = 1; i <= 8; ++i)
        questions << question(QString::number(i), "必答题");
    QVERIFY2(createBank(dirs.bankPath(), questions, &error), qPrintable(error));
    {
        // Both copies find the bank already in write-ahead mode, as a started program leaves it.
        JournalProgram first(dirs.bankPath());
    }
    // Each copy tries to draw the whole group: together they ask twice too many.
    QProcess* one = startChild(kChildVariable, {"race", "8", dirs.bankPath()}, this);
    QProcess* two = startChild(kChildVariable, {"race", "8", dirs.bankPath()}, this);
    QVERIFY(one->waitForFinished(60000) && two->waitForFinished(60000));
    QCOMPARE(one->exitCode(), 0);
    QCOMPARE(two->exitCode(), 0);

    QList<qint64> drawn;
    for (const JournalEntry& entry : journalOf(dirs.bankPath()))
        if (entry.kind == JournalKind::Draw)
            drawn << entry.question;
    QCOMPARE(drawn.size(), 8);
    QCOMPARE(QSet<qint64>(drawn.begin(), drawn.end()).size(), 8);
    QCOMPARE(markedRows(dirs.bankPath()).size(), 8);
    QCOMPARE(readAll(contestRecordFileBeside(dirs.bankPath())).count("抽题"), 8);
}

void TestJournal::recordCatchesUpWithoutRepeatingLines()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(drawUndoAndDrawAgain(dirs.bankPath(), &error), qPrintable(error));
    const QString recordPath = contestRecordFileBeside(dirs.bankPath());
    const QByteArray whole = readAll(recordPath);
    QCOMPARE(whole.count("\r\n"), 4);
    QList<QByteArray> lines = whole.mid(3).split('\n');
    lines.removeLast();
    QCOMPARE(lines.takeFirst() + '\n', contestRecordHeader());

    // The presenter's own file, with a line of theirs, lost the last two lines.
    QFile file(recordPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xEF\xBB\xBF" + lines[0] + "\n" + "备注,第一轮\r\n");
    file.close();
    int appended = 0;
    DatabaseConnection connection;
    QVERIFY2(connection.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    QVERIFY2(catchUpRecordFile(connection, recordPath, &appended, &error), qPrintable(error));
    QCOMPARE(appended, 2);
    QCOMPARE(readAll(recordPath), "\xEF\xBB\xBF" + lines[0] + "\n备注,第一轮\r\n" + lines[1] + "\n" + lines[2] + "\n");
    // Caught up once, nothing more is added.
    QVERIFY2(catchUpRecordFile(connection, recordPath, &appended, &error), qPrintable(error));
    QCOMPARE(appended, 0);
}

void TestJournal::olderRecordWithIsoTimesIsCaughtUpWithoutRepeats()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(drawUndoAndDrawAgain(dirs.bankPath(), &error), qPrintable(error));
    const QString recordPath = contestRecordFileBeside(dirs.bankPath());
    // The file as an older version wrote it: ISO times and no header; the
    // third line, alike to the first, was lost to a kill.
    const QByteArray old = "\xEF\xBB\xBF"
                           "2026-05-01T09:00:00+08:00,抽题,必答题,1,单选题,题1\r\n"
                           "2026-05-01T09:00:00+08:00,撤销,必答题,1,单选题,题1\r\n";
    QFile file(recordPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(old);
    file.close();

    DatabaseConnection connection;
    QVERIFY2(connection.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    int appended = 0;
    QVERIFY2(catchUpRecordFile(connection, recordPath, &appended, &error), qPrintable(error));
    QCOMPARE(appended, 1);
    const QList<JournalEntry> journal = journalOf(dirs.bankPath());
    QCOMPARE(readAll(recordPath), old + journalRecordLine(journal.last()));
    QVERIFY2(!journalRecordLine(journal.last()).contains('T'), journalRecordLine(journal.last()).constData());
    QVERIFY2(catchUpRecordFile(connection, recordPath, &appended, &error), qPrintable(error));
    QCOMPARE(appended, 0);
}

void TestJournal::readOnlyBankNeverRepeatsWithinARun()
{
    TestDirectories dirs;
    QString error;
    QList<QuestionValues> questions;
    for (int i = 1; i <= 30; ++i)
        questions << question(QString::number(i), "必答题");
    questions << question("其他", "抢答题");
    QVERIFY2(createBank(dirs.bankPath(), questions, &error), qPrintable(error));
    const QString folder = QFileInfo(dirs.bankPath()).absolutePath();
    const auto mode = QFile::permissions(folder);
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(folder, mode); });
    const QByteArray before = readAll(dirs.bankPath());
    PermissionsBind bind;
    if (canWriteInFolder(folder))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");

    QuestionStore store;
    QVERIFY2(store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    QVERIFY(store.isReadOnly());
    ContestBank bank(store);
    Contest contest(bank);
    QSignalSpy nothingLeft(&contest, &Contest::nothingLeft);
    QSignalSpy failed(&contest, &Contest::failed);
    contest.chooseGroup("必答题");
    QSet<QString> seen;
    for (int draw = 1; draw <= 30; ++draw) {
        contest.pressDraw();
        contest.pressDraw();
        QVERIFY(contest.current());
        QVERIFY2(!seen.contains(contest.current()->number), qPrintable(contest.current()->number));
        seen << contest.current()->number;
        QCOMPARE(contest.counts(), (GroupCounts{30, 30 - draw}));
    }
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(nothingLeft.size(), 1);
    // Another group's count is its own; an undo gives the question back for this run.
    contest.chooseGroup("抢答题");
    QCOMPARE(contest.counts(), (GroupCounts{1, 1}));
    contest.chooseGroup("必答题");
    const QString last = contest.draws().last().number;
    QVERIFY(contest.undoLastDraw());
    QCOMPARE(contest.counts(), (GroupCounts{30, 1}));
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(contest.current()->number, last);
    QVERIFY(failed.isEmpty());
    store.close();
    QCOMPARE(readAll(dirs.bankPath()), before);
}

void TestJournal::outsideChangesBeforeAnUndo_data()
{
    QTest::addColumn<QStringList>("tool");
    QTest::addColumn<bool>("undoStands"); // whether the newest draw can still be taken back
    QTest::newRow("reset of every group") << QStringList{"reset"} << false;
    QTest::newRow("reset of another group") << QStringList{"reset", "--group", "抢答题"} << true;
    QTest::newRow("import replacing the questions") << QStringList{"import", "替换.csv", "--replace"} << false;
    QTest::newRow("import appending questions") << QStringList{"import", "替换.csv", "--append"} << true;
}

void TestJournal::outsideChangesBeforeAnUndo()
{
    QFETCH(QStringList, tool);
    QFETCH(bool, undoStands);
    TestDirectories dirs;
    QString error;
    QList<QuestionValues> questions = {question("1", "必答题"), question("2", "必答题"), question("3", "抢答题", 1)};
    QVERIFY2(createBank(dirs.bankPath(), questions, &error), qPrintable(error));
    // Every row the replacing import brings is drawn already: an undo must leave them alone.
    dirs.writeProgramFile("替换.csv", "题号,组别,题型,题干,答案,是否抽过\n新1,必答题,单选题,新题一,A,是\n"
                                      "新2,必答题,单选题,新题二,A,是\n新3,必答题,单选题,新题三,A,是\n"
                                      "新4,必答题,单选题,新题四,A,是\n");
    tool.replaceInStrings("替换.csv", QDir(dirs.programDir()).filePath("替换.csv"));

    JournalProgram p(dirs.bankPath());
    p.contest.chooseGroup("必答题");
    p.draw();
    p.draw();
    const QString recordPath = contestRecordFileBeside(dirs.bankPath());
    // No second connection of this process may open the bank before the tool
    // runs: opening one drops the process's file locks on it, and the tool
    // would then take the write-ahead log away from under the contest.
    QVERIFY(runTool(tool, dirs.bankPath()));
    const QVariantList marksAfterTool = columnValues(dirs.bankPath(), "是否抽过");
    QSignalSpy undone(&p.contest, &Contest::undone);
    QSignalSpy failed(&p.contest, &Contest::failed);
    QCOMPARE(p.contest.undoLastDraw(), undoStands);
    if (undoStands) {
        QCOMPARE(undone.size(), 1);
        QCOMPARE(readAll(recordPath).count("撤销"), 1);
        QCOMPARE(p.contest.draws().size(), 1);
        QCOMPARE(columnValues(dirs.bankPath(), "是否抽过").count(1), marksAfterTool.count(1) - 1);
    } else {
        // Nothing is taken back: no 撤销 line, no mark changed, and the presenter is told why.
        QVERIFY(undone.isEmpty());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(readAll(recordPath).count("撤销"), 0);
        QCOMPARE(columnValues(dirs.bankPath(), "是否抽过"), marksAfterTool);
        QVERIFY(p.contest.draws().isEmpty());
        QVERIFY(!p.contest.undoLastDraw());
    }
    // The tool's own change is in the record.
    QVERIFY(readAll(recordPath).contains(tool.first() == "reset" ? "重设" : tool.contains("--replace") ? "换题库" : "导入"));
}

void TestJournal::resetOfOneGroupForgetsOnlyItsDraws()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question("1", "必答题"), question("2", "抢答题"), question("3", "抢答题")}, &error),
             qPrintable(error));
    JournalProgram p(dirs.bankPath());
    p.contest.chooseGroup("必答题");
    p.draw();
    p.contest.chooseGroup("抢答题");
    p.draw();
    QSignalSpy counts(&p.contest, &Contest::countsChanged);
    QVERIFY2(p.contest.resetGroupMarks("抢答题", &error), qPrintable(error));
    QCOMPARE(markedRows(dirs.bankPath()), (QSet<qint64>{1}));
    QCOMPARE(p.contest.draws().size(), 1);
    QCOMPARE(p.contest.draws().first().group, QString("必答题"));
    QCOMPARE(counts.last().first().value<GroupCounts>(), (GroupCounts{2, 2}));
    const QList<JournalEntry> journal = journalOf(dirs.bankPath());
    QCOMPARE(journal.last().kind, JournalKind::Reset);
    QCOMPARE(journal.last().group, QString("抢答题"));
    QCOMPARE(journal.last().value, 1);
    QVERIFY(readAll(contestRecordFileBeside(dirs.bankPath())).endsWith(journalRecordLine(journal.last())));
}

namespace {

// Keeps the lines it is given, in the order the steps reach it.
struct LinesSeen : JournalRecordWriter {
    QStringList* seen;
    explicit LinesSeen(QStringList* s)
        : seen(s)
    {
    }
    bool writeLine(const JournalEntry& entry) override
    {
        *seen << "line " + entry.text;
        return true;
    }
};

} // namespace

void TestJournal::transactionKeepsOnlyWhatItCommits_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<int>("rows");
    QTest::newRow("committed: the line follows what the hall sees")
        << "commit" << QStringList{"Changed", "Journaled", "Committed", "shown", "line 甲", "Recorded", "line 乙", "Recorded"}
        << 2;
    QTest::newRow("gone without a commit") << "none" << QStringList{"Changed"} << 0;
    QTest::newRow("rolled back, then gone") << "rollback" << QStringList{"Changed"} << 0;
}

void TestJournal::transactionKeepsOnlyWhatItCommits()
{
    QFETCH(QString, end);
    QFETCH(QStringList, seen);
    QFETCH(int, rows);
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), kFourQuestions, &error), qPrintable(error));
    QStringList steps;
    setJournalStepHook([&steps](JournalStep step) {
        const char* names[] = {"Changed", "Journaled", "Committed", "Recorded"};
        steps << names[int(step)];
    });
    const auto unhook = qScopeGuard([] { setJournalStepHook({}); });
    DatabaseConnection connection;
    QVERIFY2(connection.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    QVERIFY2(createJournalTable(connection, &error), qPrintable(error));
    LinesSeen lines(&steps);
    {
        JournalTransaction transaction(connection, &lines);
        QVERIFY2(transaction.begin(&error), qPrintable(error));
        transaction.changed();
        for (const char* text : {"甲", "乙"}) {
            JournalEntry entry;
            entry.time = "2026-05-01T09:00:00+08:00";
            entry.kind = JournalKind::Reset;
            entry.text = QString::fromUtf8(text);
            QVERIFY2(transaction.add(&entry, &error), qPrintable(error));
            QVERIFY(entry.id > 0);
        }
        if (end == "commit")
            QVERIFY2(transaction.commit(&error, [&steps] { steps << "shown"; }), qPrintable(error));
        else if (end == "rollback")
            transaction.rollback();
    }
    // Whatever was left open went back at the transaction's end, on the
    // connection that goes on: the next write can begin.
    JournalTransaction next(connection);
    QVERIFY2(next.begin(&error), qPrintable(error));
    next.rollback();
    QCOMPARE(steps, seen);
    QCOMPARE(journalOf(dirs.bankPath()).size(), rows);
}

int main(int argc, char** argv)
{
    const QStringList child = childArguments(kChildVariable);
    if (!child.isEmpty()) {
        QCoreApplication application(argc, argv);
        return runChild(child);
    }
    QCoreApplication application(argc, argv);
    TestJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
