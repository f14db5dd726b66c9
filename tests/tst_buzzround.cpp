// The buzz-in round as press timelines: who wins, who fouls, who is late
// and by how much, and which presses count for nothing.
#include "core/contest/BuzzRound.h"

#include <QtTest>

namespace {

// One record as the table writes it: "win2@120", "late1@163+43",
// "tie1@120(2,1)", "win1@100(took2)", "foul1@?" (no opening yet),
// "ign1:held", "confirm1!" (with lock-out), "again" (补答); " stop" when the
// press stops the reading.
QString describe(const BuzzRecord& item)
{
    using Kind = BuzzRecord::Kind;
    const auto list = [](const QList<int>& teams) {
        QStringList names;
        for (int team : teams)
            names << QString::number(team);
        return names.join(QLatin1Char(','));
    };
    // A press before the first opening, or between a wrong ruling and the next opening, has no
    // time to count from, so the optional is tested before it is read.
    const QString at = item.msAfterOpening ? QString::number(*item.msAfterOpening) : QStringLiteral("?");
    const QString team = QString::number(item.team);
    QString text;
    switch (item.kind) {
    case Kind::Opened:
        return QStringLiteral("open");
    case Kind::SecondChance:
        return QStringLiteral("again");
    case Kind::Winner:
        text = QStringLiteral("win%1@%2").arg(team, at);
        if (!item.replaced.isEmpty())
            text += QStringLiteral("(took%1)").arg(list(item.replaced));
        break;
    case Kind::Tie:
        text = QStringLiteral("tie%1@%2(%3)").arg(team, at, list(item.tied));
        break;
    case Kind::Late:
        // A negative gap brings its own minus sign, so the plus is added from zero up: 43 prints
        // "+43", 0 prints "+0" and -20 prints "-20".
        text = QStringLiteral("late%1@%2%3%4").arg(team, at, item.gapMs < 0 ? "" : "+").arg(item.gapMs);
        break;
    case Kind::Foul:
        text = QStringLiteral("foul%1@%2").arg(team, at);
        break;
    case Kind::Ignored: {
        // A reason missing from this table prints as "?", which no expected string contains, so
        // the row fails instead of passing unnoticed.
        static const QHash<BuzzRecord::Why, QString> whys{
            {BuzzRecord::Why::AutoRepeat, "auto"},     {BuzzRecord::Why::Held, "held"},
            {BuzzRecord::Why::LockedOut, "locked"},    {BuzzRecord::Why::NotBuzzing, "closed"},
            {BuzzRecord::Why::NotOpen, "notopen"},     {BuzzRecord::Why::AlreadyFirst, "first"},
            {BuzzRecord::Why::UnknownTeam, "unknown"},
        };
        return QStringLiteral("ign%1:%2").arg(team, whys.value(item.why, QStringLiteral("?")));
    }
    case Kind::FoulConfirmed:
        return QStringLiteral("confirm%1%2").arg(team, item.lockedOut ? "!" : "");
    case Kind::Picked:
        return QStringLiteral("pick%1@%2").arg(team, at);
    }
    // Wins, ties, late presses and fouls get here; the other kinds have returned from the switch
    // and print no stop mark.
    if (item.stopsReading)
        text += QStringLiteral(" stop");
    return text;
}

QString describe(const std::optional<BuzzRecord>& item)
{
    // Dereferencing picks the overload for a plain record. Passing the optional on would call this
    // function again without end.
    return item ? describe(*item) : QStringLiteral("none");
}

// Plays a timeline on round and returns what each step returned. Steps:
// q@T a buzz-in question shows at T, n@T a question of another group,
// B@T opening, 2@T team 2 presses at T, 2r@T the same auto-repeated, 2^ team 2
// lets go, S the win is shown, W 错 for the winner, P2 the presenter picks
// team 2, F2 confirms team 2's foul (F2! and locks it out), C closing,
// G the windows lost the keyboard. 2@T~A is a phone's press of team 2 at T,
// A ms either way.
QStringList play(BuzzRound& round, const QString& timeline)
{
    QStringList out;
    // Steps that return nothing (S, C, G, a release) leave no trace in the output, while a refused
    // B, P, F or W leaves "none". Expected strings can therefore be shorter than their timelines.
    for (QString step : timeline.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Stays -1 for a press without "~", which marks it as having no accuracy of its own.
        // "2@203~4.5" gives 4500, since press() takes microseconds.
        qint64 accuracyUs = -1;
        if (const qsizetype tilde = step.indexOf(QLatin1Char('~')); tilde >= 0) {
            accuracyUs = qint64(step.mid(tilde + 1).toDouble() * 1000);
            // The accuracy has to go before the time is read: toULongLong() on "203~4.5" would
            // fail and give 0.
            step.truncate(tilde);
        }
        const qsizetype atSign = step.indexOf(QLatin1Char('@'));
        const QString head = atSign < 0 ? step : step.left(atSign);
        const quint64 at = atSign < 0 ? 0 : step.mid(atSign + 1).toULongLong();
        // Whole letters are compared first, then the prefixes P and F, then the suffixes ^ and r.
        // What is left is a plain press, so "-1@1100" reaches press() as team -1.
        if (head == QLatin1String("q") || head == QLatin1String("n")) {
            if (auto opened = round.showQuestion(head == QLatin1String("q"), at))
                out << describe(*opened);
        } else if (head == QLatin1String("B"))
            out << describe(round.open(at));
        else if (head == QLatin1String("S"))
            round.settle();
        else if (head == QLatin1String("W"))
            out << (round.ruleWrong() ? QStringLiteral("wrong") : QStringLiteral("none"));
        else if (head == QLatin1String("C"))
            round.close();
        else if (head == QLatin1String("G"))
            round.forgetHeldKeys();
        else if (head.startsWith(QLatin1Char('P')))
            out << describe(round.pick(head.mid(1).toInt()));
        else if (head.startsWith(QLatin1Char('F')))
            out << describe(round.confirmFoul(head.mid(1, 1).toInt(), head.endsWith(QLatin1Char('!'))));
        else if (head.endsWith(QLatin1Char('^')))
            round.release(head.chopped(1).toInt());
        else if (head.endsWith(QLatin1Char('r')))
            out << describe(round.press(head.chopped(1).toInt(), at, true));
        else
            out << describe(round.press(head.toInt(), at, false, accuracyUs));
    }
    return out;
}

// The position in this list is the team number the timelines use, from 0 to 3. Team 1 therefore
// has key "2", and team 3 has the keypad's 1.
const QStringList kKeys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("小键盘1")};

} // namespace

