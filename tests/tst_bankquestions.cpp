// The 题库 window's 题目 page on the program as main() builds it: the list
// of a group's questions and its search, the media mark, adding, replacing
// and removing media (bad files refused with the question and file named),
// a typo fixed with its journal row and record line, and a read-only bank.
#include "core/bank/Journal.h"
#include "core/bank/QuestionEdit.h"
#include "core/contest/Contest.h"
#include "core/files/Files.h"
#include "core/media/MediaStore.h"
#include "formats/Import.h"
#include "gui/bank/BankQuestions.h"
#include "gui/bank/BankWindow.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/stage/MainWindow.h"
#include "tests/support/MediaSamples.h"
#include "tests/support/PermissionsBind.h"
#include "tests/support/ProgramFixture.h"

#include <QDropEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Answers the window's file dialogs with the next path the test gave.
class ScriptedDialogs : public FileDialogs {
public:
    // Hands out the queued paths front first. With none queued it returns a null string, which is
    // how a cancelled Qt file dialog answers. The filter is recorded on either path, so the size
    // of filters counts how often the window opened a dialog.
    QString openFile(QWidget*, const QString&, const QString& filter) override
    {
        filters << filter;
        return next.isEmpty() ? QString() : next.takeFirst();
    }
    // Answers as a cancelled save dialog would.
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    // A path has to be queued before the click that opens the dialog, since the click runs the
    // whole exchange before it returns.
    QStringList next;
    QStringList filters;
};

// Builds a question of 甲组 from the shared helper's values and sets its own stem on top. The
// options and the answer stay the helper's, and the preview test counts on them: 甲 and 乙 as the
// first two options, A as the answer.
QuestionValues withStem(const QString& number, const QString& stem, int drawn = 0)
{
    QuestionValues q = question(number, QStringLiteral("甲组"), drawn);
    q.insert(QStringLiteral("题干"), stem);
    return q;
}

// 甲组: three questions, the third drawn; 乙组: one. The program started
// with its console, the 题库 window over it on its 题目 page, 甲组 shown.
QList<QuestionValues> standardQuestions()
{
    // The order matters. Tests compare the draw marks of the whole bank as {0, 0, 1, 0}, one value
    // per row in this order. Number 1 stands in both groups, so a number names a question only
    // together with its group.
    return {withStem("1", "长江是中国最长的河流吗？"), withStem("2", "黄河流经几个省？"), withStem("3", "珠穆朗玛峰有多高？", 1),
            question("1", QStringLiteral("乙组"))};
}

// Holds a started program, the scripted dialogs and a 题库 window on top of them. The helpers look
// at a change from several sides: the list's model, the store's media rows, the journal, the
// record file on disk and the notices shown to the user.
struct QuestionsFixture {
    explicit QuestionsFixture(const QList<QuestionValues>& questions = standardQuestions())
        : program(questions, {{QStringLiteral("data/组别列表.txt"), QByteArray("甲组\r\n乙组")}}, true)
    {
        // Made in the constructor body, when program and dialogs already exist. The window keeps
        // using both: a path queued in dialogs later is what its buttons receive, and its notices
        // arrive in the program's list.
        window = std::make_unique<BankWindow>(program.dirs.paths(), program.contest(), program.program->notices, dialogs,
                                              program.console);
        window->showQuestionsOf(QStringLiteral("甲组"));
    }
    BankQuestionsPanel& panel() { return window->questions(); }
    QTableView* list() { return control<QTableView>(*window, "表格题目"); }
    // The numbers the list shows, top to bottom.
    QStringList shownNumbers()
    {
        // Read from the model, so the result follows the search filter and the order of the rows
        // whether or not the window is on screen.
        QStringList numbers;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            numbers << list()->model()->index(row, QuestionListModel::NumberColumn).data().toString();
        return numbers;
    }
    QString mark(const QString& number)
    {
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            if (list()->model()->index(row, QuestionListModel::NumberColumn).data().toString() == number)
                return list()->model()->index(row, QuestionListModel::MediaColumn).data().toString();
        }
        return QStringLiteral("<none>");
    }
    // Writes below the program directory and returns the full path, ready to be queued in
    // dialogs.next or dropped on a widget.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        program.dirs.writeProgramFile(name, bytes);
        return program.dirs.programDir() + u'/' + name;
    }
    // Asks the store and not the window, so a test can tell what was saved from what is merely
    // displayed. If the read fails, the error goes to the test log and the list is returned as it
    // stands.
    QList<MediaItem> media(qint64 id)
    {
        QList<MediaItem> items;
        QString error;
        if (!questionMedia(program.program->store.connection(), id, &items, &error))
            qWarning() << error;
        return items;
    }
    // Walks the whole journal and keeps the entries of one kind. The callback returns true for the
    // others too, because the return value tells the walk to go on.
    QList<JournalEntry> journal(const QString& kind)
    {
        QList<JournalEntry> entries;
        QString error;
        forEachJournalEntry(
            program.program->store.connection(),
            [&](const JournalEntry& entry) {
                if (entry.kind == kind)
                    entries << entry;
                return true;
            },
            &error);
        return entries;
    }
    // Read from disk at each call, so a test sees the lines written up to that moment.
    QString record() const { return QString::fromUtf8(program.dirs.readProgramFile(QStringLiteral("data/抽题记录.csv"))); }
    // The messages shown so far. Tests compare it with an empty list to prove that a step went
    // through without complaint, and count it to prove that a refusal was reported once.
    QStringList& notices() { return program.program->notices.texts; }

    ProgramFixture program;
    ScriptedDialogs dialogs;
    // Declared last and therefore destroyed first, while the program and the dialogs it works with
    // are still alive. Keep it below them.
    std::unique_ptr<BankWindow> window;
};

