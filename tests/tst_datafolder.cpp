// Where both programs keep the presenter's files: the portable layout, the
// installed program's own folder, and a folder named on purpose; and the
// first start that fills the installed folder.
#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/files/DataFolder.h"
#include "core/files/Files.h"
#include "formats/FirstStart.h"
#include "formats/Import.h"
#include "tests/support/PermissionsBind.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// A file that cannot be opened yields the marker "<missing>", not an empty array, so a comparison
// with expected bytes tells an absent file from an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// WriteOnly empties a file that is already there, and QFile makes no folders, so the parent folder
// must exist before the call.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The shipped files: the source tree has them where the package installs them.
const QString kShipped = QStringLiteral(QUIZDRAW_SOURCE_DIR);

// A program folder, a separate current directory, the user's data location
// and two folders a presenter may name, all in one temporary folder.
struct Layout {
    // Deleted with everything in it when the Layout goes out of scope, so paths taken from a
    // Layout are of use only while it lives.
    QTemporaryDir root;
    QString at(const QString& name) const { return root.path() + u'/' + name; }

    Layout()
    {
        // Makes "user" but not "user/quizdraw", which sources() names as the user's folder: an
        // installed start therefore begins with its own folder absent. A folder called "missing"
        // is left out too, and unusableFolder() relies on that.
        for (const char* folder : {"program", "current", "user", "stick", "other"})
            QDir().mkpath(at(QString::fromLatin1(folder)));
    }
    // Portable is a fact on disk, not a value handed over: the folder program/data exists or it
    // does not. Once made it stays for the life of the Layout, so one Layout cannot go back to the
    // installed case. The strings are passed by position, so option and environment must not
    // change places.
    DataFolderSources sources(bool portable, const QString& option, const QString& environment) const
    {
        if (portable)
            QDir().mkpath(at(QStringLiteral("program/data")));
        return {at(QStringLiteral("program")),
                at(QStringLiteral("current")),
                option,
                environment,
                at(QStringLiteral("user/quizdraw")),
                kShipped};
    }
};

// The count starts at -1 and stays there when the bank does not open, since the second call is
// then skipped. sampleQuestions() reports its own failure as -2, so two failures cannot compare as
// equal.
qint64 questionsIn(const QString& bank)
{
    DatabaseConnection connection;
    QString error;
    qint64 count = -1;
    if (!connection.open(bank, bankPassword(), &error) || !countQuestions(connection, &count, &error))
        qWarning("%s", qPrintable(error));
    return count;
}

// The sample's questions as the importer reads them.
qint64 sampleQuestions()
{
    QList<Question> rows;
    QString error;
    if (!readQuestionFile(kShipped + QStringLiteral("/data/示例题库.csv"), ReadOptions{}, &rows, &error))
        qWarning("%s", qPrintable(error));
    // No rows gives -2 and not 0, so a sample that could not be read does not match an empty bank.
    return rows.isEmpty() ? -2 : rows.size();
}

} // namespace

// Follows the two steps of a start. chooseDataFolder() turns a DataFolderSources into a reason, a
// folder and the file paths; openDataFolder() or prepareDataFolder() then makes that folder usable
// or reports why it cannot. Qt runs a test once per row of its _data partner, and the tests that
// need folders build a new Layout in each run, so no row sees files left by another.
class TestDataFolder : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void userLocation_data();
    void userLocation();
    void firstStartKeepsWhatIsThere_data();
    void firstStartKeepsWhatIsThere();
    void firstStartFolderIsPrivate();
    void unusableFolder_data();
    void unusableFolder();
    void picturesFallBackToShipped();
};

