// The display settings file: reading, writing that keeps every other byte,
// and the text-to-integer conversion of the sizes.
#include "core/files/DisplaySettingsFile.h"
#include "gui/common/Fonts.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QtTest>

// Checks how the sizes travel from bytes in an ini file to the fonts on the stage window. The byte
// tests put a file into a temporary program directory, call the reader or writer and compare what
// comes back or what is on disk. The later tests build a MainWindow on such a file and measure its
// labels; the file must be written first, because the window reads the stem size once, while it is
// built. Two judgements stay apart: textToInt() makes a number out of any text, while
// isValidDisplaySize() decides whether a text may be used as a size at all.
class TestDisplaySettings : public QObject {
    Q_OBJECT
private slots:
    void textToInt_data();
    void textToInt();
    void reads_data();
    void reads();
    void writeKeepsOtherBytes_data();
    void writeKeepsOtherBytes();
    void writeCreatesFileAndSection();
    void manyValuesInOneRewrite_data();
    void manyValuesInOneRewrite();
    void writeFailureIsReported();
    void stemFontSizeAppliesToBothLabels();
    void unusableSizesFallBackToTheShippedOnes_data();
    void unusableSizesFallBackToTheShippedOnes();
    void shippedSizesAreTheShippedFile();
};

void TestDisplaySettings::textToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "24" << 24;
    QTest::newRow("leading blanks") << " \t24" << 24;
    // Reading stops at the first character that is not a digit, so "24px" gives 24, and "12.7" in
    // the next row gives 12 by being cut at the point, not rounded.
    QTest::newRow("trailing unit") << "24px" << 24;
    QTest::newRow("fraction truncated") << "12.7" << 12;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("sign alone") << "-" << 0;
    // Unicode classes these characters as digits, so a test with QChar::isDigit would accept them.
    // Just the ASCII digits count here.
    QTest::newRow("full-width digits are not digits") << QStringLiteral("２４") << 0;
    // Twenty digits do not fit in 64 bits either. The limit has to be applied while the digits are
    // read; narrowing a finished 64-bit sum would come too late.
    QTest::newRow("too large clamps") << "99999999999999999999" << INT_MAX;
    QTest::newRow("too small clamps") << "-99999999999999999999" << INT_MIN;
}

void TestDisplaySettings::textToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // The leading :: is needed: inside this class the plain name means the test slot, not the
    // function under test.
    QCOMPARE(::textToInt(text), value);
}

void TestDisplaySettings::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The BOM stands directly before the bracket. If it were not skipped, the first line would not
    // be seen as the section's heading and the key would not be found.
    QTest::newRow("windows file: BOM, CRLF") << QByteArray("\xEF\xBB\xBF[myset]\r\nq=30\r\n1w=400\r\n") << "1w"
                                             << "400";
    QTest::newRow("blanks around the equals sign") << QByteArray("[myset]\nq = 30 \n") << "q"
                                                   << "30";
    QTest::newRow("section and key in other case") << QByteArray("[MySet]\r\nQ=28\r\n") << "q"
                                                   << "28";
    // The foreign q comes first, so a reader that took the first matching key without following
    // the sections would return 99.
    QTest::newRow("key of another section ignored") << QByteArray("[other]\r\nq=99\r\n[myset]\r\nq=20\r\n") << "q"
                                                    << "20";
    // A missing key reads as an empty text, the same as a key with an empty value or a file that
    // does not exist.
    QTest::newRow("key only in another section") << QByteArray("[other]\r\nq=99\r\n[myset]\r\n1a=20\r\n") << "q"
                                                 << "";
    QTest::newRow("comment line is not a key") << QByteArray("[myset]\r\n;q=10\r\nq=12\r\n") << "q"
                                               << "12";
    QTest::newRow("empty value") << QByteArray("[myset]\r\n2h=\r\n") << "2h"
                                 << "";
    // The value is four bytes that make two GBK characters, and the file has no BOM. The reader
    // must return them as Unicode text.
    QTest::newRow("GBK value") << (QByteArray("[myset]\r\nq=") + QByteArray("\xB6\xFE\xCA\xAE") /* 二十 */ + "\r\n") << "q"
                               << QStringLiteral("二十");
    QTest::newRow("no file") << QByteArray() << "q"
                             << "";
}

