// The contest record and undo, with no window: the record's bytes, the order
// of disk and screen, a record that cannot be written, and taking draws back.
#include "core/contest/Contest.h"
#include "core/contest/ContestRecord.h"
#include "core/files/Files.h"
#include "tests/support/PermissionsBind.h"
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Checks the contest's CSV record against real files and a real question bank, from the bytes of
// one line up to draws, undos and resets. The first tests call the record's free functions
// directly; the later ones build a Fixture, drive its contest, then compare the record file, the
// bank's marks and the emitted signals. The tests share no state but the time zone set at the
// start, as each makes its own folder or bank. Expected lines can be spelled out byte for byte
// because the Fixture's clock stands still at the time below.
const QDateTime kNoon(QDate(2026, 5, 1), QTime(12, 30, 5), Qt::OffsetFromUTC, 8 * 3600);
// How a record file the program made begins: the byte order mark and the header row.
const QByteArray kNewFile = "\xEF\xBB\xBF" + QStringLiteral("时间,动作,组别,题号,题型,题干\r\n").toUtf8();

// A file that cannot be opened gives the same empty bytes as an empty file, so a test that needs
// the file to be absent must ask QFile::exists instead.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bank, a contest over it keeping its record in data/, and a pinned clock.
struct Fixture : ContestOverBank {
    // The spies take the addresses of contest and bank, which belong to the base and so are built
    // before these members and destroyed after them.
    QSignalSpy failures{&contest, &Contest::failed};
    QSignalSpy recordFailing{&bank, &ContestBank::recordFailing};
    QSignalSpy recordWorking{&bank, &ContestBank::recordWorking};

    // The clock is pinned before the record is handed to the bank, so the lines written through
    // this fixture carry the one time that line() expects.
    explicit Fixture(const QList<QuestionValues>& questions)
        : ContestOverBank(questions)
    {
        ContestRecord record(recordPath());
        record.clock = [] { return kNoon; };
        bank.setRecord(record);
    }
    QString recordPath() const { return dirs.paths().contestRecordFile(); }
    // Read from disk again at each call, so a slot that calls it during a signal sees what had
    // been written by that moment.
    QByteArray record() const { return readAll(recordPath()); }
};

// The parameters come as action, number, group, but the columns as action, group, number. For
// example, line("抽题", "1", "必答题") gives "2026-05-01 12:30:05,抽题,必答题,1,单选题,题1" and a line end. The
// type is fixed and the stem is 题 plus the number, so it fits only questions made that way.
QByteArray line(const char* action, const QString& number, const QString& group)
{
    return QStringLiteral("2026-05-01 12:30:05,%1,%2,%3,单选题,题%3\r\n").arg(QString::fromUtf8(action), group, number).toUtf8();
}

} // namespace

// Qt Test runs initTestCase first, then the other private slots in the order declared here. A slot
// whose name ends in _data supplies the rows for the test it is named after, so the two must be
// renamed together.
class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shownTime_data();
    void shownTime();
    void lineFields_data();
    void lineFields();
    void catchUpKey_data();
    void catchUpKey();
    void newFileIsPrivateWithMarkAndHeader();
    void unwritableRecordFails_data();
    void unwritableRecordFails();
    void drawsAndUndosAreRecordedInOrder();
    void recordAndMarkReachDiskBeforeTheScreen();
    void failedRecordIsToldAndTheContestGoesOn();
    void undoGoesBackThroughThisRunOnly();
    void nothingToUndoAfterARestart();
    void noUndoWhileRolling();
    void failedUndoChangesNothing();
    void resetForgetsThisRunsDraws();
    void resetMarksRecountsAndRecords();
    void resetMarksOnAClosedBankChangesNothing();
    void resetMarksStandsWhenTheRecordFails();
};

// POSIX counts the offset westward, so CST-8 means eight hours ahead of UTC. Without this the
// expected local times would hold only on a computer already in that zone. tzset makes the C
// library read the changed variable.
void TestRecord::initTestCase()
{
    // The record shows local time: the times below are read in UTC+8, which
    // a POSIX zone string sets without the time zone database.
    qputenv("TZ", "CST-8");
    ::tzset();
}

