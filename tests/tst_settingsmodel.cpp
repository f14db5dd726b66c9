// The settings as values: what one reading of the display settings file
// gives the program, what it says is wrong, and what the store's writes
// leave in the file.
#include "core/files/DisplaySettingsFile.h"
#include "core/files/Files.h"
#include "core/files/Settings.h"
#include "tests/support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

// Checks reading and writing of the display settings by putting exact bytes into a temporary
// program directory and comparing values or bytes. The reading side takes one snapshot per row and
// compares its sizes, texts and problems. The writing side goes through SettingsStore, compares
// the file byte for byte and then reads it back through the same store, so reader and writer must
// agree. Rows list sizes in the order of sizesOf(), while problems and newly written keys follow
// the file's own orders. The metatype declarations let QtTest carry these types as data columns.
Q_DECLARE_METATYPE(ContestTitle)
Q_DECLARE_METATYPE(AnswerPlacement)

namespace {

const QString kFile = QStringLiteral("data/字号大小.ini");

// The sizes in a fixed order: q, then 1w 1h 1a, then 2w 2h 2a.
QList<int> sizesOf(const DisplaySettings& s)
{
    // The order matches the initializer of edits.sizes in writes() and the shipped list in
    // snapshot_data(). It differs from the order in which problems name keys, which is q, 1a, 1h,
    // 1w, 2a, 2h, 2w, so a list from one must not be compared with the other.
    return {s.stemPoints,       s.objective.width,   s.objective.height, s.objective.points,
            s.subjective.width, s.subjective.height, s.subjective.points};
}

// The keys the problems name, in their order.
QStringList namedKeys(const QStringList& problems)
{
    // Captures the unbroken run of characters between the two fixed words: a problem holding " 里
    // 1w 的值" yields "1w". A problem worded otherwise is skipped, which is why the binary row
    // expects no names although it has one problem. A change to the message's wording must be made
    // here too, or the names vanish from the result.
    static const QRegularExpression key(QStringLiteral(" 里 (\\S+) 的值"));
    QStringList keys;
    for (const QString& problem : problems) {
        if (const QRegularExpressionMatch m = key.match(problem); m.hasMatch())
            keys << m.captured(1);
    }
    return keys;
}

// One value picks both the call in the first switch of writes() and the read-back checks in the
// second. A new value needs a case in both, or the row would write nothing or check nothing after
// the byte comparison.
enum class Write { PlacementBelow, PlacementOver, AnswerSeconds, SizesOnly, SizesTitleAndHiding };

} // namespace

// The macro specializes a template, so it has to stand at global scope, after the unnamed
// namespace has closed. addColumn<Write>() and QFETCH need the type to be registered.
Q_DECLARE_METATYPE(Write)

class TestSettingsModel : public QObject {
    Q_OBJECT
private slots:
    void snapshot_data();
    void snapshot();
    void missingFileGivesTheDefaultValue();
    void writes_data();
    void writes();
    void editsAreNotWrittenByFileWith();
};

