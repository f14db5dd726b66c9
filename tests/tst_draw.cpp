// The draw from the presenter's side: presentation, preset keys, the draw
// button with its rolling preview, and what ends up in the bank.
#include "app/ApplicationState.h"
#include "app/Startup.h"
#include "core/Schema.h"
#include "draw/Draw.h"
#include "draw/DrawButton.h"
#include "draw/Presentation.h"
#include "settings/DisplaySettings.h"
#include "tests/support/TestSupport.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/Timer.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>

namespace {

QuestionValues question(const QString& number, const QString& group, int drawn = 0, const QString& flag = {})
{
    QuestionValues q = {{"题号", number}, {"组别", group}, {"题型", "单选题"}, {"题干", "题" + number},
                        {"选项一", "甲"}, {"选项二", "乙"}, {"答案", "A"}, {"是否抽过", drawn}};
    if (!flag.isEmpty())
        q.insert(flag, 1);
    return q;
}

const QByteArray kSettings = "[myset]\r\nq=24\r\n1a=40\r\n1h=100\r\n1w=101\r\n2a=20\r\n2h=300\r\n2w=700\r\n";

// A program directory with a bank, the group list and the display settings,
// and a main window started the way the program starts it.
struct Contest {
    TestDirectories dirs;
    std::unique_ptr<MainWindow> window;

    explicit Contest(const QList<QuestionValues>& questions, const QByteArray& groups = "必答题\r\n抢答题")
    {
        applicationState = ApplicationState{};
        QString error;
        if (!createBank(dirs.bankPath(), questions, &error))
            qFatal("cannot create the test bank: %s", qPrintable(error));
        dirs.writeProgramFile("data/组别列表.txt", groups);
        dirs.writeProgramFile("data/字号大小.ini", kSettings);
        window = std::make_unique<MainWindow>();
        bindMainWindow(*window);
        window->show();
        mainWindowCreated(*window);
    }

    void choose(const QString& group)
    {
        const int index = window->组合框1->findText(group);
        QVERIFY2(index >= 0, qPrintable("no group " + group));
        window->组合框1->setCurrentIndex(index);
        emit window->组合框1->activated(index);
    }
    void pressDraw() { QTest::mouseClick(window->按钮抽题, Qt::LeftButton); }
    QVariantList drawn() const { return columnValues(dirs.bankPath(), "是否抽过"); }
    QString stem() const { return window->透明标签题干->text(); }
};

} // namespace

class TestDraw : public QObject {
    Q_OBJECT
private slots:
    void init() { applicationState = ApplicationState{}; }
    void answerBoxCentring_data();
    void answerBoxCentring();
    void stemWithOptions_data();
    void stemWithOptions();
    void answerBoxFollowsKindOfQuestion();
    void answerToggle();
    void presetKeys_data();
    void presetKeys();
    void twoPressesDrawOneQuestionOfTheGroup();
    void lastQuestionThenExhausted();
    void presetDrawsFlaggedQuestionWithinGroup();
    void presetWithNoMatchFallsBack();
    void rollingShowsAllGroupsAndWritesNothing();
    void rollingWithNothingLeftShowsEmptyStem();
    void groupNameWithQuote();
    void settingsChangesTakeEffect();
    void drawsAreSpreadOverTheCandidates();
    void failedMarkIsReported();
    void enterOnDrawButtonPressesIt();
};

void TestDraw::answerBoxCentring_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("odd width truncates") << 101 << 100 << 461 << 354;
    QTest::newRow("just wider than the screen") << 1025 << 100 << 0 << 354;
    QTest::newRow("negative left truncates toward zero") << 1027 << 101 << -1 << 353;
    QTest::newRow("taller than the screen") << 300 << 801 << 362 << 3;
}

void TestDraw::answerBoxCentring()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, left);
    QFETCH(int, top);
    TestDirectories dirs;
    dirs.writeProgramFile("data/字号大小.ini", QStringLiteral("[myset]\r\n1w=%1\r\n1h=%2\r\n1a=30\r\n").arg(width).arg(height).toLatin1());
    MainWindow window;
    applicationState.CurrentQuestion.是否主观题 = false;
    presentQuestion(window, *window.透明标签题干);
    QCOMPARE(window.标签答案->geometry(), QRect(left, top, width, height));
}

void TestDraw::stemWithOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("stem");
    QTest::newRow("four options") << QStringList{"一", "二", "三", "四"} << "问\n\nA.一\nB.二\nC.三\nD.四\n";
    QTest::newRow("letters not renumbered") << QStringList{"一", "", "", "四"} << "问\n\nA.一\nD.四\n";
    QTest::newRow("no options") << QStringList{"", "", "", ""} << "问\n\n";
}