// The row that crosses the year works out as 23:59:59 at -05:00, which is 04:59:59 UTC on 1
// January, and eight hours more give 12:59:59 on that day.
void TestRecord::shownTime_data()
{
    QTest::addColumn<QString>("journalTime");
    QTest::addColumn<QString>("shown");
    QTest::newRow("kept in the local zone") << "2026-05-01T12:30:05+08:00"
                                            << "2026-05-01 12:30:05";
    QTest::newRow("kept in UTC") << "2026-05-01T04:30:05Z"
                                 << "2026-05-01 12:30:05";
    // Written while the computer was elsewhere: shown in the zone it is in now.
    QTest::newRow("into the next day and year") << "2026-12-31T23:59:59-05:00"
                                                << "2027-01-01 12:59:59";
    QTest::newRow("already shown") << "2026-05-01 12:30:05"
                                   << "2026-05-01 12:30:05";
    // Text that does not parse as a time must come through unchanged, not as an empty column.
    QTest::newRow("not a time is kept") << "昨天"
                                        << "昨天";
}

void TestRecord::shownTime()
{
    QFETCH(QString, journalTime);
    QFETCH(QString, shown);
    QCOMPARE(contestRecordShownTime(journalTime), shown);
    // A line written with the journal's own form matches today's line.
    const QByteArray tail = ",抽题,必答题,7,单选题,题\r\n";
    // The key must treat both spellings of one moment as equal, or a line already in the file
    // would not be recognised from its journal entry. In the rows where both columns hold the same
    // text this holds trivially.
    QCOMPARE(contestRecordLineKey(journalTime.toUtf8() + tail), contestRecordLineKey(shown.toUtf8() + tail));
}

// After the shared head a line has its stem and, for a ruling, the team, the points and the total.
// The key must tell apart stems, teams and actions but overlook how the two numbers are written,
// or even a changed total: 10 and 108 match 10.0 and 108.5.
void TestRecord::catchUpKey_data()
{
    QTest::addColumn<QByteArray>("held");    // as the file holds it
    QTest::addColumn<QByteArray>("written"); // as the journal's entry writes it now
    QTest::addColumn<bool>("same");
    const QByteArray head = "2026-05-01 12:30:05,评判,必答题,7,单选题,";
    QTest::newRow("whole points then, tenths now") << head + "题,红队,10,108\r\n" << head + "题,红队,10.0,108.5\r\n" << true;
    QTest::newRow("another team") << head + "题,红队,10,108\r\n" << head + "题,黄队,10,108\r\n" << false;
    // Splitting at every comma would take the second half of the stem for the team and shift the
    // numbers by a column, so the difference between 10 and 10.0 would be looked for in the wrong
    // place.
    QTest::newRow("a comma inside the quoted stem is no column") << head + "\"甲,乙\",红队,10,108\r\n"
                                                                 << head + "\"甲,乙\",红队,10.0,108.5\r\n"
                                                                 << true;
    // The counterpart of the row above: the key has to hold the whole quoted stem, not just the
    // part before its comma.
    QTest::newRow("stems differing after a quoted comma") << head + "\"甲,乙\",红队,10,108\r\n"
                                                          << head + "\"甲,丙\",红队,10,108\r\n"
                                                          << false;
    QTest::newRow("a line without score columns") << head + "题\r\n" << head + "题\r\n" << true;
    QTest::newRow("another action") << head + "题\r\n" << QByteArray("2026-05-01 12:30:05,撤销,必答题,7,单选题,题\r\n") << false;
}

void TestRecord::catchUpKey()
{
    QFETCH(QByteArray, held);
    QFETCH(QByteArray, written);
    QFETCH(bool, same);
    // Only the equality of the two keys is compared, so the form of the key itself can change
    // without touching these rows.
    QCOMPARE(contestRecordLineKey(held) == contestRecordLineKey(written), same);
}

