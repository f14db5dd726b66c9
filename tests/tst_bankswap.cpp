// A bank file replaced under a running program, as presenters do by hand
// between rounds: copied over the open file (cp, same inode) or moved into
// its place (mv, a new inode). The program runs as a child process, so that
// it can also be killed the way a crash ends it.
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <sqlite3.h>

namespace {

const QString kGroup = QStringLiteral("必答题");

// The child: opens the bank, chooses the group and answers one line per
// command on its standard input (draw, undo, quit); every notice the
// contest gives is passed on as a line of its own.
int holdBank(const QString& path)
{
    QTextStream out(stdout);
    QuestionStore store;
    QString error;
    if (!store.open(path, bankPassword(), &error)) {
        out << "error\t" << error << Qt::endl;
        return 1;
    }
    ContestBank bank(store);
    Contest contest(bank);
    QObject::connect(&contest, &Contest::failed, [&out](const QString& text) { out << "notice\t" << text << Qt::endl; });
    contest.chooseGroup(kGroup);
    out << "ready" << Qt::endl;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line) && line != QStringLiteral("quit")) {
        if (line == QStringLiteral("draw")) {
            contest.pressDraw();
            contest.pressDraw();
            out << "drawn\t" << (contest.current() ? contest.current()->number : QString()) << Qt::endl;
        } else if (line == QStringLiteral("undo")) {
            out << "undo\t" << (contest.undoLastDraw() ? 1 : 0) << Qt::endl;
        }
    }
    store.close();
    return 0;
}

QString integrity(const QString& path)
{
    DatabaseConnection connection;
    QString error;
    if (!connection.open(path, bankPassword(), &error))
        return error;
    StatementHandle check = connection.prepare("PRAGMA integrity_check", &error);
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW)
        return error;
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
}

// The numbers of the questions marked drawn.
QStringList drawnNumbers(const QString& path)
{
    const QVariantList numbers = columnValues(path, QStringLiteral("题号"));
    const QVariantList marks = columnValues(path, QStringLiteral("是否抽过"));
    QStringList drawn;
    for (qsizetype i = 0; i < numbers.size() && i < marks.size(); ++i)
        if (marks[i].toInt() != 0)
            drawn << numbers[i].toString();
    return drawn;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QuestionValues> questions(const QString& prefix, int n)
{
    QList<QuestionValues> list;
    for (int i = 1; i <= n; ++i)
        list << question(prefix + QString::number(i), kGroup);
    return list;
}

} // namespace

class TestBankSwap : public QObject {
    Q_OBJECT
private slots:
    void replacedWhileRunning_data();
    void replacedWhileRunning();

private:
    // Sends command to the child and returns the value of its answer;
    // notices that come before it are kept in notices_.
    QString ask(QProcess& child, const QByteArray& command);
    QStringList notices_;
};

QString TestBankSwap::ask(QProcess& child, const QByteArray& command)
{
    if (!command.isEmpty())
        child.write(command + '\n');
    for (;;) {
        while (!child.canReadLine())
            if (!child.waitForReadyRead(20000))
                return QStringLiteral("<no answer>");
        const QString line = QString::fromUtf8(child.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("notice\t")))
            notices_ << line.mid(7);
        else
            return line.section(u'\t', 1);
    }
}

void TestBankSwap::replacedWhileRunning_data()
{
    QTest::addColumn<bool>("copyOver"); // cp: the same inode, new bytes; else mv: a new inode at the path
    QTest::addColumn<bool>("noticed");  // the program draws after the swap before it ends
    QTest::addColumn<bool>("killed");   // it ends by a kill instead of closing
    for (const bool copyOver : {true, false}) {
        const char* how = copyOver ? "cp" : "mv";
        QTest::addRow("%s, then closed", how) << copyOver << true << false;
        QTest::addRow("%s, then killed", how) << copyOver << true << true;
        // What the old bank's program leaves beside the new file must never be applied to it.
        QTest::addRow("%s, killed before it noticed", how) << copyOver << false << true;
    }
}

void TestBankSwap::replacedWhileRunning()
{
    QFETCH(bool, copyOver);
    QFETCH(bool, noticed);
    QFETCH(bool, killed);
    notices_.clear();
    QTemporaryDir dir;
    const QString bank = dir.filePath(QStringLiteral("data/数据库.db"));
    const QString other = dir.filePath(QStringLiteral("other/数据库.db"));
    const QString oldInode = dir.filePath(QStringLiteral("old.db"));
    QString error;
    QVERIFY2(createBank(bank, questions(QStringLiteral("甲"), 5), &error), qPrintable(error));
    QVERIFY2(createBank(other, questions(QStringLiteral("乙"), 4), &error), qPrintable(error));
    // Keeps the old file reachable after a move replaces its name.
    QCOMPARE(::link(QFile::encodeName(bank).constData(), QFile::encodeName(oldInode).constData()), 0);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("hold"), bank});
    QCOMPARE(ask(child, {}), QString());
    const auto stop = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    QVERIFY(ask(child, "draw").startsWith(u'甲'));
    QVERIFY(ask(child, "draw").startsWith(u'甲'));

    const QByteArray otherBytes = fileBytes(other);
    if (copyOver) {
        QFile target(bank);
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(target.write(otherBytes), otherBytes.size());
    } else {
        const QString incoming = dir.filePath(QStringLiteral("data/新题库.db"));
        QVERIFY(QFile::copy(other, incoming));
        QCOMPARE(::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(bank).constData()), 0);
    }

    QStringList drawnInNewBank;
    if (noticed) {
        const QString afterSwap = ask(child, "draw");
        QVERIFY2(afterSwap.startsWith(u'乙'), qPrintable(afterSwap));
        QCOMPARE(notices_.size(), 1);
        QVERIFY2(notices_[0].contains(QFileInfo(bank).absoluteFilePath()), qPrintable(notices_[0]));
        // The new bank's draw can be taken back; the old bank's cannot.
        QCOMPARE(ask(child, "undo"), QStringLiteral("1"));
        QCOMPARE(ask(child, "undo"), QStringLiteral("0"));
        drawnInNewBank << ask(child, "draw");
        QVERIFY2(drawnInNewBank[0].startsWith(u'乙'), qPrintable(drawnInNewBank[0]));
        QCOMPARE(notices_.size(), 1);
    }

    if (killed) {
        // SIGKILL on POSIX, TerminateProcess on Windows: no cleanup either way.
        child.kill();
    } else {
        child.write("quit\n");
    }
    QVERIFY(child.waitForFinished(20000));
    // Nothing of the old bank waits beside the new one to be applied to it.
    for (const char* log : {"-wal", "-journal"})
        QVERIFY2(!QFileInfo::exists(bank + QLatin1String(log)), log);

    QCOMPARE(integrity(bank), QStringLiteral("ok"));
    QCOMPARE(drawnNumbers(bank), drawnInNewBank);
    if (copyOver) {
        QCOMPARE(fileBytes(other), otherBytes);
    } else {
        // The old file kept its two draws and got nothing after it was replaced.
        QCOMPARE(integrity(oldInode), QStringLiteral("ok"));
        QCOMPARE(drawnNumbers(oldInode).size(), 2);
    }
    QCOMPARE(integrity(other), QStringLiteral("ok"));
}

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "hold") == 0) {
        QCoreApplication application(argc, argv);
        return holdBank(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication application(argc, argv);
    TestBankSwap test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bankswap.moc"
