// Every total the program shows or records counts the judges' marks the
// same way: the console's list of this contest's score events, the scores'
// totals that later rulings build on, the score strip, the 总分 column of
// the record file and the final ranking; after an undo of the marks, and
// after a restart. Without a round of judges' marks all of them stay in
// whole points.
#include "core/contest/ContestRecord.h"
#include "core/contest/Rounds.h"
#include "core/contest/Scores.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/scores/ScoreStrip.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/RankingScreen.h"
#include "tests/support/ProgramFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>

namespace {

const QByteArray kTeams = "[contest]\nstart=0\njudges=3\n\n[teams]\n1=红队,1\n2=黄队,2\n3=蓝队,3\n4=绿队,4\n\n";
const QByteArray kJudgedPlan = "[rounds]\n第一环节=必答题,必答,每队1题,30秒,10,0\n第二环节=评委题,评委,每队1题,120秒\n";
const QByteArray kPlainPlan = "[rounds]\n第一环节=必答题,必答,每队1题,30秒,10,0\n第二环节=评委题,必答,每队1题,30秒,10,0\n";
const QStringList kNames{QStringLiteral("红队"), QStringLiteral("黄队"), QStringLiteral("蓝队"), QStringLiteral("绿队")};

// A record line's fields, quotes taken off.
QStringList csvFields(const QString& line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"' && quoted && i + 1 < line.size() && line.at(i + 1) == u'"') {
            fields.last() += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            fields << QString();
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

QStringList recordLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // the header
    return lines;
}

struct JudgedProgram : ProgramFixture {
    explicit JudgedProgram(const QByteArray& rules)
        : ProgramFixture(questionsIn({QStringLiteral("必答题"), QStringLiteral("评委题")}, 4),
                         ProgramFiles{{QStringLiteral("data/比赛.ini"), rules}}, true)
    {
    }
    Scores& scores() const { return *program->windows->scores(); }
    Rounds& rounds() const { return *program->windows->rounds(); }
    void restart()
    {
        program.reset();
        program = std::make_unique<StartedProgram>(dirs, true);
        window = program->window;
        console = program->windows->console();
    }
    // The final ranking as the stage shows it once every place is revealed, then hidden again.
    QStringList ranking()
    {
        auto* screen = control<RankingScreen>(*window, "最终名次");
        for (int press = 0; press < 8 && !(screen->isVisible() && screen->complete()); ++press) {
            activate(window);
            QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier);
        }
        const QStringList rows = screen->rowTexts();
        for (int press = 0; press < 3 && screen->isVisible(); ++press)
            QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier);
        return rows;
    }
};

} // namespace

class TestJudgedTotals : public QObject {
    Q_OBJECT
private slots:
    void everyTotalAgrees_data();
    void everyTotalAgrees();
};

void TestJudgedTotals::everyTotalAgrees_data()
{
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<bool>("judged");
    // Per team, as shown: after the first round, the second round's first step and a manual +5 for 红队…
    QTest::addColumn<QStringList>("played");
    QTest::addColumn<QList<qint64>>("playedTotals"); // Scores::totals()
    // …and after the second round's step is taken back.
    QTest::addColumn<QStringList>("undone");
    QTest::addColumn<QList<qint64>>("undoneTotals");

    // 红队's 8.5 9.0 9.0 make 8.8; the +5 after them builds on 18.8.
    QTest::newRow("judges' marks in tenths")
        << kJudgedPlan << true << QStringList{"23.8", "0.0", "10.0", "0.0"} << QList<qint64>{238, 0, 100, 0}
        << QStringList{"15.0", "0.0", "10.0", "0.0"} << QList<qint64>{150, 0, 100, 0};
    // A plan without judges: a ruling of 10 in the second round, whole points everywhere.
    QTest::newRow("no judges: whole points")
        << kPlainPlan << false << QStringList{"25", "0", "10", "0"} << QList<qint64>{25, 0, 10, 0}
        << QStringList{"15", "0", "10", "0"} << QList<qint64>{15, 0, 10, 0};
}