// Both free-text columns, group and stem, go through the same escaping. In the last row the 40th
// character takes two UTF-16 units, so the text kept is 41 QChars long; a cut at 40 units would
// leave half a surrogate pair.
void TestRecord::lineFields_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray head = "2026-05-01 12:30:05,抽题,";
    QTest::newRow("plain") << "必答题"
                           << "中国的首都是？" << head + "必答题,7,单选题,中国的首都是？\r\n";
    // CSV quoting wraps the field in quotes and doubles each quote inside it, so "好" becomes
    // ""好"".
    QTest::newRow("comma and quote are quoted") << "必答题"
                                                << "他说\"好\",然后" << head + "必答题,7,单选题,\"他说\"\"好\"\",然后\"\r\n";
    QTest::newRow("group with comma") << "A,B"
                                      << "题" << head + "\"A,B\",7,单选题,题\r\n";
    // The pair \r\n becomes one space, not two, and the record keeps one line per event.
    QTest::newRow("line breaks become spaces") << "必答题"
                                               << "第一行\r\n第二行" << head + "必答题,7,单选题,第一行 第二行\r\n";
    QTest::newRow("leading space is kept by quoting") << "必答题"
                                                      << " 题" << head + "必答题,7,单选题,\" 题\"\r\n";
    // A spreadsheet must not take the bank's text for a formula.
    QTest::newRow("stem starting with =") << "必答题"
                                          << "=1+1" << head + "必答题,7,单选题,'=1+1\r\n";
    QTest::newRow("stem starting with -") << "必答题"
                                          << "-5 的绝对值是？" << head + "必答题,7,单选题,'-5 的绝对值是？\r\n";
    QTest::newRow("stem starting with +") << "必答题"
                                          << "+号" << head + "必答题,7,单选题,'+号\r\n";
    QTest::newRow("stem starting with @") << "必答题"
                                          << "@SUM(A1)" << head + "必答题,7,单选题,'@SUM(A1)\r\n";
    QTest::newRow("stem starting with a tab") << "必答题"
                                              << "\t题" << head + "必答题,7,单选题,'\t题\r\n";
    // The order of the two steps shows here: the apostrophe is put before the = first, and then
    // the whole text is quoted, so the apostrophe ends up inside the quotes.
    QTest::newRow("group starting with =") << "=HYPERLINK(\"x\")"
                                           << "题" << head + "\"'=HYPERLINK(\"\"x\"\")\",7,单选题,题\r\n";
    // Only the first character decides about the apostrophe; a minus or an equals sign further on
    // changes nothing.
    QTest::newRow("a sign inside is left alone") << "必答题"
                                                 << "1-1=?" << head + "必答题,7,单选题,1-1=?\r\n";
    // 45 characters, the 40th outside the BMP: cut after it, never inside it.
    QTest::newRow("forty characters, none split")
        << "必答题" << QString(39, u'字') + QString::fromUcs4(U"\U00020000") + QString(5, u'尾')
        << head + "必答题,7,单选题," + QString(QString(39, u'字') + QString::fromUcs4(U"\U00020000")).toUtf8() + "\r\n";
}

void TestRecord::lineFields()
{
    QFETCH(QString, group);
    QFETCH(QString, stem);
    QFETCH(QByteArray, expected);
    QCOMPARE(contestRecordLine(kNoon, "抽题", group, "7", "单选题", stem), expected);
}

// The first append creates the file with mark and header, and the second must find it there and
// add only its own line.
void TestRecord::newFileIsPrivateWithMarkAndHeader()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("抽题记录.csv");
    QString error;
    QVERIFY2(appendContestRecordLine(path, "a\r\n", &error), qPrintable(error));
    QVERIFY2(appendContestRecordLine(path, "b\r\n", &error), qPrintable(error));
    QCOMPARE(readAll(path), kNewFile + "a\r\nb\r\n");
#ifdef Q_OS_UNIX
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask removes the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
#endif
    // A record the presenter already has keeps its own bytes and gets no mark and no header.
    const QString old = dir.filePath("旧记录.csv");
    QFile file(old);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x\r\n");
    // Closing flushes the bytes to the file, so the append below meets a file that is not empty.
    file.close();
    QVERIFY(appendContestRecordLine(old, "y\r\n", &error));
    QCOMPARE(readAll(old), QByteArray("x\r\ny\r\n"));
}

void TestRecord::unwritableRecordFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("the record is a folder") << "folder";
    QTest::newRow("no such folder") << "missing";
    QTest::newRow("read-only file") << "readonly";
}

void TestRecord::unwritableRecordFails()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath("抽题记录.csv");
    if (kind == "folder")
        QVERIFY(QDir().mkpath(path));
    // The parent folder does not exist, and the append must report that instead of creating it.
    if (kind == "missing")
        path = dir.filePath("没有/抽题记录.csv");
    if (kind == "readonly") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF"
                   "a\r\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
    }
    // Permission bits do not stop a privileged process, so this stands before the attempt to
    // write. If the read-only file can still be written afterwards, the row is skipped, as it
    // could prove nothing.
    PermissionsBind bind;
    if (kind == "readonly" && canWriteFile(path))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");
    QString error;
    QVERIFY(!appendContestRecordLine(path, "b\r\n", &error));
    // The message has to name the full path in the platform's own form, so the presenter can find
    // the file, and has to say that the contest can go on.
    QVERIFY2(error.contains(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())) && error.contains("比赛可以照常进行"),
             qPrintable(error));
    // A refused append must leave the file byte for byte as it was, with no part of the new line.
    if (kind == "readonly")
        QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF"
                                           "a\r\n"));
}