// Plays a drag with two events, enter and then drop, as a widget has to accept the enter before it
// is offered the drop. sendEvent delivers at once, so the mime data on the stack outlives its use
// and the drop has been handled on return.
void dropFile(QWidget* target, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // QVERIFY returns from this helper alone: a refused enter marks the test as failed and skips
    // the drop, but the calling test runs on to its next line.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

// QtTest calls the private slots as tests, and a slot ending in _data supplies the rows for the
// one named without it. The tests that need a program build a new one for each row, so no row sees
// the bank another has changed.
class TestBankQuestions : public QObject {
    Q_OBJECT
private slots:
    void listsAndSearches_data();
    void listsAndSearches();
    void searchMatches_data();
    void searchMatches();
    void numberSearchListsOneQuestion_data();
    void numberSearchListsOneQuestion();
    void previewShowsTheQuestion();
    void mediaAddedReplacedRemoved();
    void largePictureGetsItsStageCopy();
    void droppedFilesGoWhereDropped();
    void svgAddedAndPreviewed();
    void badFilesRefused_data();
    void badFilesRefused();
    void typoFixedAndJournaled();
    void fixRefused_data();
    void fixRefused();
    void fixedTextShownAtTheNextDraw();
    void readOnlyBankRefused();
    void importReadsTheListAgain();
    void hiddenPageCatchesUpWhenShown();
    void unsavedFixOffered_data();
    void unsavedFixOffered();
};

void TestBankQuestions::listsAndSearches_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("whole group") << "甲组"
                                 << "" << QStringList{"1", "2", "3"};
    // Question 1 also has a 河 in its stem, but not 黄河, so the typed text has to match as a whole
    // run of characters.
    QTest::newRow("by stem") << "甲组"
                             << "黄河" << QStringList{"2"};
    QTest::newRow("by number") << "甲组"
                               << "3" << QStringList{"3"};
    QTest::newRow("words shared") << "甲组"
                                  << "吗" << QStringList{"1"};
    QTest::newRow("nothing found") << "甲组"
                                   << "沙漠" << QStringList{};
    // The same number exists in 甲组, so this row shows that the list is held to its own group.
    QTest::newRow("other group") << "乙组"
                                 << "" << QStringList{"1"};
}

void TestBankQuestions::listsAndSearches()
{
    QFETCH(QString, group);
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    QuestionsFixture f;
    QVERIFY(f.panel().showGroup(group));
    // Setting the text is enough to search. Nothing here turns the event loop before the next
    // check, so the list has to be filtered by the time setText returns.
    control<QLineEdit>(*f.window, "编辑框搜索题目")->setText(search);
    QCOMPARE(f.shownNumbers(), numbers);
    const QString count = control<QLabel>(*f.window, "标签题目数")->text();
    // The count label follows the search, not the size of the group: 黄河 leaves 1 of 3 questions,
    // and 沙漠 has to show a 0.
    QVERIFY2(count.contains(QString::number(numbers.size())), qPrintable(count));
    // The list selects the first question found, and the preview shows it.
    if (!numbers.isEmpty())
        QCOMPARE(f.panel().selectedQuestion()->number, numbers.first());
}