void TestDraw::stemWithOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, stem);
    TestDirectories dirs;
    MainWindow window;
    CurrentQuestion& q = applicationState.CurrentQuestion;
    q.题干 = "问";
    q.选项一 = options[0];
    q.选项二 = options[1];
    q.选项三 = options[2];
    q.选项四 = options[3];
    presentQuestion(window, *window.透明标签题干滚动);
    QCOMPARE(window.透明标签题干滚动->text(), stem);
    QCOMPARE(composeStemText(), QString(stem).replace("\n", "\r\n"));
    QCOMPARE(applicationState.optionLines[1], options[1].isEmpty() ? QString() : "B." + options[1] + "\r\n");
    QCOMPARE(window.透明标签题干->text(), QString());
}

void TestDraw::answerBoxFollowsKindOfQuestion()
{
    TestDirectories dirs;
    dirs.writeProgramFile("data/字号大小.ini", kSettings);
    MainWindow window;
    QLabel& answer = *window.标签答案;
    applicationState.CurrentQuestion.答案 = "答";

    applicationState.CurrentQuestion.是否主观题 = true;
    presentQuestion(window, *window.透明标签题干);
    QCOMPARE(answer.size(), QSize(700, 300));
    QCOMPARE(answer.alignment(), Qt::AlignHCenter | Qt::AlignTop);
    QVERIFY(answer.wordWrap());
    QCOMPARE(fontPoints(&answer), 20);

    applicationState.CurrentQuestion.是否主观题 = false;
    presentQuestion(window, *window.透明标签题干);
    QCOMPARE(answer.size(), QSize(101, 100));
    QCOMPARE(answer.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QVERIFY(!answer.wordWrap());
    QCOMPARE(fontPoints(&answer), 40);
    QCOMPARE(answer.text(), QString("答"));
}

void TestDraw::answerToggle()
{
    Contest contest({question("1", "必答题")});
    QLabel& answer = *contest.window->标签答案;
    // Before any draw the box shows, empty, where the layout put it.
    QTest::mouseClick(contest.window->按钮答案, Qt::LeftButton);
    QVERIFY(answer.isVisible());
    QCOMPARE(answer.geometry(), QRect(462, 334, 100, 100));
    QCOMPARE(answer.text(), QString());
    QTest::mouseClick(contest.window->按钮答案, Qt::LeftButton);
    QVERIFY(!answer.isVisible());
}

void TestDraw::presetKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("flags"); // one, two, three, off
    QTest::newRow("A then S leaves S") << "按钮抽题" << "AS" << QList<int>{0, 1, 0, 0};
    QTest::newRow("A then F leaves none") << "组合框1" << "AF" << QList<int>{0, 0, 0, 1};
    QTest::newRow("lower-case a") << "按钮答案" << "a" << QList<int>{1, 0, 0, 0};
    QTest::newRow("D on the chooser") << "组合框1" << "d" << QList<int>{0, 0, 1, 0};
    QTest::newRow("other keys do nothing") << "按钮抽题" << "GZ1" << QList<int>{0, 0, 0, 0};
    QTest::newRow("keys on the window itself") << "主窗口" << "A" << QList<int>{0, 0, 0, 0};
}

void TestDraw::presetKeys()
{
    QFETCH(QString, control);
    QFETCH(QString, keys);
    QFETCH(QList<int>, flags);
    Contest contest({question("1", "必答题")});
    QWidget* target = control == "主窗口" ? contest.window.get() : contest.window->findChild<QWidget*>(control);
    QVERIFY2(target, qPrintable("no control " + control));
    const int itemBefore = contest.window->组合框1->currentIndex();
    for (QChar c : keys)
        QTest::keyClick(target, c.toLatin1());
    QCOMPARE((QList<int>{applicationState.presetOne, applicationState.presetTwo, applicationState.presetThree,
                         applicationState.presetOff}),
             flags);
    // A preset key never picks a group as a side effect.
    QCOMPARE(contest.window->组合框1->currentIndex(), itemBefore);
}