// An undo does not remove the line of the draw. It adds a third line, so the file tells the whole
// course of events.
void TestRecord::drawsAndUndosAreRecordedInOrder()
{
    Fixture f({question("1", "必答题"), question("2", "必答题")});
    f.contest.chooseGroup("必答题");
    f.draw();
    // Either question may come up first, so the number is taken from the contest and the expected
    // lines are built from it.
    const QString first = f.contest.current()->number;
    f.contest.armPreset(Preset::One); // a preset draw is recorded as a draw
    f.draw();
    const QString second = f.contest.current()->number;
    QVERIFY(f.contest.undoLastDraw());
    QCOMPARE(f.record(),
             kNewFile + line("抽题", first, "必答题") + line("抽题", second, "必答题") + line("撤销", second, "必答题"));
    QVERIFY(f.failures.isEmpty());
}

// The slots run inside the emit, as sender and receiver live in one thread. What they read is
// therefore the state of the disk when the screen is told; a signal sent before the write would
// capture a file without the new line. The bank holds one question, so the number is known
// beforehand.
void TestRecord::recordAndMarkReachDiskBeforeTheScreen()
{
    Fixture f({question("1", "必答题")});
    f.contest.chooseGroup("必答题");
    QByteArray seenAtDraw, seenAtUndo;
    QVariantList marksAtDraw, marksAtUndo;
    connect(&f.contest, &Contest::drawn, this, [&] {
        seenAtDraw = f.record();
        marksAtDraw = f.drawn();
    });
    connect(&f.contest, &Contest::undone, this, [&] {
        seenAtUndo = f.record();
        marksAtUndo = f.drawn();
    });
    f.draw();
    QVERIFY(f.contest.undoLastDraw());
    QCOMPARE(seenAtDraw, kNewFile + line("抽题", "1", "必答题"));
    QCOMPARE(marksAtDraw, (QVariantList{1}));
    // Comparing with seenAtDraw plus one line also shows that the undo left the earlier bytes
    // alone.
    QCOMPARE(seenAtUndo, seenAtDraw + line("撤销", "1", "必答题"));
    QCOMPARE(marksAtUndo, (QVariantList{0}));
}

// The path is blocked by a folder, then freed, then blocked again. recordFailing must come once
// per change to failing and recordWorking once per recovery, while draws and undos keep working
// throughout.
void TestRecord::failedRecordIsToldAndTheContestGoesOn()
{
    Fixture f({question("1", "必答题"), question("2", "必答题")});
    QVERIFY(QDir().mkpath(f.recordPath())); // a folder where the file should be
    QSignalSpy drawn(&f.contest, &Contest::drawn);
    QSignalSpy undone(&f.contest, &Contest::undone);
    f.contest.chooseGroup("必答题");
    f.draw();
    const QString first = f.contest.current()->number;
    QCOMPARE(drawn.size(), 1);
    // Said once, not at every draw: the contest goes on.
    QCOMPARE(f.recordFailing.size(), 1);
    QVERIFY(f.recordFailing.first().first().toString().contains(QFileInfo(f.recordPath()).absoluteFilePath()));
    QCOMPARE(f.contest.draws().size(), 1);
    // Told once, not at every draw or undo that follows.
    f.draw();
    const QString second = f.contest.current()->number;
    QCOMPARE(drawn.size(), 2);
    QCOMPARE(f.drawn(), (QVariantList{1, 1}));
    QVERIFY(f.contest.undoLastDraw());
    QCOMPARE(undone.size(), 1);
    QCOMPARE(f.recordFailing.size(), 1);
    QVERIFY(f.failures.isEmpty());
    // Two draws less one undo leave one mark, so the bank follows the contest even while the
    // record cannot.
    QCOMPARE(f.drawn().count(1), 1);
    QVERIFY(f.recordWorking.isEmpty());

    // Once the file can be written again, the lines missed meanwhile come first.
    QVERIFY(QDir(f.recordPath()).removeRecursively());
    // The second draw is already taken back, so this undo reaches the first. Its write is the one
    // that succeeds, and it brings along the three lines missed before: two draws and one undo.
    QVERIFY(f.contest.undoLastDraw());
    QCOMPARE(f.recordWorking.size(), 1);
    QCOMPARE(f.record(), kNewFile + line("抽题", first, "必答题") + line("抽题", second, "必答题")
                             + line("撤销", second, "必答题") + line("撤销", first, "必答题"));

    // Broken again: told again.
    QVERIFY(QFile::remove(f.recordPath()));
    QVERIFY(QDir().mkpath(f.recordPath()));
    // Both questions are unmarked again after the two undos, so there is something to draw.
    f.draw();
    QCOMPARE(f.recordFailing.size(), 2);
    QCOMPARE(f.recordWorking.size(), 1);
}