// Rows for the matching rule on its own, without a window. A query that comes down to a bare
// number is compared with the question's number; other text is searched for. The empty option in
// many rows keeps a match from coming from anywhere but the column under test.
void TestBankQuestions::searchMatches_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matches");
    // A bare number is the question's number, exactly.
    QTest::newRow("3 is question 3") << "3"
                                     << "问"
                                     << ""
                                     << "3" << true;
    QTest::newRow("3 is not question 13") << "13"
                                          << "问"
                                          << ""
                                          << "3" << false;
    QTest::newRow("3 is not question 30") << "30"
                                          << "问"
                                          << ""
                                          << "3" << false;
    QTest::newRow("3 is not a stem with a 3") << "7"
                                              << "3 个省"
                                              << ""
                                              << "3" << false;
    QTest::newRow("3 is not an option with a 3") << "7"
                                                 << "问"
                                                 << "3 米"
                                                 << "3" << false;
    QTest::newRow("第3题") << "3"
                           << "问"
                           << ""
                           << "第3题" << true;
    QTest::newRow("第 3 题 is not 13") << "13"
                                       << "问"
                                       << ""
                                       << "第 3 题" << false;
    QTest::newRow("leading zeros typed") << "3"
                                         << "问"
                                         << ""
                                         << "003" << true;
    // The zeros are ignored on the stored side as well, so 03 in the bank and 3 in the search box
    // meet.
    QTest::newRow("leading zeros stored") << "03"
                                          << "问"
                                          << ""
                                          << "3" << true;
    QTest::newRow("full-width digit") << "3"
                                      << "问"
                                      << ""
                                      << "３" << true;
    QTest::newRow("spaces around") << "12"
                                   << "问"
                                   << ""
                                   << "  12 " << true;
    QTest::newRow("0 is question 0") << "0"
                                     << "问"
                                     << ""
                                     << "0" << true;
    // A query of 0 has to remain a number. If dropping leading zeros left nothing of it, it would
    // act as the empty search and find question 10 too.
    QTest::newRow("0 is not question 10") << "10"
                                          << "问"
                                          << ""
                                          << "0" << false;
    // Any other text is looked for in the stem and the options.
    QTest::newRow("text in the stem") << "1"
                                      << "黄河流经几个省？"
                                      << ""
                                      << "流经" << true;
    QTest::newRow("text in an option") << "1"
                                       << "问"
                                       << "青海省"
                                       << "青海" << true;
    QTest::newRow("text nowhere") << "1"
                                  << "问"
                                  << "青海省"
                                  << "沙漠" << false;
    // The 米 after the digits makes this a text search. Taken as a number, 8848 would be compared
    // with question number 1 and find nothing.
    QTest::newRow("a number among words") << "1"
                                          << "8848 米高的山"
                                          << ""
                                          << "8848 米" << true;
    QTest::newRow("Latin in any case") << "1"
                                       << "DNA 是什么"
                                       << ""
                                       << "dna" << true;
    QTest::newRow("full-width Latin") << "1"
                                      << "DNA 是什么"
                                      << ""
                                      << "ＤＮＡ" << true;
    // A3 is not a bare number, yet the question is found by it, and in either case. Neither the
    // stem nor the option holds the text, so the match can come only from the number.
    QTest::newRow("a number written with a letter") << "A3"
                                                    << "问"
                                                    << ""
                                                    << "a3" << true;
    // A query of nothing but spaces counts as empty and hides no question.
    QTest::newRow("empty finds all") << "1"
                                     << "问"
                                     << ""
                                     << "  " << true;
}

void TestBankQuestions::searchMatches()
{
    QFETCH(QString, number);
    QFETCH(QString, stem);
    QFETCH(QString, option);
    QFETCH(QString, query);
    QFETCH(bool, matches);
    Question q;
    q.number = number;
    q.stem = stem;
    // Options are indexed from 0, so this is the third one, and a search that looked only at the
    // first would fail these rows.
    q.options[2] = option;
    QCOMPARE(questionMatchesSearch(q, query), matches);
}

void TestBankQuestions::numberSearchListsOneQuestion_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("3") << "3" << QStringList{"3"};
    // The wording around the digits is dropped: 第13题 finds question 13 and leaves out question 3,
    // whose digit it shares, and question 23.
    QTest::newRow("第13题") << "第13题" << QStringList{"13"};
    QTest::newRow("a number no question has") << "4" << QStringList{};
    // The space and 个 make this a text search. Question 23 has "3 个" in its stem. Question 13 has
    // "第 3 届", which shares the digit but not the run, and question 3 is not found by its number.
    QTest::newRow("text with digits") << "3 个" << QStringList{"23"};
}

void TestBankQuestions::numberSearchListsOneQuestion()
{
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    // Numbers that share a digit, and stems that hold the digit too.
    QuestionsFixture f({withStem("3", "珠穆朗玛峰有多高？"), withStem("13", "第 3 届奥运会在哪里？"),
                        withStem("23", "黄河流经 3 个省吗？"), withStem("30", "长江有多长？")});
    QVERIFY(f.panel().showGroup(QStringLiteral("甲组")));
    control<QLineEdit>(*f.window, "编辑框搜索题目")->setText(search);
    QCOMPARE(f.shownNumbers(), numbers);
    // With no match there is no question to compare, so the selection is checked only when the row
    // expects one.
    if (!numbers.isEmpty())
        QCOMPARE(f.panel().selectedQuestion()->number, numbers.first());
}

void TestBankQuestions::previewShowsTheQuestion()
{
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    const QString stem = control<QLabel>(*f.window, "预览题干")->text();
    // As the stage composes it: the stem, then the options with their letters.
    QVERIFY2(stem.startsWith(QStringLiteral("黄河流经几个省？")) && stem.contains(QStringLiteral("A.甲")), qPrintable(stem));
    QCOMPARE(control<QLabel>(*f.window, "预览答案")->text(), QStringLiteral("A"));
    // The field holds the bare option text; the letter in front, as in A.甲, is added when the
    // preview is composed and is no part of what gets edited or saved.
    QCOMPARE(control<QLineEdit>(*f.window, "编辑框选项二")->text(), QStringLiteral("乙"));
}