void TestDraw::twoPressesDrawOneQuestionOfTheGroup()
{
    Contest contest({question("1", "必答题"), question("2", "抢答题"), question("3", "抢答题", 1)});
    contest.choose("抢答题");
    QCOMPARE(contest.window->透明标签2->text(), QString("该组题库共有2题，还有1题未抽"));
    contest.pressDraw();
    QCOMPARE(timerInterval(contest.window->时钟1), 100);
    QVERIFY(contest.window->透明标签题干滚动->isVisible());
    QVERIFY(!contest.window->透明标签题干->isVisible());
    contest.pressDraw();
    QCOMPARE(timerInterval(contest.window->时钟1), 0);
    QVERIFY(contest.window->透明标签题干->isVisible());
    QVERIFY(!contest.window->透明标签题干滚动->isVisible());
    QCOMPARE(contest.stem(), QString("题2\n\nA.甲\nB.乙\n"));
    QCOMPARE(contest.window->透明标签题型->text(), QString("单选题"));
    QCOMPARE(contest.drawn(), (QVariantList{0, 1, 1}));
    QCOMPARE(contest.window->透明标签2->text(), QString("该组题已经抽完了！"));
}

void TestDraw::lastQuestionThenExhausted()
{
    Contest contest({question("1", "必答题"), question("2", "必答题"), question("3", "必答题", 1)});
    contest.choose("必答题");
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(contest.window->透明标签2->text(), QString("该组题库共有3题，还有1题未抽"));
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(contest.drawn(), (QVariantList{1, 1, 1}));
    QCOMPARE(contest.window->透明标签2->text(), QString("该组题已经抽完了！"));

    // A draw with nothing left marks nothing and leaves nothing stale on screen.
    QTest::mouseClick(contest.window->按钮答案, Qt::LeftButton);
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(contest.drawn(), (QVariantList{1, 1, 1}));
    QCOMPARE(contest.stem(), QString());
    QCOMPARE(contest.window->透明标签题型->text(), QString());
    QCOMPARE(contest.window->标签答案->text(), QString());
    QVERIFY(!contest.window->标签答案->isVisible());
    QCOMPARE(contest.window->透明标签2->text(), QString("该组题已经抽完了！"));
}

void TestDraw::presetDrawsFlaggedQuestionWithinGroup()
{
    // The flagged question of the other group and the drawn flagged one must never come.
    Contest contest({question("1", "必答题"), question("2", "必答题", 0, "是否作弊二"), question("3", "必答题"),
                     question("4", "抢答题", 0, "是否作弊二"), question("5", "必答题", 1, "是否作弊二")});
    contest.choose("必答题");
    QTest::keyClick(contest.window->按钮抽题, Qt::Key_S);
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(applicationState.CurrentQuestion.题号, QString("2"));
    QCOMPARE(applicationState.presetTwo, 0);
    QCOMPARE(contest.drawn(), (QVariantList{0, 1, 0, 0, 1}));
}

void TestDraw::presetWithNoMatchFallsBack()
{
    Contest contest({question("1", "必答题"), question("2", "抢答题", 0, "是否作弊一")});
    contest.choose("必答题");
    QTest::keyClick(contest.window->按钮抽题, Qt::Key_A);
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(applicationState.CurrentQuestion.题号, QString("1"));
    QCOMPARE(applicationState.presetOne, 0);
    QCOMPARE(contest.drawn(), (QVariantList{1, 0}));
}

void TestDraw::rollingShowsAllGroupsAndWritesNothing()
{
    QList<QuestionValues> questions;
    for (int i = 0; i < 6; ++i)
        questions << question(QString::number(i), i % 2 ? "必答题" : "抢答题");
    questions[0]["题型"] = "判断题";
    Contest contest(questions);
    contest.choose("必答题");
    QTest::keyClick(contest.window->按钮抽题, Qt::Key_D);
    contest.window->randomGenerator.seed(7);
    QSet<QString> groupsSeen, typesSeen;
    for (int tick = 0; tick < 60; ++tick) {
        rollingTick(*contest.window);
        groupsSeen << applicationState.CurrentQuestion.组别;
        typesSeen << contest.window->透明标签题型->text();
        QCOMPARE(contest.window->透明标签题干滚动->text(), "题" + applicationState.CurrentQuestion.题号 + "\n\nA.甲\nB.乙\n");
    }
    QCOMPARE(groupsSeen, (QSet<QString>{"必答题", "抢答题"}));
    QCOMPARE(typesSeen, (QSet<QString>{"单选题", "判断题"}));
    QCOMPARE(contest.drawn(), (QVariantList{0, 0, 0, 0, 0, 0}));
    QCOMPARE(applicationState.presetThree, 1);
    QVERIFY(!contest.window->bank.记录集1.isOpen());
}