// Qt Test runs a slot once for each row of its _data twin. Each row builds its own BuzzRound, so
// no held key, foul or lock-out passes from one timeline to the next.
class TestBuzzRound : public QObject {
    Q_OBJECT

private slots:
    void timelines_data();
    void timelines();
    void tieWindow_data();
    void tieWindow();
    void recordsCarryTheKeyAndTheTimes();
    void gapText_data();
    void gapText();
};

// Times in a timeline are absolute stamps, those in the expected text count from the latest
// opening, and a late gap counts from the standing winner. With B@1000 and a win at 1120, a press
// at 1163 reads 163+43.
void TestBuzzRound::timelines_data()
{
    QTest::addColumn<bool>("during");
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QString>("expected");
    // The winner left when the timeline ends, -1 when there is none, which includes a tie nobody
    // has picked from.
    QTest::addColumn<int>("winner");

    const bool after = false;
    const bool during = true;
    // clang-format off
    QTest::newRow("first press wins, later ones late with their gap") << after
        << "q@0 B@1000 2@1120 1@1163 3@1500" << "open win2@120 late1@163+43 late3@500+380" << 2;
    // Team 3's gap is measured from the new winner: 110 - 100 = 10. Against the replaced win at
    // 120 it would have been -10.
    QTest::newRow("delivered out of order: the earlier stamp takes the win") << after
        << "q@0 B@1000 2@1120 1@1100 3@1110" << "open win2@120 win1@100(took2) late3@110+10" << 1;
    // The same two stamps as in the row above; S alone makes the difference, because a settled win
    // can no longer be taken.
    QTest::newRow("out of order after the win was shown: late, gap below zero") << after
        << "q@0 B@1000 2@1120 S 1@1100" << "open win2@120 late1@100-20" << 2;
    // The tie lists the standing winner first and then the others in order of arrival. The pick
    // keeps the tied time of 120, so the press at 130 is late by 10.
    QTest::newRow("equal stamps tie; the presenter picks; then late") << after
        << "q@0 B@1000 2@1120 1@1120 3@1120 P1 0@1130"
        << "open win2@120 tie1@120(2,1) tie3@120(2,1,3) pick1@120 late0@130+10" << 1;
    QTest::newRow("an equal stamp after the win was shown: late by nothing") << after
        << "q@0 B@1000 2@1120 S 1@1120" << "open win2@120 late1@120+0" << 2;
    // Both keys are let go before the second opening, since a key still down would be ignored as
    // held. Only the picked team is locked out, and 2050 - 2000 gives 50.
    QTest::newRow("tie picked, ruled wrong: the other tied team may answer") << after
        << "q@0 B@1000 2@1120 1@1120 P1 W 1^ 2^ B@2000 2@2050 1@2060"
        << "open win2@120 tie1@120(2,1) pick1@120 wrong again win2@50 ign1:locked" << 2;
    QTest::newRow("an earlier stamp breaks a tie") << after
        << "q@0 B@1000 2@1120 1@1120 3@1110" << "open win2@120 tie1@120(2,1) win3@110(took2,1)" << 3;
    QTest::newRow("pick outside the tie, and 错 on a tie, change nothing") << after
        << "q@0 B@1000 2@1120 1@1120 P3 W" << "open win2@120 tie1@120(2,1) none none" << -1;
    QTest::newRow("key held through the opening does not win") << after
        << "q@0 1@500 B@1000 1r@1100 1r@1200 2@1300 1^ 1@1400"
        << "foul1@? open ign1:auto ign1:auto win2@300 late1@400+100" << 2;
    QTest::newRow("held key repeated without the repeat flag") << after
        << "q@0 1@500 B@1000 1@1100 2@1200" << "foul1@? open ign1:held win2@200" << 2;
    // Forgetting the held keys does not undo the foul, but an unconfirmed foul does not bar the
    // team from winning.
    QTest::newRow("release lost with the keyboard: the next press counts") << after
        << "q@0 1@500 G B@1000 1@1100" << "foul1@? open win1@100" << 1;
    QTest::newRow("auto-repeat never counts, even first") << after
        << "q@0 B@1000 1r@1100 2@1200" << "open ign1:auto win2@200" << 2;
    QTest::newRow("the winner pressing again") << after
        << "q@0 B@1000 1@1100 1^ 1@1200" << "open win1@100 ign1:first" << 1;
    // Closing also drops the winner, and a new opening needs a new question first.
    QTest::newRow("press after closing; B opens nothing") << after
        << "q@0 B@1000 1@1050 C 2@1100 B@1200" << "open win1@50 ign2:closed none" << -1;
    QTest::newRow("another group's question: no foul, no opening") << after
        << "n@0 1@100 B@200" << "ign1:closed none" << -1;
    // The stamp decides, not the order of handling: 900 lies before the question at 1000, so the
    // press is ignored rather than counted as a foul.
    QTest::newRow("stamped before the question showed") << after
        << "q@1000 1@900 B@1200" << "ign1:closed open" << -1;
    // The win at 100 shows that the second B did not move the zero point; counted from 1010 it
    // would be 90.
    QTest::newRow("B twice, and B over a winner, do nothing") << after
        << "q@0 B@1000 B@1010 1@1100 B@1200" << "open none win1@100 none" << 1;
    // After the wrong ruling there is no opening to count from, so team 3's foul has "?" again.
    // Being late in the first opening does not bar team 2 from the second.
    QTest::newRow("补答: the wrong team locked out, a press before B is a foul") << after
        << "q@0 B@1000 1@1100 2@1150 W 1^ 2^ 3@1500 3^ B@2000 1@2100 2@2120 0@2130"
        << "open win1@100 late2@150+50 wrong foul3@? again ign1:locked win2@120 late0@130+10" << 2;
    // Lock-outs add up over the openings of one question: team 1's from the first ruling still
    // holds in the third opening.
    QTest::newRow("补答 winner ruled wrong too: both locked") << after
        << "q@0 B@1000 1@1100 W 1^ B@2000 2@2100 W 2^ B@3000 1@3100 2@3120 3@3130"
        << "open win1@100 wrong again win2@100 wrong again ign1:locked ign2:locked win3@130" << 3;
    // The foul stays pending through the opening and the win. Confirming it uses it up, so the
    // second F1 finds nothing, and the win stands.
    QTest::newRow("foul then opening: not locked out, confirmed once") << after
        << "q@0 1@500 1^ B@1000 1@1100 F1 F1" << "foul1@? open win1@100 confirm1 none" << 1;
    QTest::newRow("foul confirmed with lock-out") << after
        << "q@0 1@500 1^ F1! B@1000 1@1100 2@1200" << "foul1@? confirm1! open ign1:locked win2@200" << 2;
    QTest::newRow("no foul to confirm") << after
        << "q@0 B@1000 1@1100 F1 F2" << "open win1@100 none none" << 1;
    // 990 - 1000 = -10: measured against the opening, the press came too early, although the round
    // was already open when it was handled.
    QTest::newRow("stamped before B, handled after it: a foul") << after
        << "q@0 B@1000 2@1100 1@990" << "open win2@100 foul1@-10" << 2;
    QTest::newRow("next question clears lock-outs, fouls and the winner") << after
        << "q@0 1@500 1^ F1! q@2000 F1 B@2100 1@2200" << "foul1@? confirm1! none open win1@100" << 1;
    // 2^32 is 4294967296, so the opening lies 96 ms before the wrap and stamp 100 is 96 + 100 =
    // 196 ms after it. Stamp 4294967290 is 90 ms after it and wins, although its raw number is
    // larger.
    QTest::newRow("clock wraps at 2^32 between the presses") << after
        << "q@4294967000 B@4294967200 2@100 1@4294967290" << "open win2@196 win1@90(took2)" << 1;
    QTest::newRow("a team the round does not know") << after
        << "q@0 B@1000 7@1100 -1@1100" << "open ign7:unknown ign-1:unknown" << -1;
    QTest::newRow("during: open at once, the first press stops the reading") << during
        << "q@1000 1@900 2@1200 3@1250" << "open ign1:closed win2@200 stop late3@250+50" << 2;
    // Between the ruling and B a press is ignored as not open, where the other mode would record a
    // foul. Team 3 still has to let go before its next press counts.
    QTest::newRow("during: after 错 only B opens again; no fouls") << during
        << "q@1000 2@1200 W 2^ 3@1300 B@1400 3^ 3@1500 2@1510"
        << "open win2@200 stop wrong ign3:notopen again win3@100 stop ign2:locked" << 3;
    // A press that counts for nothing still marks its key as down, and a new question does not
    // clear that mark.
    QTest::newRow("during: a key held from before the question") << during
        << "1@500 q@1000 1r@1100 1@1150 2@1200" << "ign1:closed open ign1:auto ign1:held win2@200 stop" << 2;
    // clang-format on
}