void TestBankQuestions::mediaAddedReplacedRemoved()
{
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    // Kept from the start, because the store is asked by id while the list is read again as media
    // come and go.
    const qint64 id = f.panel().selectedQuestion()->id;
    QCOMPARE(f.mark(QStringLiteral("2")), QString());

    f.dialogs.next << f.writeFile(QStringLiteral("地图.png"), MediaSamples::picture("PNG", 80, 60));
    // click() runs the whole chain before it returns: dialog, reading the file, storing it and
    // refreshing the page. That is why the results can be checked straight after it.
    control<QPushButton>(*f.window, "按钮选择题目图片")->click();
    QCOMPARE(f.notices(), QStringList());
    QCOMPARE(f.dialogs.filters.size(), 1);
    QVERIFY(f.dialogs.filters.first().contains(QStringLiteral("*.png")));
    QCOMPARE(f.media(id).size(), 1);
    QCOMPARE(f.mark(QStringLiteral("2")), QStringLiteral("有"));
    QCOMPARE(f.mark(QStringLiteral("1")), QString());
    QVERIFY2(control<QLabel>(*f.window, "标签题目图片")->text().startsWith(QStringLiteral("地图.png（PNG")),
             qPrintable(control<QLabel>(*f.window, "标签题目图片")->text()));
    // One button serves both cases. Its caption turns to 替换… once there is a picture, and the next
    // click replaces it instead of adding a second.
    QCOMPARE(control<QPushButton>(*f.window, "按钮选择题目图片")->text(), QStringLiteral("替换…"));
    QVERIFY(!control<QLabel>(*f.window, "预览图片")->pixmap().isNull());

    // Replacing keeps one picture of the stem: the new one.
    f.dialogs.next << f.writeFile(QStringLiteral("新地图.jpg"), MediaSamples::picture("JPG", 40, 30, Qt::blue));
    control<QPushButton>(*f.window, "按钮选择题目图片")->click();
    QCOMPARE(f.notices(), QStringList());
    QList<MediaItem> items = f.media(id);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().name, QStringLiteral("新地图.jpg"));
    // The first picture was 80 wide and this one is 40, so the stored details belong to the new
    // file and not just its name.
    QCOMPARE(items.first().width, 40);

    // Removing asks first; 取消 keeps it.
    f.program.program->notices.answer = false;
    // The scripted notices answer no, so the picture has to survive this click. The same click
    // after the answer is set to yes removes it.
    control<QPushButton>(*f.window, "按钮删除题目图片")->click();
    QCOMPARE(f.media(id).size(), 1);
    f.program.program->notices.answer = true;
    control<QPushButton>(*f.window, "按钮删除题目图片")->click();
    QCOMPARE(f.media(id).size(), 0);
    QCOMPARE(f.mark(QStringLiteral("2")), QString());
    QVERIFY(control<QLabel>(*f.window, "预览图片")->pixmap().isNull());
    QVERIFY(!control<QPushButton>(*f.window, "按钮删除题目图片")->isEnabled());
    // The draw marks are the bank's own still.
    QCOMPARE(f.program.drawn(), (QVariantList{0, 0, 1, 0}));
}

void TestBankQuestions::largePictureGetsItsStageCopy()
{
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    const qint64 id = f.panel().selectedQuestion()->id;
    DatabaseConnection& bank = f.program.program->store.connection();
    f.dialogs.next << f.writeFile(QStringLiteral("照片.jpg"), MediaSamples::picture("JPG", 4000, 3000, Qt::blue));
    control<QPushButton>(*f.window, "按钮选择题目图片")->click();
    QCOMPARE(f.notices(), QStringList());
    // The page has to be usable again by the time the click returns, with the scaled copy already
    // made.
    QVERIFY(f.panel().isEnabled());
    QList<MediaItem> items = f.media(id);
    // One item although two pictures are now stored: the smaller copy hangs on the original's
    // content and is not listed as media of the question.
    QCOMPARE(items.size(), 1);
    // The original is the one listed, with its own size.
    QCOMPARE(items.first().width, 4000);
    qint64 copy = 0;
    QString error;
    QVERIFY2(stageCopyOf(bank, items.first().content, &copy, &error), qPrintable(error));
    // The id stays 0 when there is no copy, so a positive value proves that one was made.
    QVERIFY(copy > 0);
    QByteArray bytes;
    QVERIFY2(readMediaBytes(bank, copy, &bytes, &error), qPrintable(error));
    // The copy keeps the shape of the original. Both sides shrink by 0.72: 4000 becomes 2880 and
    // 3000 becomes 2160.
    QCOMPARE(QImage::fromData(bytes).size(), QSize(2880, 2160));
    // Replaced by a small picture: the copy goes with the original.
    f.dialogs.next << f.writeFile(QStringLiteral("小图.png"), MediaSamples::picture("PNG", 80, 60));
    control<QPushButton>(*f.window, "按钮选择题目图片")->click();
    QCOMPARE(f.notices(), QStringList());
    qint64 contents = 0, total = 0;
    QVERIFY2(mediaContentTotals(bank, &contents, &total, &error), qPrintable(error));
    // Before the replacement the bank held two contents, the photo and its copy. One is left, so
    // both of those are gone and the 80 by 60 picture was stored without a copy of its own.
    QCOMPARE(contents, 1);
}