// Most rows start from the text in all and change one thing. Because [myset] is its last section,
// a line appended to it such as pos=below still belongs to [myset], until a row appends its own
// [title] heading.
void TestSettingsModel::snapshot_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<AnswerPlacement>("placement");
    QTest::addColumn<bool>("hideGroup");
    QTest::addColumn<ContestTitle>("title");
    QTest::addColumn<QStringList>("named"); // the size keys the problems name
    QTest::addColumn<bool>("fileProblem");  // the file is not read at all
    QTest::addColumn<QString>("widthText"); // 1w as the file writes it
    // The order is that of sizesOf(): q is 24, the objective box 320 by 180 with 72 points, the
    // subjective box 760 by 300 with 28. Rows with an unusable or missing key take the number for
    // that key from here.
    const QList<int> shipped{24, 320, 180, 72, 760, 300, 28};
    const AnswerPlacement over = AnswerPlacement::Over;
    const QByteArray all = "[myset]\r\nq=30\r\n1a=40\r\n1h=150\r\n1w=300\r\n2a=20\r\n2h=250\r\n2w=700\r\n";

    QTest::newRow("every key where the stage takes it") << all << QList<int>{30, 300, 150, 40, 700, 250, 20} << over << false
                                                        << ContestTitle{} << QStringList() << false << "300";
    // The number and the text part ways here: the width used is the shipped 320, while sizeTexts
    // still holds "wide", so the settings window can show what the file really says.
    QTest::newRow("one unusable width: shipped there alone, and named")
        << QByteArray(all).replace("1w=300", "1w=wide") << QList<int>{30, 320, 150, 40, 700, 250, 20} << over << false
        << ContestTitle{} << QStringList{"1w"} << false << "wide";
    QTest::newRow("empty file: every size shipped and named in the shipped order")
        << QByteArray("") << shipped << over << false << ContestTitle{} << QStringList{"q", "1a", "1h", "1w", "2a", "2h", "2w"}
        << false << "";
    QTest::newRow("sizes in another section do not count")
        << QByteArray(all).replace("[myset]", "[other]") << shipped << over << false << ContestTitle{}
        << QStringList{"q", "1a", "1h", "1w", "2a", "2h", "2w"} << false << "";
    // The keys are read in one pass over the section: it must find what a
    // lookup of each key alone finds.
    QTest::newRow("a key's first line counts, later ones do not")
        << QByteArray(all + "q=99\r\n1w=wide\r\n") << QList<int>{30, 300, 150, 40, 700, 250, 20} << over << false
        << ContestTitle{} << QStringList() << false << "300";
    QTest::newRow("keys and section in other case, blanks around the equals sign")
        << QByteArray("[MySet]\r\nQ = 30\r\n1A=40\r\n1H=150\r\n1W =300\r\n2A=20\r\n2H=250\r\n2W=700\r\nPOS=below\r\n")
        << QList<int>{30, 300, 150, 40, 700, 250, 20} << AnswerPlacement::Below << false << ContestTitle{} << QStringList()
        << false << "300";
    // A commented key counts as missing, whether the mark is ; or #. So q falls back to 24 and 1w
    // to 320, both are named, and the text of 1w is empty instead of "300".
    QTest::newRow("commented keys do not count")
        << QByteArray(QByteArray(all).replace("q=30", ";q=30").replace("1w=300", "# 1w=300"))
        << QList<int>{24, 320, 150, 40, 700, 250, 20} << over << false << ContestTitle{} << QStringList{"q", "1w"} << false << "";
    // The second [myset] holds 1w=300, yet the width stays 320 and its text empty, and 1w is among
    // the named keys. In the same way the title is that of the first [title], with 48 as the size
    // when none is given.
    QTest::newRow("only the first section of the name counts")
        << QByteArray("[myset]\r\nq=30\r\n[title]\r\ntext=初赛\r\n[myset]\r\n1w=300\r\n[title]\r\ntext=决赛\r\n")
        << QList<int>{30, 320, 180, 72, 760, 300, 28} << over << false << ContestTitle{QStringLiteral("初赛"), 48}
        << QStringList{"1a", "1h", "1w", "2a", "2h", "2w"} << false << "";
    QTest::newRow("below in any case, blanks around")
        << QByteArray(all + "pos= Below \r\n") << QList<int>{30, 300, 150, 40, 700, 250, 20} << AnswerPlacement::Below << false
        << ContestTitle{} << QStringList() << false << "300";
    QTest::newRow("any other placement is over")
        << QByteArray(all + "pos=under\r\n") << QList<int>{30, 300, 150, 40, 700, 250, 20} << over << false << ContestTitle{}
        << QStringList() << false << "300";
    QTest::newRow("hidegroup=1 hides") << QByteArray(all + "hidegroup= 1\r\n") << QList<int>{30, 300, 150, 40, 700, 250, 20}
                                       << over << true << ContestTitle{} << QStringList() << false << "300";
    QTest::newRow("hidegroup=yes does not") << QByteArray(all + "hidegroup=yes\r\n") << QList<int>{30, 300, 150, 40, 700, 250, 20}
                                            << over << false << ContestTitle{} << QStringList() << false << "300";
    // The blanks around the title are cut, and the unusable size gives 48. No problem is reported
    // for it: snapshot() compares the number of problems with the number of named keys, so an
    // extra line would fail the row.
    QTest::newRow("title, its size unusable")
        << QByteArray(all + "[title]\r\ntext= 决赛 \r\nsize=big\r\n") << QList<int>{30, 300, 150, 40, 700, 250, 20} << over
        << false << ContestTitle{QStringLiteral("决赛"), 48} << QStringList() << false << "300";
    QTest::newRow("title and its size") << QByteArray(all + "[title]\r\ntext=总决赛\r\nsize=60\r\n")
                                        << QList<int>{30, 300, 150, 40, 700, 250, 20} << over << false
                                        << ContestTitle{QStringLiteral("总决赛"), 60} << QStringList() << false << "300";
    // Nothing of a file that is not text is used, and its sizes are not
    // told one by one: the one line says what to do.
    QTest::newRow("binary file: its one problem, the shipped values")
        << QByteArray("\x00\x01", 2) + all + "pos=below\r\nhidegroup=1\r\n"
        << shipped << over << false << ContestTitle{} << QStringList() << true << "";
}

