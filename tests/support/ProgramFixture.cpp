/*
 * Builds what the tests run against: a bank file, a contest over it, the settings dialog on a
 * folder, or the whole started program. Files are written to disk first and opened afterwards,
 * since opening reads what is already there. Both draw methods go through one helper that presses
 * the contest twice. A bank that cannot be created, or that BankContest cannot open, ends the run
 * through qFatal.
 */
#include "tests/support/ProgramFixture.h"

#include "core/contest/ContestRecord.h"
#include "gui/console/ContestWindows.h"
#include "gui/stage/MainWindow.h"

#include <QTest>

QList<QuestionValues> questionsIn(const QStringList& groups, int count)
{
    QList<QuestionValues> questions;
    // Groups that share a first letter get the same numbers: 必答题 and 必选题 would each hold a 必1.
    for (const QString& group : groups)
        for (int i = 1; i <= count; ++i)
            questions << question(group.left(1) + QString::number(i), group);
    return questions;
}

void mustCreateBank(const QString& path, const QList<QuestionValues>& questions)
{
    QString error;
    if (!createBank(path, questions, &error))
        qFatal("cannot create the test bank %s: %s", qPrintable(path), qPrintable(error));
}

namespace {

void drawOn(Contest& contest, const QString& group)
{
    // An empty group leaves the contest's current choice as it stands.
    if (!group.isEmpty())
        contest.chooseGroup(group);
    contest.pressDraw();
    contest.pressDraw();
}

} // namespace

BankContest::BankContest(const QString& bankPath, Record record)
{
    QString error;
    if (!store.open(bankPath, bankPassword(), &error))
        qFatal("cannot open the test bank %s: %s", qPrintable(bankPath), qPrintable(error));
    if (record == Record::BesideBank) {
        // The record is set before the refresh, so the bank is read with the record already in
        // place.
        bank.setRecord(ContestRecord(contestRecordFileBeside(bankPath)));
        contest.refreshFromBank();
    }
}

void BankContest::draw(const QString& group)
{
    drawOn(contest, group);
}

DialogFolder::DialogFolder(const ProgramFiles& files)
{
    for (const auto& [path, bytes] : files)
        dirs.writeProgramFile(path, bytes);
}

RulesDialog::RulesDialog(const ProgramFiles& files, const QStringList& groups)
    : DialogFolder(files)
    , dialog(dirs.paths(), groups, notices)
{
}

bool RulesDialog::show()
{
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

ProgramFixture::ProgramFixture(const QList<QuestionValues>& questions, const ProgramFiles& files, bool withConsole)
{
    mustCreateBank(dirs.bankPath(), questions);
    for (const auto& [path, bytes] : files)
        dirs.writeProgramFile(path, bytes);
    // The console as main opens it for --console, with the audience window.
    program = std::make_unique<StartedProgram>(dirs, withConsole);
    // After a refused start, window and console both stay null.
    window = program->window;
    if (program->windows)
        console = program->windows->console();
}

// Members go in reverse order of declaration, so the program is destroyed before dirs removes its
// folder.
ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::draw(const QString& group)
{
    drawOn(program->contest, group);
}

QVariantList ProgramFixture::drawn() const
{
    return columnValues(dirs.bankPath(), QStringLiteral("是否抽过"));
}

bool ProgramFixture::activate(QWidget* target)
{
    target->activateWindow();
    return QTest::qWaitForWindowActive(target);
}