void TestBuzzRound::timelines()
{
    QFETCH(bool, during);
    QFETCH(QString, timeline);
    QFETCH(QString, expected);
    QFETCH(int, winner);

    BuzzRound round(kKeys, during ? BuzzRound::Mode::During : BuzzRound::Mode::After);
    // play() has to run before winner() is read, as the winner is checked in the state the last
    // step leaves.
    QCOMPARE(play(round, timeline).join(QLatin1Char(' ')), expected);
    QCOMPARE(round.winner(), winner);
}

void TestBuzzRound::tieWindow_data()
{
    QTest::addColumn<int>("tieMs"); // -1: within the presses' accuracies
    QTest::addColumn<QString>("timeline");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("winner");
    // clang-format off
    QTest::newRow("two keys: only the same millisecond ties") << -1
        << "q@0 B@100 1@200 2@200 3@201" << "open win1@100 tie2@100(1,2) late3@101+1" << -1;
    QTest::newRow("a key and a phone within the phone's accuracy") << -1
        << "q@0 B@100 1@200 2@203~4.5" << "open win1@100 tie2@103(1,2)" << -1;
    QTest::newRow("a key and a phone beyond it") << -1
        << "q@0 B@100 1@200 2@206~4.5" << "open win1@100 late2@106+6" << 1;
    // The limit itself still ties: the gap of 6 ms equals 3 + 3.
    QTest::newRow("two phones: their accuracies add up") << -1
        << "q@0 B@100 1@200~3 2@206~3" << "open win1@100 tie2@106(1,2)" << -1;
    QTest::newRow("a phone earlier by more than both takes the win") << -1
        << "q@0 B@100 1@210~2 2@200~2" << "open win1@110 win2@100(took1)" << 2;
    // The later arrival is 3 ms earlier, within 2 + 2, so it joins the tie instead of replacing
    // the win.
    QTest::newRow("a phone earlier within both ties instead") << -1
        << "q@0 B@100 1@203~2 2@200~2" << "open win1@103 tie2@100(1,2)" << -1;
    // 0.6 ms is passed as 600 microseconds and is not rounded up to a whole millisecond, which
    // would have made this a tie.
    QTest::newRow("a fraction of a millisecond keeps a key and a phone apart") << -1
        << "q@0 B@100 1@200 2@201~0.6" << "open win1@100 late2@101+1" << 1;
    // The window runs from the first press at 200 and includes its end: 210 ties, 211 does not,
    // though it is 1 ms after a tied press.
    QTest::newRow("a set window ties keys too") << 10
        << "q@0 B@100 1@200 2@210 3@211" << "open win1@100 tie2@110(1,2) late3@111+11" << -1;
    QTest::newRow("a set window of 0 ignores the accuracy") << 0
        << "q@0 B@100 1@200~20 2@205~20" << "open win1@100 late2@105+5" << 1;
    QTest::newRow("a settled win stands within the window") << 10
        << "q@0 B@100 1@200 S 2@195" << "open win1@100 late2@95-5" << 1;
    // clang-format on
}

