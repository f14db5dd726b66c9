// Saving the group list and the settings: a save that fails at any step
// leaves the old file and no temporary behind, and what a killed save left
// is cleared at the next start without touching anything else.
#include "core/files/DataFolder.h"
#include "core/files/DisplaySettingsFile.h"
#include "core/files/Files.h"
#include "core/files/GroupListFile.h"
#include "core/files/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <sys/stat.h>
#include <sys/time.h>
#endif

// The step column of the data table carries SaveStep values through QVariant, which takes a custom
// type once it is declared here.
Q_DECLARE_METATYPE(SaveStep)

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and write took the whole array. An existing file is truncated
// first, and the QFile closes on return, so the caller can read or age the file straight after.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets a file's or folder's modification time ageSeconds into the past.
#ifdef Q_OS_WIN
bool age(const QString& path, int ageSeconds)
{
    // BACKUP_SEMANTICS opens a folder as well as a file.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                      FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    // A FILETIME counts 100-nanosecond ticks, so a second is 10,000,000 of them. The cast comes
    // before the product because an hour, 3600 s, makes 36,000,000,000 ticks, too many for a
    // 32-bit int.
    ticks.QuadPart -= ULONGLONG(ageSeconds) * 10'000'000;
    const FILETIME then{ticks.LowPart, ticks.HighPart};
    // The null keeps the creation time; access and modification time both move back.
    const bool ok = SetFileTime(handle, nullptr, &then, &then);
    CloseHandle(handle);
    return ok;
}
#else
bool age(const QString& path, int ageSeconds)
{
    timeval now{};
    gettimeofday(&now, nullptr);
    // Microseconds are dropped, so an age of 0 gives the start of the current second.
    const timeval then{now.tv_sec - ageSeconds, 0};
    const timeval times[2] = {then, then};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

// The permission bits with setuid, setgid and sticky; the file type is masked off. A failed stat
// gives -1, which equals no mode.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
#endif

// Fails one step of every save while it lives, and notes the steps asked.
struct FailingStep {
    // The hook holds this object's address, and the destructor clears the hook instead of
    // restoring an earlier one. Keep one alive at a time and don't copy it.
    explicit FailingStep(std::optional<SaveStep> failing)
    {
        saveStepFails = [this, failing](SaveStep step) {
            // Noted before the verdict, so the failing step is in the list too. With std::nullopt
            // no step compares equal: nothing fails and the steps are still noted.
            asked << step;
            return step == failing;
        };
    }
    ~FailingStep() { saveStepFails = nullptr; }
    QList<SaveStep> asked;
};

} // namespace

// Each test works in its own QTemporaryDir, which goes with its contents when the test returns.
// The save hook is global, so a test that sets it must clear it through FailingStep.
class TestSaveFiles : public QObject {
    Q_OBJECT
private slots:
    void failedSaveLeavesTheOldFile_data();
    void failedSaveLeavesTheOldFile();
    void saveSyncsBeforeItReplaces();
    void replaceFileMovesInOneStep_data();
    void replaceFileMovesInOneStep();
    void staleSavesAreRemovedAtStart_data();
    void staleSavesAreRemovedAtStart();
};

void TestSaveFiles::failedSaveLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<SaveStep>("step");
    const std::pair<const char*, SaveStep> steps[] = {
        {"creating the copy", SaveStep::Create},
        {"writing", SaveStep::Write},
        {"syncing", SaveStep::Sync},
        {"renaming", SaveStep::Rename},
    };
    // Three names times four steps make twelve rows. The name also picks the saver in the test:
    // the group list's, the settings', or savePrivateFile for the last one.
    for (const char* file : {"组别列表.txt", "字号大小.ini", "private"})
        for (const auto& [name, step] : steps)
            QTest::addRow("%s, failing at %s", file, name) << QString::fromUtf8(file) << step;
}

void TestSaveFiles::failedSaveLeavesTheOldFile()
{
    QFETCH(QString, file);
    QFETCH(SaveStep, step);
    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const QByteArray old = file.endsWith(".ini") ? QByteArray("[字号]\r\n题干=40\r\n") : QByteArray("必答题\r\n抢答题");
    QVERIFY(writeAll(path, old));

    QString error;
    bool saved = true;
    {
        FailingStep failing(step);
        if (file == "组别列表.txt")
            saved = writeGroupListFile(path, QStringLiteral("新组别"), &error);
        else if (file == "字号大小.ini")
            saved = writeIniValues(path, QStringLiteral("字号"), {{QStringLiteral("题干"), QStringLiteral("50")}}, &error);
        else
            saved = savePrivateFile(path, "new", &error);
        // A save can return false for some other reason; this shows that it got as far as the step
        // meant to fail.
        QVERIFY(failing.asked.contains(step));
    }
    QVERIFY(!saved);
    QVERIFY2(error.contains(QFileInfo(path).absoluteFilePath()), qPrintable(error));
    QCOMPARE(readAll(path), old);
    // Hidden files are listed too, so a temporary whose name begins with a dot would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});
}