void TestDisplaySettings::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TestDirectories dirs;
    // A null array means that no file is written. It is not the same as an empty array, which
    // would create an empty file.
    if (!file.isNull())
        dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), file);
    QCOMPARE(readDisplaySettingText(dirs.paths().displaySettingsFile(), key), value);
}

void TestDisplaySettings::writeKeepsOtherBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // The comment after the BOM is not valid UTF-8, so a writer that decoded the whole file and
    // encoded it again would damage it. The text also has a q in another section, blank lines, and
    // a last line without a line break, all of which must survive.
    const QByteArray windows =
        "\xEF\xBB\xBF; \xCF\xD4\xCA\xBE\xC9\xE8\xD6\xC3\r\n[other]\r\nq=1\r\n\r\n[myset]\r\nq=24\r\n1w=300\r\n\r\n[tail]\r\nx=y";
    QTest::newRow("change a key, keep comments, other sections, blank lines, BOM")
        << windows << "1w"
        << "512"
        << QByteArray(
               "\xEF\xBB\xBF; \xCF\xD4\xCA\xBE\xC9\xE8\xD6\xC3\r\n[other]\r\nq=1\r\n\r\n[myset]\r\nq=24\r\n1w=512\r\n\r\n[tail]\r\nx=y");
    // The new 2h line goes directly after 1w=300 and before the blank line, so the gap still
    // separates the section from [tail].
    QTest::newRow("add a key after the section's last line")
        << windows << "2h"
        << "260"
        << QByteArray(
               "\xEF\xBB\xBF; \xCF\xD4\xCA\xBE\xC9\xE8\xD6\xC3\r\n[other]\r\nq=1\r\n\r\n[myset]\r\nq=24\r\n1w=300\r\n2h=260\r\n\r\n[tail]\r\nx=y");
    // The missing line break after x=1 is added first, or the heading would be glued to that line.
    // New lines end in \n here because the file's own lines do.
    QTest::newRow("add the section to a file without a final line break") << QByteArray("[other]\nx=1") << "q"
                                                                          << "24" << QByteArray("[other]\nx=1\n[myset]\nq=24\n");
    QTest::newRow("empty value stored") << QByteArray("[myset]\r\nq=24\r\n") << "q"
                                        << "" << QByteArray("[myset]\r\nq=\r\n");
    QTest::newRow("non-number stored unchanged") << QByteArray("[myset]\r\nq=24\r\n") << "q"
                                                 << "大号" << (QByteArray("[myset]\r\nq=") + "\xB4\xF3\xBA\xC5" + "\r\n");
    // The value changes but no line break is added at the end: even that absence counts as a byte
    // to keep.
    QTest::newRow("last line without line break") << QByteArray("[myset]\r\nq=24") << "q"
                                                  << "30" << QByteArray("[myset]\r\nq=30");
}

void TestDisplaySettings::writeKeepsOtherBytes()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), before);
    const QString path = dirs.paths().displaySettingsFile();
    QVERIFY(writeDisplaySetting(path, key, value));
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/字号大小.ini")), after);
    // The bytes are right at this point; reading the value back shows that reader and writer agree
    // on its encoding, as for the value stored as GBK.
    QCOMPARE(readDisplaySettingText(path, key), value);
}

void TestDisplaySettings::writeCreatesFileAndSection()
{
    TestDirectories dirs;
    const QString path = dirs.paths().displaySettingsFile();
    const QStringList keys = {"q", "1a", "2a", "1h", "1w", "2h", "2w"};
    // The value is the key with a 0 after it, so q gets "q0" and 1a gets "1a0"; a value stored
    // under the wrong key would show. 1h gets an empty text and still needs its own line, "1h=".
    for (const QString& key : keys)
        QVERIFY(writeDisplaySetting(path, key, key == "1h" ? QString() : key + "0"));
    for (const QString& key : keys)
        QCOMPARE(readDisplaySettingText(path, key), key == "1h" ? QString() : key + "0");
    // The lines stand in the order of the calls, not sorted. A new file gets its heading once,
    // CRLF line ends and no BOM.
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/字号大小.ini")),
             QByteArray("[myset]\r\nq=q0\r\n1a=1a0\r\n2a=2a0\r\n1h=\r\n1w=1w0\r\n2h=2h0\r\n2w=2w0\r\n"));
}

