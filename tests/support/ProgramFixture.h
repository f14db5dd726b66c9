// The two fixtures most tests stand on: a contest over a bank with no window,
// and the program started as main() starts it over a bank and its files.
#pragma once

#include "core/bank/ContestBank.h"
#include "gui/settings/ContestSettingsDialog.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>
#include <utility>

class ConsoleWindow;
class MainWindow;

// count questions in each of groups, numbered by the group's first letter:
// 必1, 必2, 抢1...
QList<QuestionValues> questionsIn(const QStringList& groups, int count);

// Creates the bank at path with questions, or stops the test run: every
// later step of a fixture would only fail for this one reason.
void mustCreateBank(const QString& path, const QList<QuestionValues>& questions);

// A contest over the bank at bankPath, no window anywhere. With its record,
// the contest keeps the record beside the bank and reads the bank once, as
// the program does when a bank opens; without, it only draws.
struct BankContest {
    enum class Record { None, BesideBank };
    explicit BankContest(const QString& bankPath, Record record = Record::None);
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    // Chooses group when one is given, then the two presses of a draw:
    // start rolling, stop and draw.
    void draw(const QString& group = {});
};

// A program directory whose data/ holds a bank of questions.
struct TestBank {
    explicit TestBank(const QList<QuestionValues>& questions) { mustCreateBank(dirs.bankPath(), questions); }
    TestDirectories dirs;
    QString path() const { return dirs.bankPath(); }
    // Every question's 是否抽过, in rowid order, as the bank file holds it.
    QVariantList drawn() const { return columnValues(dirs.bankPath(), QStringLiteral("是否抽过")); }
};

// Such a bank and a contest over it, without its record.
struct ContestOverBank : TestBank, BankContest {
    explicit ContestOverBank(const QList<QuestionValues>& questions)
        : TestBank(questions)
        , BankContest(path())
    {
    }
};

// What a program directory holds besides the bank: files by their path
// under the program directory, e.g. data/比赛.ini.
using ProgramFiles = QList<std::pair<QString, QByteArray>>;

// A program directory holding files, its notices recorded: what the
// 比赛设置 dialog is built on before it reads the rules file.
struct DialogFolder {
    explicit DialogFolder(const ProgramFiles& files);
    TestDirectories dirs;
    RecordingNotices notices;
};

// The 比赛设置 dialog on such a folder, offering groups, as the console opens it.
struct RulesDialog : DialogFolder {
    explicit RulesDialog(const ProgramFiles& files, const QStringList& groups = {});
    ContestSettingsDialog dialog;
    // Shows the dialog; false when it never showed.
    bool show();
};

// A program directory with a bank of questions and files, and the program
// started on it through StartedProgram; the console open when asked.
struct ProgramFixture {
    explicit ProgramFixture(const QList<QuestionValues>& questions, const ProgramFiles& files = {}, bool withConsole = false);
    ~ProgramFixture();

    TestDirectories dirs;
    std::unique_ptr<StartedProgram> program;
    MainWindow* window = nullptr;
    ConsoleWindow* console = nullptr;

    Contest& contest() const { return program->contest; }
    // As BankContest::draw, on the program's contest.
    void draw(const QString& group = {});
    // Every question's 是否抽过, in rowid order, as the bank file holds it.
    QVariantList drawn() const;
    // Makes window the active one, as a click on it would; false when it never became active.
    bool activate(QWidget* window);
};