// Question 3 carries its mark from the start, so 必答题 can only give question 1 and 抢答题 only
// question 2, which makes the order of the undos certain.
void TestRecord::undoGoesBackThroughThisRunOnly()
{
    // Question 3 was drawn in an earlier run.
    Fixture f({question("1", "必答题"), question("2", "抢答题"), question("3", "必答题", 1)});
    QSignalSpy status(&f.contest, &Contest::statusChanged);
    QSignalSpy undone(&f.contest, &Contest::undone);
    f.contest.chooseGroup("必答题");
    f.draw();
    f.contest.chooseGroup("抢答题");
    f.draw();
    QCOMPARE(f.drawn(), (QVariantList{1, 1, 1}));
    QCOMPARE(f.contest.undoableDraw()->number, QString("2"));

    QVERIFY(f.contest.undoLastDraw());
    QCOMPARE(undone.last().first().value<Question>().number, QString("2"));
    QCOMPARE(f.drawn(), (QVariantList{1, 0, 1}));
    // The counts belong to the chosen group, 抢答题: one question in all, and one undrawn now that
    // its mark is gone.
    QCOMPARE(f.contest.counts(), (GroupCounts{1, 1}));
    QCOMPARE(status.last().first().toString(), QString("该组题库共有1题，还有1题未抽"));
    QVERIFY(!f.contest.current());

    // This takes back question 1 of 必答题 although 抢答题 is still the chosen group: undo follows the
    // order of the draws, not the choice of group.
    QVERIFY(f.contest.undoLastDraw());
    QCOMPARE(f.drawn(), (QVariantList{0, 0, 1}));
    // Nothing of this run is left; the earlier run's mark stays.
    QVERIFY(!f.contest.undoableDraw());
    QVERIFY(!f.contest.undoLastDraw());
    QCOMPARE(f.drawn(), (QVariantList{0, 0, 1}));
    QCOMPARE(undone.size(), 2);
}