void TestDisplaySettings::manyValuesInOneRewrite_data()
{
    QTest::addColumn<QByteArray>("before");  // a null array: no file
    QTest::addColumn<QStringList>("values"); // key, value, key, value, ...
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file: keys in the order given")
        << QByteArray() << QStringList{"q", "28", "1a", "", "2a", "abc", "1h", " 120", "1w", "12.5", "2h", "-3", "2w", "wide"}
        << QByteArray("[myset]\r\nq=28\r\n1a=\r\n2a=abc\r\n1h= 120\r\n1w=12.5\r\n2h=-3\r\n2w=wide\r\n");
    // Here q and 2w are changed where they stand. 1a, though given between them, is added after
    // 2w=3, because the order given matters only for keys the file lacks.
    QTest::newRow("present keys in place, a missing one after the section's last line")
        << QByteArray("[myset]\r\nq=24\r\n2w=5\r\n\r\n[tail]\r\nx=y") << QStringList{"q", "1", "1a", "2", "2w", "3"}
        << QByteArray("[myset]\r\nq=1\r\n2w=3\r\n1a=2\r\n\r\n[tail]\r\nx=y");
    QTest::newRow("section added once to a file without a final line break")
        << QByteArray("[other]\nx=1") << QStringList{"q", "24", "1a", "7"} << QByteArray("[other]\nx=1\n[myset]\nq=24\n1a=7\n");
    QTest::newRow("the same key twice: the later value stays")
        << QByteArray("[myset]\r\nq=24\r\n") << QStringList{"q", "1", "q", "2"} << QByteArray("[myset]\r\nq=2\r\n");
    // Each CR and each LF becomes one blank: "3\r\n[x]" is stored with two blanks and "4\nq=9"
    // with one. Kept as typed, the first would open a section and the second would add another q
    // line.
    QTest::newRow("a line break typed into a value starts no line")
        << QByteArray("[myset]\r\nq=24\r\n") << QStringList{"q", "3\r\n[x]", "1w", "4\nq=9"}
        << QByteArray("[myset]\r\nq=3  [x]\r\n1w=4 q=9\r\n");
}

void TestDisplaySettings::manyValuesInOneRewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, after);
    // The list is read in pairs, so an odd length would reach past its end at values[i + 1].
    QVERIFY(values.size() % 2 == 0);
    IniValues pairs;
    for (qsizetype i = 0; i < values.size(); i += 2)
        pairs.append({values[i], values[i + 1]});

    // One rewrite gives the bytes that one write per value gives.
    for (const bool oneRewrite : {true, false}) {
        // Made anew in each round, so the second way of writing starts from the same bytes and not
        // from the first one's result.
        TestDirectories dirs;
        const QString path = dirs.paths().displaySettingsFile();
        if (!before.isNull())
            dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), before);
        QString error;
        if (oneRewrite) {
            QVERIFY2(writeIniValues(path, kDisplaySection, pairs, &error), qPrintable(error));
        } else {
            for (const auto& [key, value] : pairs)
                QVERIFY2(writeDisplaySetting(path, key, value, &error), qPrintable(error));
        }
        QCOMPARE(dirs.readProgramFile(QStringLiteral("data/字号大小.ini")), after);
        // Nothing is left beside the file.
        QCOMPARE(QDir(dirs.programDir() + QStringLiteral("/data")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("字号大小.ini")});
    }
}

void TestDisplaySettings::writeFailureIsReported()
{
    TestDirectories dirs;
    // A file where the data directory should be: no write can succeed, even as root.
    QVERIFY(QDir(dirs.programDir()).rmdir(QStringLiteral("data")));
    dirs.writeProgramFile(QStringLiteral("data"), "not a directory");
    QString error;
    QVERIFY(!writeDisplaySetting(dirs.paths().displaySettingsFile(), QStringLiteral("q"), QStringLiteral("24"), &error));
    QVERIFY2(error.contains(QStringLiteral("字号大小.ini")), qPrintable(error));
}