void TestDataFolder::choice_data()
{
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<int>("reason");
    // Where the bank and the group list are, relative to the layout's root.
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("groupList");

    const int portable = int(DataFolderReason::Portable);
    const int installed = int(DataFolderReason::Installed);
    const int option = int(DataFolderReason::Option);
    const int environment = int(DataFolderReason::Environment);
    // The one row whose two paths have different roots. A change that moved the bank beside the
    // program, or the group list to the current directory, would still pass the other rows.
    // Nothing makes current/data here, so the choice must not depend on that folder being there.
    QTest::newRow("portable: bank from the current directory, the rest beside the program")
        << true << ""
        << "" << portable << "current/data/数据库.db"
        << "program/data/组别列表.txt";
    QTest::newRow("installed: everything in the user's folder") << false << ""
                                                                << "" << installed << "user/quizdraw/数据库.db"
                                                                << "user/quizdraw/组别列表.txt";
    QTest::newRow("QUIZDRAW_DATA over installed") << false << ""
                                                  << "@stick" << environment << "stick/数据库.db"
                                                  << "stick/组别列表.txt";
    // program/data exists in this row, so the portable layout is a real candidate and loses to the
    // variable.
    QTest::newRow("QUIZDRAW_DATA over portable") << true << ""
                                                 << "@stick" << environment << "stick/数据库.db"
                                                 << "stick/组别列表.txt";
    QTest::newRow("--data over portable") << true << "@stick"
                                          << "" << option << "stick/数据库.db"
                                          << "stick/组别列表.txt";
    QTest::newRow("--data over QUIZDRAW_DATA") << false << "@stick"
                                               << "@other" << option << "stick/数据库.db"
                                               << "stick/组别列表.txt";
    // Without an "@" the text reaches chooseDataFolder() as typed. From root/current, "../stick/"
    // leads to root/stick; the expected paths also require the ".." and the closing slash to be
    // gone.
    QTest::newRow("relative --data starts at the current directory") << false << "../stick/"
                                                                     << "" << option << "stick/数据库.db"
                                                                     << "stick/组别列表.txt";
}

void TestDataFolder::choice()
{
    QFETCH(bool, portable);
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(int, reason);
    QFETCH(QString, bank);
    QFETCH(QString, groupList);
    Layout layout;
    // "@name": the layout's folder of that name, in full.
    auto resolved = [&](const QString& text) { return text.startsWith(u'@') ? layout.at(text.mid(1)) : text; };

    // For example, "@stick" becomes the full path of the layout's stick folder, while an empty
    // text stays empty and so names no folder.
    const DataFolder data = chooseDataFolder(layout.sources(portable, resolved(option), resolved(environment)));
    QCOMPARE(int(data.reason), reason);
    QCOMPARE(data.paths.bankFile(), layout.at(bank));
    QCOMPARE(data.paths.groupListFile(), layout.at(groupList));
    // The record stays beside the bank, the settings beside the group list.
    QCOMPARE(QFileInfo(data.paths.contestRecordFile()).path(), QFileInfo(layout.at(bank)).path());
    QCOMPARE(QFileInfo(data.paths.displaySettingsFile()).path(), QFileInfo(layout.at(groupList)).path());
    // In the portable row this is program/data, where the group list is, and not current/data,
    // where the bank is.
    QCOMPARE(data.folder, QFileInfo(layout.at(groupList)).path());
}

#ifdef Q_OS_WIN
// The class declares this slot on every platform, so it needs a body here too. With no columns and
// no rows, Qt runs userLocation() once without data.
void TestDataFolder::userLocation_data() {}

void TestDataFolder::userLocation()
{
    // The user's roaming application data, under one name for both programs
    // (Qt's own location would end in this test's name).
    const QString roaming = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    // With APPDATA unset the expected path would shrink to "/quizdraw", so the test stops here
    // first.
    QVERIFY(!roaming.isEmpty());
    QCOMPARE(processDataFolderSources(QString()).userFolder, roaming + QStringLiteral("/quizdraw"));
}
#else
void TestDataFolder::userLocation_data()
{
    QTest::addColumn<QString>("xdgDataHome"); // relative to the temporary folder; empty: unset
    QTest::addColumn<QString>("expected");

    QTest::newRow("XDG_DATA_HOME") << "xdg"
                                   << "xdg/quizdraw";
    QTest::newRow("default under HOME") << ""
                                        << "home/.local/share/quizdraw";
}

void TestDataFolder::userLocation()
{
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QDir().mkpath(root.path() + QStringLiteral("/home"));
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty array both for an unset variable and for an empty one. This flag lets
    // the restore below unset the variable again where it was unset before.
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(root.path() + QStringLiteral("/home")));
    if (xdgDataHome.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + u'/' + xdgDataHome));

    // Called while the changed variables are in force. Nothing between the change and the restore
    // can leave the function early: the comparison, which returns on failure, waits until both
    // variables are back, so a failed row cannot spoil the tests after it.
    const DataFolderSources sources = processDataFolderSources(QString());

    qputenv("HOME", savedHome);
    if (hadXdg)
        qputenv("XDG_DATA_HOME", savedXdg);
    else
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(sources.userFolder, root.path() + u'/' + expected);
}
#endif