void TestDraw::rollingWithNothingLeftShowsEmptyStem()
{
    Contest contest({question("1", "必答题", 1)});
    contest.window->透明标签题干滚动->setText("旧的题目");
    rollingTick(*contest.window);
    QCOMPARE(contest.window->透明标签题干滚动->text(), QString());
    QVERIFY(contest.window->透明标签题干滚动->isVisible());
    QCOMPARE(contest.drawn(), (QVariantList{1}));
}

void TestDraw::groupNameWithQuote()
{
    Contest contest({question("1", "O'Brien组"), question("2", "必答题")}, "O'Brien组\r\n必答题");
    contest.choose("O'Brien组");
    QCOMPARE(contest.window->透明标签2->text(), QString("该组题库共有1题，还有1题未抽"));
    contest.pressDraw();
    contest.pressDraw();
    QCOMPARE(applicationState.CurrentQuestion.题号, QString("1"));
    QCOMPARE(contest.drawn(), (QVariantList{1, 0}));
}

void TestDraw::settingsChangesTakeEffect()
{
    Contest contest({question("1", "必答题"), question("2", "必答题")});
    QCOMPARE(contest.window->透明标签题干->font().pixelSize(), 32);
    QVERIFY(writeDisplaySetting("1w", "200"));
    QVERIFY(writeDisplaySetting("q", "40"));
    contest.choose("必答题");
    contest.pressDraw();
    contest.pressDraw();
    // The answer box follows the file at once; the stem size waits for the next start.
    QCOMPARE(contest.window->标签答案->width(), 200);
    QCOMPARE(contest.window->透明标签题干->font().pixelSize(), 32);
    MainWindow restarted;
    mainWindowCreated(restarted);
    QCOMPARE(restarted.透明标签题干->font().pixelSize(), 53);
    QCOMPARE(restarted.透明标签题干滚动->font().pixelSize(), 53);
}

void TestDraw::drawsAreSpreadOverTheCandidates()
{
    // Every draw from a fresh start must not land on the same question: the
    // generator is seeded from real entropy, not reset to one seed per pick.
    QList<QuestionValues> questions;
    for (int i = 0; i < 10; ++i)
        questions << question(QString::number(i), "必答题");
    TestDirectories dirs;
    QString error;
    QVERIFY(createBank(dirs.bankPath(), questions, &error));
    dirs.writeProgramFile("data/字号大小.ini", kSettings);
    QSet<QString> first;
    for (int run = 0; run < 20; ++run) {
        MainWindow window;
        QVERIFY(connectBank(window.bank, bankFilePath(), &error));
        applicationState.currentGroup = "必答题";
        drawQuestion(window);
        first << applicationState.CurrentQuestion.题号;
        // Put the question back for the next run.
        window.bank.记录集1.setConnection(&window.bank.数据库连接1);
        window.bank.记录集1.open(kQuestionTable);
        QVERIFY(window.bank.记录集1.writeBoolToAll("是否抽过", false, &error));
        window.bank.记录集1.close();
    }
    QVERIFY2(first.size() >= 4, qPrintable(QStringLiteral("only %1 different first draws").arg(first.size())));
}

void TestDraw::failedMarkIsReported()
{
    Contest contest({question("1", "必答题")});
    contest.choose("必答题");
    // The bank refuses every update, as a read-only or damaged file would.
    QString error;
    QVERIFY(contest.window->bank.数据库连接1.exec(
        "CREATE TRIGGER forbid BEFORE UPDATE ON \"题库\" BEGIN SELECT RAISE(ABORT, 'read only'); END", &error));
    NoticeCatcher notices;
    contest.pressDraw();
    contest.pressDraw();
    QTRY_COMPARE(notices.texts.size(), 1);
    QCOMPARE(notices.titles.first(), QString("提示"));
    QVERIFY2(notices.texts.first().contains("没能标记"), qPrintable(notices.texts.first()));
    QCOMPARE(contest.drawn(), (QVariantList{0}));
}

void TestDraw::enterOnDrawButtonPressesIt()
{
    Contest contest({question("1", "必答题")});
    contest.choose("必答题");
    QTest::keyClick(contest.window->按钮抽题, Qt::Key_Return);
    QCOMPARE(timerInterval(contest.window->时钟1), 100);
    QTest::keyClick(contest.window->按钮抽题, Qt::Key_Space);
    QCOMPARE(timerInterval(contest.window->时钟1), 0);
    QCOMPARE(contest.drawn(), (QVariantList{1}));
}

QTEST_MAIN(TestDraw)
#include "tst_draw.moc"