// Writes the row's bytes, takes one snapshot and compares each part of it. The numbers, the raw
// text of 1w and the problems are checked apart, since an unusable value changes the number and
// adds a problem but leaves the text alone.
void TestSettingsModel::snapshot()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, sizes);
    QFETCH(AnswerPlacement, placement);
    QFETCH(bool, hideGroup);
    QFETCH(ContestTitle, title);
    QFETCH(QStringList, named);
    QFETCH(bool, fileProblem);
    QFETCH(QString, widthText);

    TestDirectories dirs;
    // QByteArray("") is empty but not null, so the empty-file row does create a file, one without
    // bytes. Testing isEmpty() here would turn that row into a missing file.
    if (!file.isNull())
        dirs.writeProgramFile(kFile, file);
    const DisplaySettings read = SettingsStore(dirs.paths()).display();
    QCOMPARE(sizesOf(read), sizes);
    QCOMPARE(read.answerBox(false), read.objective);
    QCOMPARE(read.answerBox(true), read.subjective);
    QCOMPARE(read.answerPlacement, placement);
    QCOMPARE(read.hideGroupOnStage, hideGroup);
    QCOMPARE(read.title, title);
    QCOMPARE(read.sizeTexts.objectiveWidth, widthText);
    QCOMPARE(namedKeys(read.problems), named);
    QCOMPARE(!read.fileProblem.isEmpty(), fileProblem);
    // namedKeys() drops problems it cannot match, so the count is compared as well. Without it a
    // stray problem with other wording would pass unseen.
    if (fileProblem)
        QCOMPARE(read.problems, QStringList{read.fileProblem});
    else
        QCOMPARE(read.problems.size(), named.size());
    // Every problem names the file by its full path.
    for (const QString& problem : read.problems)
        QVERIFY2(problem.contains(dirs.paths().displaySettingsFile()), qPrintable(problem));
}

void TestSettingsModel::missingFileGivesTheDefaultValue()
{
    // The value's defaults and the shipped sizes are one set of numbers.
    TestDirectories dirs;
    QCOMPARE(readDisplaySettings(dirs.paths().displaySettingsFile()), DisplaySettings{});
    QList<int> shipped;
    // The outer loop sets the order of sizesOf(), so the order inside shippedDisplaySizes() does
    // not matter. A key absent there leaves the list shorter than seven and the comparison fails.
    for (const QString key : {"q", "1w", "1h", "1a", "2w", "2h", "2a"}) {
        for (const auto& [shippedKey, value] : shippedDisplaySizes()) {
            if (shippedKey == key)
                shipped << value.toInt();
        }
    }
    QCOMPARE(sizesOf(DisplaySettings{}), shipped);
}

void TestSettingsModel::writes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Write>("write");
    QTest::addColumn<QByteArray>("after");
    // The comment line is given as raw GBK bytes, so a writer that decoded and re-encoded it
    // wrongly, or dropped it, would change the bytes compared.
    const QByteArray commented = "; \xCB\xB5\xC3\xF7\r\n[myset]\r\nq=24\r\n\r\n[timer]\r\n1t=30\r\n"; // "; 说明" in GBK

    // The new key goes right after q=24, before the blank line that sets the section off from
    // [timer], so the blank line keeps parting the two sections.
    QTest::newRow("below: added to the section, comments and order kept")
        << commented << Write::PlacementBelow
        << QByteArray("; \xCB\xB5\xC3\xF7\r\n[myset]\r\nq=24\r\npos=below\r\n\r\n[timer]\r\n1t=30\r\n");
    QTest::newRow("over: replaced in place") << QByteArray("[myset]\r\npos=below\r\nq=24\r\n") << Write::PlacementOver
                                             << QByteArray("[myset]\r\npos=over\r\nq=24\r\n");
    // 1t is changed where it stands and the missing 2t is added at the section's end. The values
    // of auto and sound must survive, and writes() reads them back as autoStart and silent.
    QTest::newRow("answer seconds leave the sound and auto start")
        << QByteArray("[timer]\r\nauto=1\r\nsound=0\r\n1t=30\r\n") << Write::AnswerSeconds
        << QByteArray("[timer]\r\nauto=1\r\nsound=0\r\n1t=15\r\n2t=45\r\n");
    // The two keys present keep their places, 2w before q, and take 207 and 10. The five missing
    // ones follow in the order 1a, 2a, 1h, 1w, 2h, which is what remains of the order seen in the
    // next row.
    QTest::newRow("the window's sizes: each under its own key, missing keys in the file's order")
        << QByteArray("[myset]\r\n2w=1\r\nq=2\r\n") << Write::SizesOnly
        << QByteArray("[myset]\r\n2w=207\r\nq=10\r\n1a=101\r\n2a=201\r\n1h=102\r\n1w=103\r\n2h=202\r\n");
    QTest::newRow("the window's sizes, title and hiding, from no file")
        << QByteArray() << Write::SizesTitleAndHiding
        << QByteArray("[myset]\r\nq=10\r\n1a=101\r\n2a=201\r\n1h=102\r\n1w=103\r\n2h=202\r\n2w=207\r\nhidegroup=1\r\n"
                      "[title]\r\ntext=\xBE\xF6\xC8\xFC\r\nsize=50\r\n"); // a new file is GBK, as the shipped one: 决赛
}