void TestBankQuestions::droppedFilesGoWhereDropped()
{
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("1")));
    const qint64 id = f.panel().selectedQuestion()->id;
    // A fix being typed survives the media changes.
    auto* stem = control<QPlainTextEdit>(*f.window, "编辑框题干");
    // Typed but not saved. Refreshing the page after a drop must not put the stored stem back over
    // it, which is checked again further down.
    stem->setPlainText(QStringLiteral("正在改的题干"));
    // On the preview the bytes say what it is; on a row, the row says where it goes.
    dropFile(control<FileDropFrame>(*f.window, "预览"), f.writeFile(QStringLiteral("旋律.wav"), MediaSamples::wav(1000)));
    dropFile(control<FileDropFrame>(*f.window, "拖放答案图片"),
             f.writeFile(QStringLiteral("答案.png"), MediaSamples::picture("PNG", 20, 20)));
    QCOMPARE(f.notices(), QStringList());
    const QList<MediaItem> items = f.media(id);
    // Two drops, two items. The preview was told neither role nor kind: the WAV was recognised as
    // a sound from its bytes and put with the stem.
    QCOMPARE(items.size(), 2);
    // Stem before answer.
    QCOMPARE(items[0].role, MediaRole::Stem);
    QCOMPARE(items[0].kind, MediaKind::Sound);
    QCOMPARE(items[0].durationMs, 1000);
    QCOMPARE(items[1].role, MediaRole::Answer);
    QCOMPARE(items[1].kind, MediaKind::Picture);
    QVERIFY(control<QLabel>(*f.window, "标签声音")->text().startsWith(QStringLiteral("旋律.wav")));
    QVERIFY(!control<QLabel>(*f.window, "预览答案图片")->pixmap().isNull());
    QCOMPARE(stem->toPlainText(), QStringLiteral("正在改的题干"));

    // The answer's own sound has a row of its own and leaves the stem's alone.
    dropFile(control<FileDropFrame>(*f.window, "拖放答案声音"), f.writeFile(QStringLiteral("揭晓.wav"), MediaSamples::wav(500)));
    QCOMPARE(f.notices(), QStringList());
    const QList<MediaItem> after = f.media(id);
    // The answer's sound is added next to its picture, because an item is replaced only by one
    // with the same role and the same kind.
    QCOMPARE(after.size(), 3);
    QCOMPARE(after[2].role, MediaRole::Answer);
    QCOMPARE(after[2].kind, MediaKind::Sound);
    QVERIFY(control<QLabel>(*f.window, "标签答案声音")->text().startsWith(QStringLiteral("揭晓.wav")));
    QVERIFY(control<QLabel>(*f.window, "标签声音")->text().startsWith(QStringLiteral("旋律.wav")));
    // The kind that was never added still shows its empty text, so the sound has not spilled over
    // into the video row.
    QCOMPARE(control<QLabel>(*f.window, "标签答案视频")->text(), QStringLiteral("（没有）"));
}

void TestBankQuestions::svgAddedAndPreviewed()
{
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    const qint64 id = f.panel().selectedQuestion()->id;
    f.dialogs.next << f.writeFile(QStringLiteral("标志.svg"),
                                  MediaSamples::svg("<rect width=\"40\" height=\"30\" fill=\"red\"/>"));
    control<QPushButton>(*f.window, "按钮选择题目图片")->click();
    QCOMPARE(f.notices(), QStringList());
    QVERIFY(f.dialogs.filters.first().contains(QStringLiteral("*.svg")));
    const QList<MediaItem> items = f.media(id);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().format, MediaFormat::Svg);
    QVERIFY2(control<QLabel>(*f.window, "标签题目图片")->text().startsWith(QStringLiteral("标志.svg（SVG")),
             qPrintable(control<QLabel>(*f.window, "标签题目图片")->text()));
    // Drawn, not only stored: the preview shows the red of the drawing
    // (where Qt has its SVG plugin; the Windows build's has none).
#ifdef Q_OS_WIN
    if (!QImageReader::supportedImageFormats().contains("svg"))
        return;
#endif
    const QPixmap shown = control<QLabel>(*f.window, "预览图片")->pixmap();
    QVERIFY(!shown.isNull());
    const QImage image = shown.toImage();
    // Sampled in the middle, away from the edges, and compared with limits rather than with pure
    // red, which leaves room for small differences from scaling the drawing.
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    QVERIFY2(qRed(middle) > 200 && qGreen(middle) < 60, qPrintable(QString::number(middle, 16)));
}

void TestBankQuestions::badFilesRefused_data()
{
    // The kind travels as an int and is cast back to MediaKind where the media is added.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes"); // empty: no such file
    QTest::addColumn<QStringList>("said");
    const int picture = int(MediaKind::Picture);
    QTest::newRow("not a picture") << picture << QByteArray("这不是图片") << QStringList{"第 2 题", "坏.bin"};
    // The file is called 坏.bin in all rows, so its name gives no hint. The message has to come
    // from the content and state both what was found and what was wanted.
    QTest::newRow("sound for a picture") << picture << MediaSamples::wav(200) << QStringList{"是声音，不是图片", "坏.bin"};
    // The stated size is 100000 times 100000, ten thousand million pixels. Decoding that would
    // take some 40 GB at four bytes a pixel, so the refusal has to rest on the size alone.
    QTest::newRow("too many pixels") << picture << MediaSamples::pngHeader(100000, 100000) << QStringList{"第 2 题", "坏.bin"};
    // The first 40 bytes of a proper JPEG still begin like one. Recognising the format is
    // therefore not enough, and the picture has to be found unreadable before it is stored.
    QTest::newRow("truncated JPEG") << picture << MediaSamples::picture("JPG", 64, 64).left(40)
                                    << QStringList{"第 2 题", "坏.bin"};
    QTest::newRow("picture for a video") << int(MediaKind::Video) << MediaSamples::picture("PNG", 8, 8)
                                         << QStringList{"是图片，不是视频"};
    QTest::newRow("missing file") << picture << QByteArray() << QStringList{"打不开文件", "坏.bin"};
    // The drawing depends on a file that would not travel with the bank. The message quotes the
    // reference it stumbled over and points to 另存为 as the way out.
    QTest::newRow("SVG naming a file outside it")
        << picture << MediaSamples::svg("<image href=\"/etc/passwd\" width=\"4\" height=\"4\"/>")
        << QStringList{"第 2 题", "坏.bin", "/etc/passwd", "另存为"};
}

