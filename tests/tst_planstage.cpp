// The plan on the stage, in the program as main() builds it: a buzz-in
// question nobody takes within the round's time is void by itself, on the
// fake clock the answer timer runs on.
#include "core/AnswerTimer.h"
#include "core/BuzzSession.h"
#include "core/Journal.h"
#include "core/RoundLog.h"
#include "core/Rounds.h"
#include "core/Scores.h"
#include "gui/ContestWindows.h"
#include "tests/support/ProgramFixture.h"

#include <QtTest>

namespace {

const QByteArray kBuzzFirst = "[contest]\nstart=100\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n\n"
                              "[rounds]\n"
                              "第一环节=抢答题,抢答,共5题,20秒,10,-10,-10\n"
                              "第二环节=必答题,必答,每队1题,不计时,10,0\n";

QList<QuestionValues> planQuestions()
{
    return questionsIn({QStringLiteral("抢答题"), QStringLiteral("必答题")}, 6);
}

int rowsOf(const QString& bankPath, const QString& kind)
{
    int rows = 0;
    for (const JournalEntry& entry : journalOf(bankPath))
        rows += entry.kind == kind && !entry.undone ? 1 : 0;
    return rows;
}

} // namespace

class TestPlanStage : public QObject {
    Q_OBJECT
private slots:
    void buzzInNobodyTakesInTimeIsVoid_data();
    void buzzInNobodyTakesInTimeIsVoid();
};

void TestPlanStage::buzzInNobodyTakesInTimeIsVoid_data()
{
    QTest::addColumn<QString>("presses"); // before the time: w a win ruled wrong, h a win held
    QTest::addColumn<qint64>("waitMs");
    QTest::addColumn<bool>("voided");
    QTest::newRow("nobody within the time") << "" << qint64(20000) << true;
    QTest::newRow("nobody, but the time not yet up") << "" << qint64(19900) << false;
    QTest::newRow("a team holds the question: its time, not a void") << "h" << qint64(20000) << false;
    QTest::newRow("wrong, then nobody again") << "w" << qint64(20000) << true;
}

void TestPlanStage::buzzInNobodyTakesInTimeIsVoid()
{
    QFETCH(QString, presses);
    QFETCH(qint64, waitMs);
    QFETCH(bool, voided);
    ProgramFixture f(planQuestions(), {{QStringLiteral("data/比赛.ini"), kBuzzFirst}});
    StartedProgram& p = *f.program;
    QVERIFY(!p.exitStatus);
    Rounds* rounds = p.windows->rounds();
    BuzzSession* buzz = p.windows->buzzSession();
    QVERIFY(rounds && buzz);
    f.draw();
    QCOMPARE(p.contest.current()->group, QStringLiteral("抢答题"));
    // The round's 20 seconds, though the settings file gives no time at all.
    AnswerTimer& timer = p.program->timer();
    QCOMPARE(timer.fullSeconds(), 20);
    buzz->open(5000);
    QCOMPARE(timer.state(), AnswerTimer::State::Running);
    if (!presses.isEmpty()) {
        buzz->press({0, QString(), 5100, false});
        QCoreApplication::processEvents();
        QCOMPARE(buzz->round().winner(), 0);
        if (presses == "w") {
            QString error;
            QVERIFY2(p.windows->scores()->rule(false, &error), qPrintable(error));
            buzz->open(6000);
        }
    }
    const QList<qint64> totals = p.windows->scores()->totals();
    p.clock.now += waitMs;
    timer.update();
    QCOMPARE(rowsOf(f.dirs.bankPath(), JournalKind::Void), voided ? 1 : 0);
    QCOMPARE(rounds->state().voided, voided);
    QCOMPARE(p.windows->scores()->totals(), totals);
    if (voided) {
        QCOMPARE(rounds->state().settled, 1);
        // Buzzing is over with the question: a late press does nothing.
        QVERIFY(!buzz->isBuzzing());
    }
}

QTEST_MAIN(TestPlanStage)
#include "tst_planstage.moc"