// Runs the chosen write, compares the whole file with the expected bytes, then reads it back
// through the same store object, which was built before the write. A store that held on to old
// values would fail the second half.
void TestSettingsModel::writes()
{
    QFETCH(QByteArray, before);
    QFETCH(Write, write);
    QFETCH(QByteArray, after);

    TestDirectories dirs;
    if (!before.isNull())
        dirs.writeProgramFile(kFile, before);
    const SettingsStore store(dirs.paths());
    DisplayEdits edits;
    // Values apart from each other, so that a size under another's key shows.
    edits.sizes = {QStringLiteral("10"),  QStringLiteral("103"), QStringLiteral("102"), QStringLiteral("101"),
                   QStringLiteral("207"), QStringLiteral("202"), QStringLiteral("201")};
    QString error;
    bool written = false;
    switch (write) {
    case Write::PlacementBelow:
        written = store.setAnswerPlacement(AnswerPlacement::Below, &error);
        break;
    case Write::PlacementOver:
        written = store.setAnswerPlacement(AnswerPlacement::Over, &error);
        break;
    case Write::AnswerSeconds:
        written = store.setAnswerSeconds(15, 45, &error);
        break;
    case Write::SizesTitleAndHiding:
        // The blanks around the title are there on purpose: the expected bytes and the read-back
        // title both hold it without them.
        edits.title = ContestTitle{QStringLiteral(" 决赛 "), 50};
        edits.hideGroupOnStage = true;
        [[fallthrough]];
    case Write::SizesOnly: {
        FileToSave file;
        // fileWith() only builds the path and bytes; the write is done by saveFilesTogether(). If
        // the first fails, && skips the save and error keeps the reason for the check below.
        written = store.fileWith(edits, &file, &error) && saveFilesTogether({file}, &error);
        break;
    }
    }
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(dirs.readProgramFile(kFile), after);

    // What was written is what the next snapshot reads.
    const DisplaySettings display = store.display();
    const TimerSettings timer = store.timer();
    switch (write) {
    case Write::PlacementBelow:
        QCOMPARE(display.answerPlacement, AnswerPlacement::Below);
        break;
    case Write::PlacementOver:
        QCOMPARE(display.answerPlacement, AnswerPlacement::Over);
        break;
    case Write::AnswerSeconds:
        QCOMPARE(timer.objectiveSeconds, 15);
        QCOMPARE(timer.subjectiveSeconds, 45);
        // The row's file has sound=0 and auto=1, so silent is the reverse of the key's value while
        // autoStart follows it.
        QVERIFY(timer.silent);
        QVERIFY(timer.autoStart);
        break;
    case Write::SizesTitleAndHiding:
        QVERIFY(display.hideGroupOnStage);
        QCOMPARE(display.title, (ContestTitle{QStringLiteral("决赛"), 50}));
        [[fallthrough]];
    case Write::SizesOnly:
        QCOMPARE(display.sizeTexts, edits.sizes);
        QCOMPARE(sizesOf(display), (QList<int>{10, 103, 102, 101, 207, 202, 201}));
        QVERIFY(display.problems.isEmpty());
        break;
    }
}

void TestSettingsModel::editsAreNotWrittenByFileWith()
{
    // The settings window saves the file together with the group list: the
    // bytes come back, and the file is left to that save.
    TestDirectories dirs;
    const QByteArray before = "[myset]\r\nq=24\r\n";
    dirs.writeProgramFile(kFile, before);
    DisplayEdits edits;
    // Only the stem size is set and the other edits stay as DisplayEdits starts them. That is why
    // the check below looks at the first two lines of the bytes and not at the whole content.
    edits.sizes.stem = QStringLiteral("30");
    FileToSave file;
    QString error;
    QVERIFY2(SettingsStore(dirs.paths()).fileWith(edits, &file, &error), qPrintable(error));
    QCOMPARE(file.path, dirs.paths().displaySettingsFile());
    QCOMPARE(file.kind, kDisplaySettingsKind);
    QVERIFY(file.bytes.startsWith("[myset]\r\nq=30\r\n"));
    // The bytes handed back already hold q=30 while the disk still has q=24, which proves that
    // building the edit and saving it are two steps.
    QCOMPARE(dirs.readProgramFile(kFile), before);
}

QTEST_MAIN(TestSettingsModel)
#include "tst_settingsmodel.moc"
