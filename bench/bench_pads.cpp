// What every team answering at once adds to a long contest: the answer pads
// read the journal again after each draw and each ruling, so the time of one
// reading, over a journal of rows rows ending in a pad question that eight
// teams answered, is what a draw's path pays in a pads= group.
#include "core/bank/Journal.h"
#include "core/bank/Schema.h"
#include "core/contest/AnswerPads.h"
#include "core/contest/Contest.h"
#include "core/contest/ContestRules.h"
#include "core/contest/Scores.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QTemporaryDir* folder = nullptr;

ContestRules eightTeams()
{
    ContestRules rules;
    for (int i = 1; i <= 8; ++i)
        rules.teams << TeamSpec{QStringLiteral("第%1队").arg(i), {}};
    return rules;
}

// A bank whose journal holds rows rows: draws, rulings and buzz-in rows, then
// a draw of a 单选 question of the pads group and the eight teams' answers.
QString bankWith(int rows)
{
    const QString path = folder->path() + QStringLiteral("/bank-%1.db").arg(rows);
    if (QFile::exists(path))
        return path;
    DatabaseConnection db;
    QString error;
    if (!db.open(path, bankPassword(), &error, DatabaseConnection::OpenMode::CreateIfMissing) || !createQuestionTable(db, &error)
        || !createJournalTable(db, &error) || !db.exec("BEGIN", &error))
        qFatal("%s", qPrintable(error));
    if (!db.exec("INSERT INTO \"题库\" (\"题号\", \"组别\", \"题型\", \"题干\", \"选项一\", \"选项二\", \"答案\") "
                 "VALUES ('1', '全员题', '单选题', '题干', '甲', '乙', 'A')",
                 &error))
        qFatal("%s", qPrintable(error));
    const ContestRules rules = eightTeams();
    for (int i = 0; i < rows; ++i) {
        JournalEntry entry;
        entry.time = QStringLiteral("2024-05-01T10:00:00+08:00");
        entry.kind = i % 10 == 0 ? JournalKind::Draw : i % 10 == 1 ? JournalKind::Ruling : QStringLiteral("抢答");
        entry.group = QStringLiteral("抢答题");
        entry.team = rules.teams[i % 8].name;
        entry.value = 10;
        if (!addJournalEntry(db, &entry, &error))
            qFatal("%s", qPrintable(error));
    }
    JournalEntry draw;
    draw.time = QStringLiteral("2024-05-01T11:00:00+08:00");
    draw.kind = JournalKind::Draw;
    draw.group = QStringLiteral("全员题");
    draw.question = 1;
    draw.type = QStringLiteral("单选题");
    if (!addJournalEntry(db, &draw, &error))
        qFatal("%s", qPrintable(error));
    for (const TeamSpec& team : rules.teams) {
        JournalEntry answer = draw;
        answer.kind = JournalKind::PadAnswer;
        answer.team = team.name;
        answer.value = 1;
        answer.total = draw.id;
        if (!addJournalEntry(db, &answer, &error))
            qFatal("%s", qPrintable(error));
    }
    if (!db.exec("COMMIT", &error))
        qFatal("%s", qPrintable(error));
    return path;
}

// One reading of the journal into where the answers stand, on a bank already open.
void BM_PadsReadTheJournal(benchmark::State& state)
{
    const QString path = bankWith(int(state.range(0)));
    QuestionStore store;
    QString error;
    if (!store.open(path, bankPassword(), &error))
        qFatal("%s", qPrintable(error));
    ContestBank bank(store);
    Contest contest(bank);
    Scores scores(bank, contest, eightTeams());
    for (auto _ : state) {
        AnswerPads pads(bank, contest, scores, {QStringLiteral("全员题")});
        if (!pads.hasQuestion() || !pads.hasAnswered(7))
            qFatal("the answers were not read back");
    }
}
BENCHMARK(BM_PadsReadTheJournal)->ArgName("rows")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