void TestBankQuestions::badFilesRefused()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, said);
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    const qint64 id = f.panel().selectedQuestion()->id;
    // For the row with no bytes nothing is written, and the path leads to a file that does not
    // exist.
    const QString path = bytes.isEmpty() ? f.program.dirs.programDir() + QStringLiteral("/坏.bin")
                                         : f.writeFile(QStringLiteral("坏.bin"), bytes);
    // Called on the panel directly, past the dialog and its filter, so the check of the content
    // stands on its own. A refusal returns false.
    QVERIFY(!f.panel().addMedia(MediaRole::Stem, MediaKind(kind), path));
    // One notice for one bad file; a second message about the same failure would break this.
    QCOMPARE(f.notices().size(), 1);
    for (const QString& part : said)
        QVERIFY2(f.notices().first().contains(part), qPrintable(f.notices().first()));
    // A refused file leaves nothing behind, neither a media row nor a mark in the list.
    QCOMPARE(f.media(id).size(), 0);
    QCOMPARE(f.mark(QStringLiteral("2")), QString());
}

void TestBankQuestions::typoFixedAndJournaled()
{
    QuestionsFixture f;
    // A question drawn in this run, still standing and undoable.
    f.program.draw(QStringLiteral("甲组"));
    // A copy, taken before the fix, so the old texts are still there to compare with when the bank
    // and the contest hold new ones.
    const Question drawn = *f.program.contest().current();
    const QVariantList marks = f.program.drawn();
    // The draw changed the bank after the panel had read its list, so the list is read again
    // before a row is edited.
    f.panel().reload();
    QVERIFY(f.panel().selectNumber(drawn.number));

    // Has to be connected before the save, or the signal would be missed.
    QSignalSpy changed(f.window.get(), &BankWindow::questionChanged);
    control<QPlainTextEdit>(*f.window, "编辑框题干")->setPlainText(QStringLiteral("改正后的题干\n第二行"));
    control<QLineEdit>(*f.window, "编辑框选项二")->setText(QStringLiteral("丙"));
    control<QPushButton>(*f.window, "按钮保存改题")->click();
    QCOMPARE(f.notices(), QStringList());
    // Two fields were changed in one save and one signal came, carrying the id of the question.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toLongLong(), drawn.id);

    Question now = *f.panel().selectedQuestion();
    // The editor gives plain line feeds; the bank stores the stem with a carriage return and line
    // feed between its lines.
    QCOMPARE(now.stem, QStringLiteral("改正后的题干\r\n第二行"));
    QCOMPARE(now.options[1], QStringLiteral("丙"));
    // Fields left alone keep the bank's texts, the marks and the draws stay.
    QCOMPARE(now.options[0], drawn.options[0]);
    QCOMPARE(now.answer, drawn.answer);
    QCOMPARE(f.program.drawn(), marks);
    QCOMPARE(f.program.contest().draws().size(), 1);
    // The contest keeps its own copy of the drawn question for undoing. The fix has to reach that
    // copy as well, and the store still has to recognise it as the drawn row.
    QCOMPARE(f.program.contest().undoableDraw()->stem, now.stem);
    QVERIFY(f.program.program->store.stillDrawn(*f.program.contest().undoableDraw()));

    const QList<JournalEntry> fixes = f.journal(JournalKind::FixText);
    QCOMPARE(fixes.size(), 1);
    QCOMPARE(fixes.first().question, drawn.id);
    QCOMPARE(fixes.first().number, drawn.number);
    // The journal text names the changed fields joined by 、, then a colon and the new wording. The
    // options and the answer that were left alone are not in it.
    QVERIFY2(fixes.first().text.startsWith(QStringLiteral("题干、选项二：改正后的题干")), qPrintable(fixes.first().text));
    const QString record = f.record();
    QVERIFY2(record.contains(QStringLiteral("改题")) && record.contains(QStringLiteral("改正后的题干")), qPrintable(record));

    // The draw is still the newest to take back, fixed texts and all.
    QVERIFY(f.program.contest().undoLastDraw());
    // Undoing clears the mark the draw had set and brings back the marks the bank started with.
    // Had the fix cut the link between draw and row, this step would fail.
    QCOMPARE(f.program.drawn(), (QVariantList{0, 0, 1, 0}));
}

void TestBankQuestions::fixRefused_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<bool>("changedUnderneath");
    QTest::addColumn<QString>("said");
    // Two spaces, since a stem of nothing but blanks counts as empty.
    QTest::newRow("empty stem") << "  " << false << "题干不能为空";
    QTest::newRow("nothing changed") << "黄河流经几个省？" << false << "没有改动";
    // This stem differs from the one listed, so the save gets past the check for no change and
    // meets the row that was altered in the meantime.
    QTest::newRow("changed underneath") << "黄河流经几个省份？" << true << "已经不是打开时的样子";
}