// The flags say which files the presenter already has. The rows with a single own file show that
// each file is decided by itself: with only an own group list, the settings still come from the
// shipped file and the sample bank is still made.
void TestDataFolder::firstStartKeepsWhatIsThere_data()
{
    QTest::addColumn<bool>("ownGroupList");
    QTest::addColumn<bool>("ownSettings");
    QTest::addColumn<bool>("ownBank");

    QTest::newRow("empty folder: everything shipped") << false << false << false;
    QTest::newRow("own group list kept") << true << false << false;
    QTest::newRow("own settings kept") << false << true << false;
    QTest::newRow("own bank kept, no sample") << false << false << true;
    QTest::newRow("all own: nothing touched") << true << true << true;
}

void TestDataFolder::firstStartKeepsWhatIsThere()
{
    QFETCH(bool, ownGroupList);
    QFETCH(bool, ownSettings);
    QFETCH(bool, ownBank);
    Layout layout;
    const DataFolder data = chooseDataFolder(layout.sources(false, {}, {}));
    QCOMPARE(data.reason, DataFolderReason::Installed);
    // Layout leaves this folder out, and writeFile() could not create the files without it.
    QVERIFY(QDir().mkpath(data.folder));
    const QByteArray own = "presenter's own\r\n";
    if (ownGroupList)
        QVERIFY(writeFile(data.paths.groupListFile(), own));
    if (ownSettings)
        QVERIFY(writeFile(data.paths.displaySettingsFile(), own));
    // These bytes are plain text and no database, yet openDataFolder() must succeed and leave them
    // as they are. A first start may therefore not depend on reading a bank that is already there.
    if (ownBank)
        QVERIFY(writeFile(data.paths.bankFile(), own));

    QString error;
    QString notice;
    QVERIFY2(openDataFolder(data, &error, &notice), qPrintable(error));
    QVERIFY2(notice.isEmpty(), qPrintable(notice));

    QCOMPARE(readAll(data.paths.groupListFile()), ownGroupList ? own : readAll(kShipped + QStringLiteral("/data/组别列表.txt")));
    QCOMPARE(readAll(data.paths.displaySettingsFile()),
             ownSettings ? own : readAll(kShipped + QStringLiteral("/data/字号大小.ini")));
    // The sample bank is built from a CSV file, so there are no shipped database bytes to compare
    // with; the number of questions is compared instead.
    if (ownBank)
        QCOMPARE(readAll(data.paths.bankFile()), own);
    else
        QCOMPARE(questionsIn(data.paths.bankFile()), sampleQuestions());
    // The example of the rules file comes along under its own name: teams
    // count only once the presenter makes a 比赛.ini.
    QCOMPARE(readAll(data.folder + QStringLiteral("/比赛示例.ini")), readAll(kShipped + QStringLiteral("/data/比赛示例.ini")));
    QVERIFY(!QFileInfo::exists(data.paths.contestRulesFile()));

    // A second start finds everything there and changes nothing.
    const QByteArray bank = readAll(data.paths.bankFile());
    QVERIFY2(openDataFolder(data, &error, &notice), qPrintable(error));
    QCOMPARE(readAll(data.paths.bankFile()), bank);
}

void TestDataFolder::firstStartFolderIsPrivate()
{
    Layout layout;
    // Under a location that does not exist yet, as ~/.local/share on a new account.
    DataFolderSources sources = layout.sources(false, {}, {});
    sources.userFolder = layout.at(QStringLiteral("home/.local/share/quizdraw"));
    const DataFolder data = chooseDataFolder(sources);
    // Starts as the opposite of the expected answer, so the check below passes only if
    // prepareDataFolder() sets it.
    bool sampleBankNeeded = false;
    QString error;
    bool prepared = false;
    {
        // Lives for this block alone and is gone before the checks, which may return early. The
        // mode 0700 expected below has to come out right while it is in force.
        const PermissiveUmask permissive;
        prepared = prepareDataFolder(data, &sampleBankNeeded, &error);
    }
    QVERIFY2(prepared, qPrintable(error));
    QVERIFY(sampleBankNeeded);
#ifdef Q_OS_WIN
    // No mode bits: the folder takes the access list of the user's own
    // %APPDATA%, which this cannot see.
    QVERIFY(QFileInfo(data.folder).isDir());
#else
    // The word struct is needed because a function named stat hides the type of that name.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(data.folder).constData(), &info), 0);
    // The mask drops the file type bits. What remains must be exactly 0700: read, write and enter
    // for the owner, nothing for group or others.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(QFileInfo(data.paths.groupListFile()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
             QFileDevice::Permissions());