// The draws that can be undone live in the Contest object, not in the bank. A new Contest over the
// same file finds the mark but has no draw to take back, and its refusal must change neither mark
// nor record.
void TestRecord::nothingToUndoAfterARestart()
{
    Fixture f({question("1", "必答题"), question("2", "必答题")});
    f.contest.chooseGroup("必答题");
    f.draw();
    // The program starts again over the same bank.
    QuestionStore store;
    QString error;
    // The first store lets go of the bank before the second opens the same file, as it would when
    // a program ends.
    f.store.close();
    QVERIFY2(store.open(f.dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    ContestBank restartedBank(store);
    Contest restarted(restartedBank);
    restartedBank.setRecord(ContestRecord(f.recordPath()));
    restarted.chooseGroup("必答题");
    QVERIFY(!restarted.undoableDraw());
    QVERIFY(!restarted.undoLastDraw());
    QCOMPARE(f.drawn().count(1), 1);
    QCOMPARE(f.record().count("撤销"), 0);
}

void TestRecord::noUndoWhileRolling()
{
    Fixture f({question("1", "必答题"), question("2", "必答题")});
    f.contest.chooseGroup("必答题");
    f.draw();
    // The first press starts the roll and the second, below, stops it on a question. In between
    // even the finished draw before it cannot be undone, and no new mark is set, so the count
    // stays at 1.
    f.contest.pressDraw();
    QVERIFY(!f.contest.undoableDraw());
    QVERIFY(!f.contest.undoLastDraw());
    QCOMPARE(f.drawn().count(1), 1);
    f.contest.pressDraw();
    QCOMPARE(f.contest.undoableDraw()->number, f.contest.current()->number);
}

void TestRecord::failedUndoChangesNothing()
{
    Fixture f({question("1", "必答题")});
    QSignalSpy undone(&f.contest, &Contest::undone);
    f.contest.chooseGroup("必答题");
    f.draw();
    QString error;
    // The trigger makes each UPDATE of the table abort, so the undo cannot clear the mark. It is
    // created after the draw, which has to set that mark first.
    QVERIFY(f.store.connection().exec(
        "CREATE TRIGGER forbid BEFORE UPDATE ON \"题库\" BEGIN SELECT RAISE(ABORT, 'read only'); END", &error));
    QVERIFY(!f.contest.undoLastDraw());
    QVERIFY(undone.isEmpty());
    QCOMPARE(f.failures.size(), 1);
    QVERIFY(f.failures.first().first().toString().contains("第1题（必答题）"));
    // Still standing: the draw can be taken back once the bank allows it.
    QCOMPARE(f.contest.draws().size(), 1);
    QCOMPARE(f.drawn(), (QVariantList{1}));
    // The bank refused the change, so the record must not claim an undo that did not happen.
    QCOMPARE(f.record().count("撤销"), 0);
}

void TestRecord::resetForgetsThisRunsDraws()
{
    Fixture f({question("1", "必答题")});
    f.contest.chooseGroup("必答题");
    f.draw();
    // Only the contest's own list of draws is dropped here; resetMarks, tested next, also clears
    // the marks in the bank.
    f.contest.forgetDraws();
    QVERIFY(!f.contest.undoableDraw());
}

void TestRecord::resetMarksRecountsAndRecords()
{
    Fixture f({question("1", "必答题"), question("2", "必答题"), question("3", "抢答题", 1)});
    f.contest.chooseGroup("必答题");
    f.draw();
    // The spies are made after the draw, so what they count comes from the reset alone: one signal
    // of each kind, however many questions are cleared.
    QSignalSpy counts(&f.contest, &Contest::countsChanged);
    QSignalSpy status(&f.contest, &Contest::statusChanged);
    QSignalSpy draws(&f.contest, &Contest::drawsChanged);
    QString error;
    QVERIFY2(f.contest.resetMarks(&error), qPrintable(error));
    // Every group, the earlier run's marks as well.
    QCOMPARE(f.drawn(), (QVariantList{0, 0, 0}));
    // The marks of all groups are cleared, but the counts cover only the chosen 必答题, hence 2 and
    // not 3.
    QCOMPARE(f.contest.counts(), (GroupCounts{2, 2}));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().first().value<GroupCounts>(), (GroupCounts{2, 2}));
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toString(), QStringLiteral("该组题库共有2题，还有2题未抽"));
    QCOMPARE(draws.size(), 1);
    QVERIFY(f.contest.draws().isEmpty());
    QVERIFY(!f.contest.undoableDraw());
    // Only the end is compared, because the draw's line before it may hold either number. A reset
    // concerns no single question, so its number and type columns stay empty.
    QVERIFY(f.record().endsWith("2026-05-01 12:30:05,重设,全部组别,,,所有题目重设为未抽\r\n"));
    QVERIFY(f.failures.isEmpty());
}

void TestRecord::resetMarksOnAClosedBankChangesNothing()
{
    Fixture f({question("1", "必答题", 1)});
    f.contest.chooseGroup("必答题");
    f.store.close();
    QSignalSpy counts(&f.contest, &Contest::countsChanged);
    QSignalSpy draws(&f.contest, &Contest::drawsChanged);
    QString error;
    QVERIFY(!f.contest.resetMarks(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(counts.isEmpty());
    QVERIFY(draws.isEmpty());
    QCOMPARE(f.drawn(), (QVariantList{1}));
    // Nothing was drawn, so the reset would have been the first line. That no file exists shows
    // the record is not touched when the bank fails.
    QVERIFY(!QFile::exists(f.recordPath()));
}

void TestRecord::resetMarksStandsWhenTheRecordFails()
{
    Fixture f({question("1", "必答题", 1)});
    // Before any group is chosen the status line is left alone.
    QSignalSpy status(&f.contest, &Contest::statusChanged);
    QVERIFY(QDir().mkpath(f.recordPath()));
    QString error;
    // The reset succeeds although its line cannot be written: the failure goes out through
    // recordFailing and does not turn the result into false.
    QVERIFY2(f.contest.resetMarks(&error), qPrintable(error));
    QCOMPARE(f.drawn(), (QVariantList{0}));
    QVERIFY(status.isEmpty());
    QCOMPARE(f.recordFailing.size(), 1);
    QVERIFY2(f.recordFailing.first().first().toString().contains(QFileInfo(f.recordPath()).fileName()),
             qPrintable(f.recordFailing.first().first().toString()));
}

// Supplies main, which creates the application object and runs the slots. The moc file is included
// after it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// file.
QTEST_MAIN(TestRecord)
#include "tst_record.moc"