void TestBankQuestions::fixRefused()
{
    QFETCH(QString, stem);
    QFETCH(bool, changedUnderneath);
    QFETCH(QString, said);
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    if (changedUnderneath) {
        // Another program's write after the list was read.
        DatabaseConnection other;
        QString error;
        // A second connection to the same file stands in for the other program. It goes out of
        // scope at the end of this block, before the panel tries to save.
        QVERIFY2(other.open(f.program.dirs.bankPath(), bankPassword(), &error), qPrintable(error));
        // Number 2 exists only in 甲组, so exactly the selected row changes, while the panel still
        // holds the texts it read earlier.
        QVERIFY2(other.exec("UPDATE \"题库\" SET \"题干\" = '别处改的' WHERE \"题号\" = '2'", &error), qPrintable(error));
    }
    control<QPlainTextEdit>(*f.window, "编辑框题干")->setPlainText(stem);
    QVERIFY(!f.panel().saveTexts());
    QCOMPARE(f.notices().size(), 1);
    QVERIFY2(f.notices().first().contains(said), qPrintable(f.notices().first()));
    // A refused fix leaves no trace: no journal row, and no 改题 line in the record file.
    QCOMPARE(f.journal(JournalKind::FixText).size(), 0);
    QVERIFY(!f.record().contains(QStringLiteral("改题")));
}

void TestBankQuestions::fixedTextShownAtTheNextDraw()
{
    QuestionsFixture f;
    // 乙组 has a single question and it is not drawn yet, so the draw further down can only pick the
    // one fixed here.
    QVERIFY(f.panel().showGroup(QStringLiteral("乙组")));
    QVERIFY(f.panel().selectNumber(QStringLiteral("1")));
    control<QPlainTextEdit>(*f.window, "编辑框题干")->setPlainText(QStringLiteral("修好的题"));
    control<QPlainTextEdit>(*f.window, "编辑框答案")->setPlainText(QStringLiteral("B"));
    QVERIFY(f.panel().saveTexts());
    f.program.draw(QStringLiteral("乙组"));
    // Looked up on the main window, the stage, and not on the 题库 window. The draw has to take the
    // stem from the bank as it is now and not from texts read when the program started.
    const QString stem = control<QLabel>(*f.program.window, "透明标签题干")->text();
    QVERIFY2(stem.startsWith(QStringLiteral("修好的题")), qPrintable(stem));
    QCOMPARE(f.program.contest().current()->answer, QStringLiteral("B"));
}

void TestBankQuestions::readOnlyBankRefused()
{
    TestDirectories dirs;
    mustCreateBank(dirs.bankPath(), {withStem("1", "长江是中国最长的河流吗？")});
    dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), "甲组");
    const QString bank = dirs.bankPath();
    const auto mode = QFile::permissions(bank);
    QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner));
    // Gives the file its old permissions back however the test ends, as a failing QVERIFY returns
    // early. It refers to bank and mode, which are declared before it and so outlive it.
    const auto unlock = qScopeGuard([&] { QFile::setPermissions(bank, mode); });
    // Taken before the program starts, so that anything written during start-up would show in the
    // comparison at the end too.
    const QByteArray before = dirs.readProgramFile(QStringLiteral("data/数据库.db"));
    PermissionsBind bind;
    // A privileged process can write to the file whatever its mode says. If that is still so with
    // bind in place, the bank would not be read-only and the test would prove nothing, so it is
    // skipped.
    if (canWriteFile(bank))
        QSKIP("File permissions do not bind this process (a privileged user whose capabilities cannot be dropped)");

    StartedProgram program(dirs);
    QVERIFY(program.store.isReadOnly());
    // Clears what was said during start-up, so that the count below covers the two refusals alone.
    program.notices.texts.clear();
    ScriptedDialogs dialogs;
    BankWindow window(dirs.paths(), program.contest, program.notices, dialogs, program.window);
    window.showQuestionsOf(QStringLiteral("甲组"));
    BankQuestionsPanel& panel = window.questions();
    QVERIFY(panel.selectNumber(QStringLiteral("1")));
    // It can be looked at, not changed.
    QVERIFY(control<QLabel>(window, "预览题干")->text().startsWith(QStringLiteral("长江")));
    QVERIFY(!control<QPushButton>(window, "按钮保存改题")->isEnabled());
    QVERIFY(!control<QPushButton>(window, "按钮选择题目图片")->isEnabled());
    QVERIFY(control<QLabel>(window, "标签题目只读")->text().contains(QStringLiteral("只读")));

    dirs.writeProgramFile(QStringLiteral("图.png"), MediaSamples::picture("PNG", 8, 8));
    // The buttons are disabled, so the panel is called directly. The refusal has to hold in the
    // methods themselves and not rest on a greyed-out button.
    QVERIFY(!panel.addMedia(MediaRole::Stem, MediaKind::Picture, dirs.programDir() + QStringLiteral("/图.png")));
    control<QPlainTextEdit>(window, "编辑框题干")->setPlainText(QStringLiteral("改"));
    QVERIFY(!panel.saveTexts());
    // One notice for the picture and one for the text, each giving 只读 as the reason.
    QCOMPARE(program.notices.texts.size(), 2);
    for (const QString& text : std::as_const(program.notices.texts))
        QVERIFY2(text.contains(QStringLiteral("只读")), qPrintable(text));
    // Closed before the file is read, so that whatever the connection might still write is on disk
    // when the bytes are compared.
    program.store.close();
    QCOMPARE(dirs.readProgramFile(QStringLiteral("data/数据库.db")), before);
}

