// The contest with no window: choosing a group, presets, the draw with its
// rolling preview, what ends up in the bank, and what the contest signals.
#include "core/contest/Contest.h"
#include "core/files/GroupListFile.h"
#include "tests/support/ProgramFixture.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// A bank and a contest over it; no window anywhere.
struct Fixture : ContestOverBank {
    QSignalSpy status{&contest, &Contest::statusChanged};
    QSignalSpy failures{&contest, &Contest::failed};

    explicit Fixture(const QList<QuestionValues>& questions)
        : ContestOverBank(questions)
    {
    }
    QString lastStatus() const { return status.isEmpty() ? QString() : status.last().first().toString(); }
};

} // namespace

class TestContest : public QObject {
    Q_OBJECT
private slots:
    void choosingAGroupCountsIt();
    void presetDrawsFlaggedQuestionWithinGroup();
    void presetWithNoMatchFallsBack();
    void rollingShowsAllGroupsAndWritesNothing();
    void rollingWithNothingLeft();
    void groupNameWithQuote();
    void drawsAreSpreadOverTheCandidates();
    void answerToggleAndDrawHideIt();
    void closedBankDrawsNothing();
};

void TestContest::choosingAGroupCountsIt()
{
    Fixture f({question("1", "必答题"), question("2", "抢答题"), question("3", "抢答题", 1)});
    QSignalSpy counts(&f.contest, &Contest::countsChanged);
    f.contest.chooseGroup("抢答题");
    QCOMPARE(f.contest.group(), QString("抢答题"));
    QCOMPARE(f.contest.counts(), (GroupCounts{2, 1}));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(f.lastStatus(), QString("该组题库共有2题，还有1题未抽"));
    // Choosing a group with nothing left still shows its counts, not that it is used up.
    f.contest.chooseGroup("没有这组");
    QCOMPARE(f.lastStatus(), QString("该组题库共有0题，还有0题未抽"));
}

void TestContest::presetDrawsFlaggedQuestionWithinGroup()
{
    // The flagged question of the other group and the drawn flagged one must never come.
    Fixture f({question("1", "必答题"), question("2", "必答题", 0, "是否作弊二"), question("3", "必答题"),
               question("4", "抢答题", 0, "是否作弊二"), question("5", "必答题", 1, "是否作弊二")});
    f.contest.chooseGroup("必答题");
    f.contest.armPreset(Preset::Two);
    f.draw();
    QCOMPARE(f.contest.current()->number, QString("2"));
    // The preset was used up by that draw.
    QCOMPARE(f.contest.pendingPreset(), Preset::None);
    QCOMPARE(f.drawn(), (QVariantList{0, 1, 0, 0, 1}));
}

void TestContest::presetWithNoMatchFallsBack()
{
    Fixture f({question("1", "必答题"), question("2", "抢答题", 0, "是否作弊一")});
    f.contest.chooseGroup("必答题");
    f.contest.armPreset(Preset::One);
    f.draw();
    QCOMPARE(f.contest.current()->number, QString("1"));
    QCOMPARE(f.contest.pendingPreset(), Preset::None);
    QCOMPARE(f.drawn(), (QVariantList{1, 0}));
}

void TestContest::rollingShowsAllGroupsAndWritesNothing()
{
    QList<QuestionValues> questions;
    for (int i = 0; i < 6; ++i)
        questions << question(QString::number(i), i % 2 ? "必答题" : "抢答题");
    Fixture f(questions);
    f.contest.chooseGroup("必答题");
    f.contest.armPreset(Preset::Three);
    f.contest.randomGenerator().seed(7);
    QSignalSpy previewed(&f.contest, &Contest::previewed);
    QSet<QString> groupsSeen;
    for (int tick = 0; tick < 60; ++tick) {
        f.contest.tick();
        groupsSeen << f.contest.current()->group;
    }
    QCOMPARE(previewed.size(), 60);
    QCOMPARE(groupsSeen, (QSet<QString>{"必答题", "抢答题"}));
    QCOMPARE(f.drawn(), (QVariantList{0, 0, 0, 0, 0, 0}));
    QCOMPARE(f.contest.pendingPreset(), Preset::Three);
    QVERIFY(f.contest.draws().isEmpty());
}

void TestContest::rollingWithNothingLeft()
{
    Fixture f({question("1", "必答题", 1)});
    QSignalSpy empty(&f.contest, &Contest::previewEmpty);
    f.contest.tick();
    QCOMPARE(empty.size(), 1);
    QVERIFY(!f.contest.current());
    QCOMPARE(f.drawn(), (QVariantList{1}));
}

void TestContest::groupNameWithQuote()
{
    Fixture f({question("1", "O'Brien组"), question("2", "必答题")});
    f.contest.chooseGroup("O'Brien组");
    QCOMPARE(f.lastStatus(), QString("该组题库共有1题，还有1题未抽"));
    f.draw();
    QCOMPARE(f.contest.current()->number, QString("1"));
    QCOMPARE(f.drawn(), (QVariantList{1, 0}));
}

void TestContest::drawsAreSpreadOverTheCandidates()
{
    // Fresh contests must not all land on the same question: the generator
    // is seeded from real entropy, not reset to one seed per pick.
    QList<QuestionValues> questions;
    for (int i = 0; i < 10; ++i)
        questions << question(QString::number(i), "必答题");
    Fixture f(questions);
    QSet<QString> first;
    for (int run = 0; run < 20; ++run) {
        ContestBank freshBank(f.store);
        Contest fresh(freshBank);
        fresh.chooseGroup("必答题");
        fresh.pressDraw();
        fresh.pressDraw();
        first << fresh.current()->number;
        // Put the question back for the next run.
        QString error;
        QVERIFY(f.store.setDrawn(fresh.current()->id, false, &error));
    }
    QVERIFY2(first.size() >= 4, qPrintable(QStringLiteral("only %1 different first draws").arg(first.size())));
}

void TestContest::answerToggleAndDrawHideIt()
{
    Fixture f({question("1", "必答题"), question("2", "必答题")});
    QSignalSpy shown(&f.contest, &Contest::answerShownChanged);
    // No question yet: there is no answer to show.
    f.contest.toggleAnswer();
    QVERIFY(!f.contest.answerShown());
    QCOMPARE(shown.size(), 0);
    f.contest.chooseGroup("必答题");
    f.draw();
    f.contest.toggleAnswer();
    QVERIFY(f.contest.answerShown());
    f.contest.pressDraw();
    // Starting the preview leaves the answer until the first tick hides it.
    QVERIFY(f.contest.answerShown());
    f.contest.tick();
    QVERIFY(!f.contest.answerShown());
    f.contest.toggleAnswer();
    f.contest.pressDraw();
    QVERIFY(!f.contest.answerShown());
    QCOMPARE(shown.last().first().toBool(), false);
}

void TestContest::closedBankDrawsNothing()
{
    Fixture f({question("1", "必答题")});
    f.store.close();
    f.contest.chooseGroup("必答题");
    QCOMPARE(f.contest.counts(), GroupCounts{});
    QSignalSpy nothingLeft(&f.contest, &Contest::nothingLeft);
    f.draw();
    QVERIFY(!f.contest.current());
    QCOMPARE(nothingLeft.size(), 1);
    // Not "used up": the group may be full, the bank is what is missing.
    QCOMPARE(f.lastStatus(), QString("题库没有打开，不能抽题"));
    QCOMPARE(f.drawn(), (QVariantList{0}));
}

QTEST_MAIN(TestContest)
#include "tst_contest.moc"