void TestBuzzRound::tieWindow()
{
    QFETCH(int, tieMs);
    QFETCH(QString, timeline);
    QFETCH(QString, expected);
    QFETCH(int, winner);

    BuzzRound round(kKeys);
    // Zero is a window of its own, so only the negative marker leaves the round on the presses'
    // accuracies.
    if (tieMs >= 0)
        round.setTieWindow(tieMs);
    QCOMPARE(play(round, timeline).join(QLatin1Char(' ')), expected);
    QCOMPARE(round.winner(), winner);
}

// Follows one round from a foul through the opening and a win to the foul's confirmation. Team 3's
// key is deliberately not released, because the later press has to be found held.
void TestBuzzRound::recordsCarryTheKeyAndTheTimes()
{
    // The journal keeps what the record says: the key as the console names
    // it, the event's own stamp, and how long after the opening it came.
    BuzzRound round(kKeys);
    round.showQuestion(true, 5000);
    const BuzzRecord foul = round.press(3, 5400, false);
    QCOMPARE(foul.key, QStringLiteral("小键盘1"));
    QCOMPARE(foul.timestamp, quint64(5400));
    QVERIFY(!foul.msAfterOpening);
    QVERIFY(round.hasPendingFoul(3));
    QVERIFY(!round.isLockedOut(3));

    const std::optional<BuzzRecord> opened = round.open(6000);
    QVERIFY(opened);
    // An opening belongs to no team, yet its time is a real 0, unlike the empty time of a foul
    // before the opening.
    QCOMPARE(opened->team, -1);
    QCOMPARE(opened->msAfterOpening, std::optional<qint64>(0));
    QCOMPARE(opened->kindText(), QStringLiteral("开始抢答"));

    const BuzzRecord held = round.press(3, 6100, false);
    QCOMPARE(held.whyText(), QStringLiteral("按住未松开"));
    QCOMPARE(held.key, QStringLiteral("小键盘1"));
    const BuzzRecord win = round.press(0, 6250, false);
    QCOMPARE(win.key, QStringLiteral("1"));
    QCOMPARE(win.msAfterOpening, std::optional<qint64>(250));
    QCOMPARE(win.kindText(), QStringLiteral("抢答成功"));
    QVERIFY(win.whyText().isEmpty());

    // The foul can still be confirmed after another team has won. The record repeats the foul's
    // key and has no time after the opening, although the round has opened since.
    const std::optional<BuzzRecord> confirmed = round.confirmFoul(3, true);
    QVERIFY(confirmed);
    QCOMPARE(confirmed->key, QStringLiteral("小键盘1"));
    QVERIFY(!confirmed->msAfterOpening);
    QVERIFY(round.isLockedOut(3));
    QCOMPARE(round.winner(), 0); // a lock-out does not take a standing win
}

void TestBuzzRound::gapText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("milliseconds") << qint64(43) << "+0.043 s";
    QTest::newRow("same moment") << qint64(0) << "+0.000 s";
    QTest::newRow("seconds") << qint64(1500) << "+1.500 s";
    // In whole seconds -20 ms is 0, so the minus sign has to come from the full value and not from
    // the seconds part.
    QTest::newRow("earlier, shown after the winner") << qint64(-20) << "-0.020 s";
}

void TestBuzzRound::gapText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(buzzGapText(ms), text);
}

// The round and the gap text need no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestBuzzRound)
#include "tst_buzzround.moc"