void TestBankQuestions::importReadsTheListAgain()
{
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    f.program.program->notices.answer = true;
    const QString file = f.writeFile(QStringLiteral("新题.csv"), QByteArray("题号,组别,题干,答案\r\n7,甲组,新题七,A\r\n"));
    // Created before the import starts, so the end of it cannot slip past. The wait gives up after
    // 20 seconds.
    QSignalSpy finished(f.window.get(), &BankWindow::importFinished);
    // Returns as soon as the import is under way. The outcome comes later with importFinished,
    // whose first argument says whether it succeeded.
    QVERIFY(f.window->startImport(file, ImportMode::Replace));
    // While the import rewrites the bank, nothing of the old rows is changed from here.
    QVERIFY(!f.panel().isEnabled());
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(f.panel().isEnabled());
    // Replace mode leaves none of the old questions, so the selected number 2 no longer exists and
    // the selection moves to the new row.
    QCOMPARE(f.shownNumbers(), QStringList{"7"});
    QCOMPARE(f.panel().selectedQuestion()->stem, QStringLiteral("新题七"));
    // Nothing in the new row to remove yet.
    QVERIFY(!control<QPushButton>(*f.window, "按钮删除题目图片")->isEnabled());
    QVERIFY(control<QPushButton>(*f.window, "按钮选择题目图片")->isEnabled());
}

void TestBankQuestions::hiddenPageCatchesUpWhenShown()
{
    QuestionsFixture f;
    auto* tabs = control<QTabWidget>(*f.window, "题库页");
    f.window->show();
    // Being hidden or shown as a page means something only in a window that is on screen, so the
    // test waits for that before it changes pages.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Leaves the 题目 page, so the import finishes while its list is out of sight.
    tabs->setCurrentIndex(0);
    const QString file = f.writeFile(QStringLiteral("追加.csv"), QByteArray("题号,组别,题干,答案\r\n8,甲组,追加的题,A\r\n"));
    QSignalSpy finished(f.window.get(), &BankWindow::importFinished);
    QVERIFY(f.window->startImport(file, ImportMode::Append));
    QVERIFY(finished.wait(20000));
    // Coming back to the page is what makes it read the bank again. No event loop runs between
    // this line and the check, so the reading has to happen during the switch.
    tabs->setCurrentWidget(&f.panel());
    // Append mode adds to the group: the three old questions stay and 8 joins them.
    QCOMPARE(f.shownNumbers(), (QStringList{"1", "2", "3", "8"}));
}

void TestBankQuestions::unsavedFixOffered_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("leave"); // how the presenter moves on
    QTest::newRow("saved, another question") << true << "question";
    QTest::newRow("dropped, another question") << false << "question";
    QTest::newRow("saved, another group") << true << "group";
    QTest::newRow("saved, window closed") << true << "close";
}

// Types a fix without saving it, then moves on in one of three ways. Whichever way is taken, the
// presenter has to be asked once, and the answer decides whether the text goes to the bank or is
// dropped.
void TestBankQuestions::unsavedFixOffered()
{
    QFETCH(bool, save);
    QFETCH(QString, leave);
    QuestionsFixture f;
    QVERIFY(f.panel().selectNumber(QStringLiteral("2")));
    const qint64 id = f.panel().selectedQuestion()->id;
    control<QPlainTextEdit>(*f.window, "编辑框题干")->setPlainText(QStringLiteral("黄河流经九个省区"));
    // Set before moving on, because the question is asked and answered inside the call that leaves
    // the row.
    f.program.program->notices.answer = save;
    if (leave == "group")
        QVERIFY(f.panel().showGroup(QStringLiteral("乙组")));
    else if (leave == "question")
        QVERIFY(f.panel().selectNumber(QStringLiteral("1")));
    else
        control<QPushButton>(*f.window, "按钮关闭")->click();
    QCOMPARE(f.program.program->notices.questions.size(), 1);
    // 确定 is the default: what was typed is kept unless the presenter says not to.
    QCOMPARE(f.program.program->notices.defaults, QList<bool>{true});
    Question stored;
    QString error;
    // Read by id from the store, as the panel may by now show another question or group, or be
    // closed.
    QVERIFY(readQuestionRow(f.program.program->store.connection(), id, &stored, &error));
    QCOMPARE(stored.stem, save ? QStringLiteral("黄河流经九个省区") : QStringLiteral("黄河流经几个省？"));
    // A fix saved this way is journaled like one saved with the button; a dropped one leaves no
    // journal row.
    QCOMPARE(f.journal(JournalKind::FixText).size(), save ? 1 : 0);
    // The fields now hold the question moved to.
    if (leave != "close")
        QCOMPARE(control<QPlainTextEdit>(*f.window, "编辑框题干")->toPlainText(), f.panel().selectedQuestion()->stem);
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestBankQuestions)
#include "tst_bankquestions.moc"