#endif
}

void TestDataFolder::unusableFolder_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("readOnly"); // a folder made read-only first; empty: none

    // Layout makes no folder of this name. A folder named on purpose must already exist, while the
    // installed folder is created along with its missing parents, as firstStartFolderIsPrivate()
    // shows.
    QTest::newRow("--data folder missing") << "missing"
                                           << ""
                                           << "";
    QTest::newRow("QUIZDRAW_DATA folder missing") << ""
                                                  << "missing"
                                                  << "";
    QTest::newRow("--data folder read-only") << "stick"
                                             << ""
                                             << "stick";
    QTest::newRow("QUIZDRAW_DATA folder read-only") << ""
                                                    << "stick"
                                                    << "stick";
    // The parent "user" is made read-only, so user/quizdraw, which does not exist yet, cannot be
    // created in it.
    QTest::newRow("installed folder cannot be made") << ""
                                                     << ""
                                                     << "user";
}

void TestDataFolder::unusableFolder()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, readOnly);
    Layout layout;
    // An empty name has to stay empty: layout.at() would turn it into the root folder, which then
    // counts as a folder named on purpose.
    auto full = [&](const QString& name) { return name.isEmpty() ? name : layout.at(name); };
    const DataFolder data = chooseDataFolder(layout.sources(false, full(option), full(environment)));
    if (!readOnly.isEmpty())
        QVERIFY(QFile::setPermissions(layout.at(readOnly), QFile::ReadOwner | QFile::ExeOwner));

    // True at first, because a failed preparation has to clear it; otherwise the caller would go
    // on to fill a bank in a folder it cannot use.
    bool sampleBankNeeded = true;
    QString error;
    bool prepared = false;
    bool binds = true;
    {
        PermissionsBind bind;
        // A folder's read-only mark on Windows does not bar writing in it.
        binds = readOnly.isEmpty() || !canWriteInFolder(layout.at(readOnly));
        if (binds)
            prepared = prepareDataFolder(data, &sampleBankNeeded, &error);
    }
    // Put back before the skip and the checks, since any of them may leave the function, and the
    // temporary folder must be writable again to be removed.
    if (!readOnly.isEmpty())
        QFile::setPermissions(layout.at(readOnly), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!binds)
        QSKIP("File permissions do not bind this process (a privileged user, or a read-only mark that bars nothing)");
    QVERIFY(!prepared);
    QVERIFY(!sampleBankNeeded);
    // One line that names the folder.
    QVERIFY2(error.contains(data.folder), qPrintable(error));
    QVERIFY2(!error.contains(u'\n'), qPrintable(error));
    QVERIFY(!QFileInfo::exists(data.paths.bankFile()));
}

void TestDataFolder::picturesFallBackToShipped()
{
    Layout layout;
    // The choice is made before the picture is written, so backgroundPicture() has to look at the
    // disk when it is called and not when the paths are set up.
    const DataFolder data = chooseDataFolder(layout.sources(false, {}, {}));
    QVERIFY(QDir().mkpath(data.folder + QStringLiteral("/image")));
    QVERIFY(writeFile(data.folder + QStringLiteral("/image/背景.jpg"), "own"));

    QCOMPARE(data.paths.backgroundPicture(), data.folder + QStringLiteral("/image/背景.jpg"));
    // The own image folder exists but holds no header picture. The fallback works per picture, so
    // one own file does not switch off the shipped ones.
    QCOMPARE(data.paths.headerPicture(), kShipped + QStringLiteral("/image/题头.jpg"));
}

// Starts a QCoreApplication, so no display is needed; the picture test compares paths and loads no
// image.
QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