void TestJudgedTotals::everyTotalAgrees()
{
    QFETCH(QByteArray, plan);
    QFETCH(bool, judged);
    QFETCH(QStringList, played);
    QFETCH(QList<qint64>, playedTotals);
    QFETCH(QStringList, undone);
    QFETCH(QList<qint64>, undoneTotals);

    JudgedProgram p(kTeams + plan);
    QString error;
    for (const bool right : {true, false, true, false}) {
        p.draw();
        QVERIFY2(p.scores().rule(right, &error), qPrintable(error));
    }
    QVERIFY2(p.rounds().advance(&error), qPrintable(error));
    p.draw();
    // The second round's step for 红队: the judges' marks, or a ruling.
    if (judged)
        QVERIFY2(p.rounds().judge({85, 90, 90}, &error), qPrintable(error));
    else
        QVERIFY2(p.scores().rule(true, &error), qPrintable(error));
    QVERIFY2(p.scores().adjust(0, 5, QStringLiteral("加分"), &error), qPrintable(error));

    const QString recordPath = p.dirs.paths().contestRecordFile();
    const auto expectAgreement = [&](const QStringList& shown, const QList<qint64>& totals, bool sameRun) {
        QCOMPARE(p.scores().totals(), totals);
        auto* strip = control<ScoreStrip>(*p.window, "比分条");
        const QStringList ranking = p.ranking();
        QCOMPARE(ranking.size(), kNames.size());
        // The newest record line of each team (a score row or its undo) and the list's newest standing row.
        QHash<QString, QString> recorded;
        for (const QString& line : recordLines(recordPath)) {
            const QStringList fields = csvFields(line);
            if (fields.size() == 9 && kNames.contains(fields[6]))
                recorded.insert(fields[6], fields[8]);
        }
        auto* list = control<QListWidget>(*p.console, "列表本场比分");
        for (int team = 0; team < kNames.size(); ++team) {
            const QString& name = kNames[team];
            // The total, without the change shown beside it for a while.
            QCOMPARE(strip->cellText(team).section(u'（', 0, 0), name + QStringLiteral(" ") + shown[team]);
            QCOMPARE(control<QLabel>(*p.console, QStringLiteral("标签总分%1").arg(team + 1))->text(), shown[team]);
            QCOMPARE(recorded.value(name), shown[team]);
            const auto row = std::find_if(ranking.cbegin(), ranking.cend(), [&](const QString& r) { return r.contains(name); });
            QVERIFY2(row != ranking.cend() && row->endsWith(QStringLiteral("　") + shown[team]), qPrintable(ranking.join(u'|')));
            if (!sameRun)
                continue;
            QString newest;
            for (int i = 0; i < list->count() && newest.isEmpty(); ++i)
                if (list->item(i)->text().contains(name) && !list->item(i)->font().strikeOut())
                    newest = list->item(i)->text();
            QVERIFY2(newest.contains(QStringLiteral("总分 ") + shown[team] + QStringLiteral("　"))
                         || newest.endsWith(QStringLiteral("总分 ") + shown[team]),
                     qPrintable(newest));
        }
    };
    expectAgreement(played, playedTotals, true);
    if (QTest::currentTestFailed())
        return;

    // The second round's step taken back: its points leave every total, and the +5 after it stays.
    if (judged)
        QVERIFY2(p.rounds().undoNewest(&error), qPrintable(error));
    else
        QVERIFY2(p.scores().strike(p.scores().runEvents().at(p.scores().runEvents().size() - 2).id, &error), qPrintable(error));
    expectAgreement(undone, undoneTotals, true);
    if (QTest::currentTestFailed())
        return;

    // A restart reads the same totals from the journal and writes no record line twice.
    const int lines = int(recordLines(recordPath).size());
    p.restart();
    expectAgreement(undone, undoneTotals, false);
    QCOMPARE(int(recordLines(recordPath).size()), lines);
}

QTEST_MAIN(TestJudgedTotals)
#include "tst_judgedtotals.moc"