void TestSaveFiles::saveSyncsBeforeItReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("组别列表.txt");
    QVERIFY(writeAll(path, "必答题"));
    // Mode 0640 is set by hand so that the comparison below shows it carried over to the file that
    // replaces this one.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    FailingStep none(std::nullopt);
    QString error;
    QVERIFY2(writeGroupListFile(path, QStringLiteral("抢答题"), &error), qPrintable(error));
    // The new bytes are on disk before they take the old file's place.
    QCOMPARE(none.asked, (QList<SaveStep>{SaveStep::Create, SaveStep::Write, SaveStep::Sync, SaveStep::Rename}));
    QCOMPARE(readGroupListFile(path).text, QStringLiteral("抢答题"));
#ifndef Q_OS_WIN
    // Windows has no mode bits; the file keeps its folder's access list.
    QCOMPARE(modeOf(path), 0640);
#endif
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"组别列表.txt"});
}

void TestSaveFiles::replaceFileMovesInOneStep_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("sourceExists");
    QTest::newRow("over an existing file") << true << true;
    QTest::newRow("to a new name") << false << true;
    QTest::newRow("from a missing file") << true << false;
}

void TestSaveFiles::replaceFileMovesInOneStep()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, sourceExists);
    QTemporaryDir dir;
    const QString from = dir.filePath("题库.db.新");
    const QString to = dir.filePath("题库.db");
    if (targetExists)
        QVERIFY(writeAll(to, "old"));
    if (sourceExists)
        QVERIFY(writeAll(from, "new"));
    QString why;
    const bool moved = replaceFile(from, to, &why);
    // sourceExists doubles as the expected outcome: the move succeeds whether or not the target
    // exists, and fails when there is nothing to move.
    QCOMPARE(moved, sourceExists);
    // A failed move says why and leaves the target as it was.
    QCOMPARE(why.isEmpty(), sourceExists);
    QCOMPARE(readAll(to), QByteArray(sourceExists ? "new" : "old"));
    // Holds for all three rows: the source was moved away or was never there.
    QVERIFY(!QFileInfo::exists(from));
}

void TestSaveFiles::staleSavesAreRemovedAtStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("removed");
    // A leftover is the full name of the group list or settings file, a dot, then exactly six
    // ASCII letters or digits, on a plain file that is old enough. Each row from the third on
    // breaks one of these conditions.
    QTest::newRow("group list's, left by a kill") << "组别列表.txt.a1B2c3" << 3600 << false << true;
    // Two minutes is old enough and zero seconds is not, so the age limit lies between them.
    QTest::newRow("settings', left by a kill") << "字号大小.ini.QwErTy" << 120 << false << true;
    QTest::newRow("a save in progress elsewhere") << "组别列表.txt.a1B2c3" << 0 << false << false;
    QTest::newRow("a backup") << "组别列表.txt.bak" << 3600 << false << false;
    QTest::newRow("five characters") << "组别列表.txt.abc12" << 3600 << false << false;
    QTest::newRow("seven characters") << "组别列表.txt.abc1234" << 3600 << false << false;
    QTest::newRow("not letters or digits") << "组别列表.txt.abc-12" << 3600 << false << false;
    QTest::newRow("a Chinese character") << "组别列表.txt.abc12三" << 3600 << false << false;
    QTest::newRow("the presenter's own file") << "题目.txt.a1B2c3" << 3600 << false << false;
    QTest::newRow("beside the bank") << "数据库.db.a1B2c3" << 3600 << false << false;
    QTest::newRow("beside the record") << "抽题记录.csv.a1B2c3" << 3600 << false << false;
    QTest::newRow("a folder") << "组别列表.txt.abcdef" << 3600 << true << false;
}

void TestSaveFiles::staleSavesAreRemovedAtStart()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, folder);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const ProgramPaths paths = ProgramPaths::inFolder(dir.path(), QString());
    // Both real files exist during the clearing, so the last two checks can show that it leaves
    // them alone.
    QVERIFY(writeAll(paths.groupListFile(), "必答题"));
    QVERIFY(writeAll(paths.displaySettingsFile(), "[字号]\r\n"));
    const QString leftOver = dir.filePath(name);
    QVERIFY(folder ? QDir().mkdir(leftOver) : writeAll(leftOver, "half"));
    // Aged after it is made, since creating it sets the time to now.
    QVERIFY(age(leftOver, ageSeconds));

    removeStaleSaves(paths);
    QCOMPARE(QFileInfo::exists(leftOver), !removed);
    QCOMPARE(readAll(paths.groupListFile()), QByteArray("必答题"));
    QCOMPARE(readAll(paths.displaySettingsFile()), QByteArray("[字号]\r\n"));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSaveFiles)
#include "tst_savefiles.moc"