void TestDisplaySettings::stemFontSizeAppliesToBothLabels()
{
    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), "[myset]\r\nq=30\r\n");
    // The window is declared after the objects it is built on. Locals are destroyed in reverse
    // order, so it goes first.
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
    RecordingNotices notices;
    // The window reads the size once, as it is built.
    MainWindow window(contest, dirs.paths(), notices);
    QLabel& stem = *control<QLabel>(window, "透明标签题干");
    QLabel& rolling = *control<QLabel>(window, "透明标签题干滚动");
    QCOMPARE(fontPoints(&stem), 30);
    // 30 points at 4/3 pixel per point make 40 pixels.
    QCOMPARE(stem.font().pixelSize(), 40);
    QCOMPARE(rolling.font().pixelSize(), 40);
}

void TestDisplaySettings::unusableSizesFallBackToTheShippedOnes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("used"); // the stem size the program takes

    QTest::newRow("a size") << QByteArray("[myset]\r\nq=30\r\n") << true << 30;
    QTest::newRow("blanks around it") << QByteArray("[myset]\r\nq= 30 \r\n") << true << 30;
    QTest::newRow("the smallest") << QByteArray("[myset]\r\nq=1\r\n") << true << 1;
    QTest::newRow("the largest") << QByteArray("[myset]\r\nq=2000\r\n") << true << 2000;
    QTest::newRow("zero") << QByteArray("[myset]\r\nq=0\r\n") << false << 24;
    // The accepted range is 1 to 2000, both ends included. A size outside it is not moved to the
    // nearest limit: 2001 gives the shipped 24, not 2000.
    QTest::newRow("past the largest") << QByteArray("[myset]\r\nq=2001\r\n") << false << 24;
    QTest::newRow("negative") << QByteArray("[myset]\r\nq=-30\r\n") << false << 24;
    // Here the rule is stricter than in textToInt(), which would make 30 of "30.5" and of "30px".
    // Such a text is refused whole and 24 is used.
    QTest::newRow("a fraction") << QByteArray("[myset]\r\nq=30.5\r\n") << false << 24;
    QTest::newRow("a unit") << QByteArray("[myset]\r\nq=30px\r\n") << false << 24;
    QTest::newRow("empty") << QByteArray("[myset]\r\nq=\r\n") << false << 24;
    QTest::newRow("missing key") << QByteArray("[myset]\r\n1a=30\r\n") << false << 24;
}

void TestDisplaySettings::unusableSizesFallBackToTheShippedOnes()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);
    QFETCH(int, used);

    TestDirectories dirs;
    dirs.writeProgramFile(QStringLiteral("data/字号大小.ini"), file);
    const QString path = dirs.paths().displaySettingsFile();
    // Three answers must agree for the same text: whether it is valid, which size is used, and
    // whether a problem is reported. A bad size must not be replaced in silence.
    QCOMPARE(isValidDisplaySize(readDisplaySettingText(path, QStringLiteral("q"))), valid);
    QCOMPARE(readDisplaySettings(path).stemPoints, used);
    // The search is for the message about q alone. These files leave out other sizes, so problems
    // found for those keys must not be taken for one with q.
    const bool reported = readDisplaySettings(path).problems.join(QLatin1Char('\n')).contains(QStringLiteral(" q 的值"));
    QCOMPARE(reported, !valid);

    // The window starts with what the program takes, never a 0-pixel or a giant stem.
    QuestionStore store;
    ContestBank bank(store);
    Contest contest(bank);
    RecordingNotices notices;
    MainWindow window(contest, dirs.paths(), notices);
    QCOMPARE(control<QLabel>(window, "透明标签题干")->font().pixelSize(), pointsToPixels(used));
}

void TestDisplaySettings::shippedSizesAreTheShippedFile()
{
    QFile shipped(QStringLiteral(QUIZDRAW_SOURCE_DIR "/data/字号大小.ini"));
    // Checked first, so that a wrong path fails here and not later as a list of missing keys.
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QCOMPARE(readDisplaySettings(shipped.fileName()).problems, QStringList());
    // The fallback sizes exist twice, in the code and in the shipped file, and are compared as
    // text. Whoever changes one has to change the other.
    for (const auto& [key, value] : shippedDisplaySizes())
        QCOMPARE(readDisplaySettingText(shipped.fileName(), key), value);
}

// Starts a full QApplication, which the tests that build a MainWindow need.
QTEST_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
