// The program starts, and opens its windows, without a word from Qt: a
// warning such as "QFont::setPointSizeF: Point size <= 0" is a fault in a
// size or a layout that a presenter would meet as a wrong-looking window.
#include "gui/bank/BankWindow.h"
#include "gui/common/Fonts.h"
#include "gui/console/ContestWindows.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/MainWindow.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestStartWarnings : public QObject {
    Q_OBJECT
private slots:
    void programStartsQuietly_data();
    void programStartsQuietly();
    void windowsOpenQuietly();
};

void TestStartWarnings::programStartsQuietly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("audience window") << QStringList{};
    QTest::newRow("with the console") << QStringList{"--console"};
}

void TestStartWarnings::programStartsQuietly()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QString error;
    QVERIFY2(createBank(folder.filePath(QStringLiteral("数据库.db")), {question(QStringLiteral("1"), QStringLiteral("必答题"))},
                        &error),
             qPrintable(error));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program ends once its windows have painted.
    environment.insert(QStringLiteral("QUIZDRAW_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    // A session's own folder, which a desktop always has.
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUIZDRAW_PROGRAM), QStringList{"--data", folder.path()} + arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QStringList said = QString::fromUtf8(program.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    // The offscreen platform's notes on what it cannot do; no desktop prints them.
    said.removeIf([](const QString& line) { return line.startsWith(QLatin1String("This plugin does not support")); });
    QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
    QCOMPARE(program.exitCode(), 0);
}

void TestStartWarnings::windowsOpenQuietly()
{
    // Every window with a data folder line: the console, the settings window
    // and the 题库 window, in the program's own font, which is sized in pixels.
    // Any warning but the offscreen platform's notes on what it cannot do.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support ).*")));
    installChineseFonts();
    TestDirectories dirs;
    StartedProgram program(dirs);
    program.windows->openConsole();
    SettingsWindow settings(dirs.paths(), program.contest, program.notices, program.window);
    settings.show();
    QtFileDialogs dialogs;
    BankWindow bank(dirs.paths(), program.contest, program.notices, dialogs, program.window);
    bank.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bank));
}

QTEST_MAIN(TestStartWarnings)
#include "tst_startwarnings.moc"
