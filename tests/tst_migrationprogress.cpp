// The window over moving an old Access bank at start: it can be cancelled
// while the reading hangs, a failed move leaves no bank file behind, and a
// key pressed on the stage meanwhile waits for the move to end.
#include "gui/bank/MigrationProgress.h"
#include "tests/tool/ToolTestSupport.h"

#include <QtGui/qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestMigrationProgress : public QObject {
    Q_OBJECT
private slots:
    void cancelWhileReadingHangs();
    void failureLeavesNoBank_data();
    void failureLeavesNoBank();
    void keyWaitsForTheMove();
    void cleanup();
};

void TestMigrationProgress::cleanup()
{
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMigrationProgress::cancelWhileReadingHangs()
{
    QTemporaryDir dir;
    const QString access = dir.filePath("数据库.mdb");
    // This damage sends the Access reader into an endless read.
    const QByteArray damaged = damagedCopy(fileBytes(fixturePath("access/V1997_no-password.mdb")), 54);
    writeFile(access, damaged);
    const QString bank = dir.filePath("data/数据库.db");

    // Cancels as a presenter would, once the window is up.
    bool seen = false;
    QTimer presenter;
    presenter.setInterval(20);
    connect(&presenter, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != u"migrationProgress" || !dialog->isVisible())
            return;
        seen = true;
        presenter.stop();
        auto* cancel = dialog->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        cancel->click();
    });
    presenter.start();

    QWidget window;
    QString error;
    bool cancelled = false;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!migrateWithProgress(&window, access, bank, &error, &cancelled));
    QVERIFY(seen);
    QVERIFY(cancelled);
    // Ended by the cancel, not by the reader's own deadline of ten seconds.
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(error.contains(QStringLiteral("取消")) && error.contains(QStringLiteral("数据库.mdb")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(bank));
    QCOMPARE(fileBytes(access), damaged);
}

void TestMigrationProgress::failureLeavesNoBank_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mention");
    QTest::newRow("no question table") << fileBytes(fixturePath("access/V1997_no-password.mdb"))
                                       << QStringLiteral("没有名为“题库”的表");
    QTest::newRow("not an Access file") << QByteArray("组别,题干,答案\n甲,问,A\n") << QStringLiteral("不是 Access 数据库");
}

void TestMigrationProgress::failureLeavesNoBank()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mention);
    QTemporaryDir dir;
    const QString access = dir.filePath("数据库.mdb");
    writeFile(access, bytes);
    const QString bank = dir.filePath("data/数据库.db");
    QWidget window;
    QString error;
    bool cancelled = true;
    QVERIFY(!migrateWithProgress(&window, access, bank, &error, &cancelled));
    QVERIFY(!cancelled);
    QVERIFY2(error.contains(mention), qPrintable(error));
    QVERIFY(!QFileInfo::exists(bank));
    QCOMPARE(fileBytes(access), bytes);
}

namespace {

// The stage, as far as keys go: it counts the presses it is handed.
class CountingWindow : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

} // namespace

void TestMigrationProgress::keyWaitsForTheMove()
{
    QTemporaryDir dir;
    const QString access = dir.filePath("数据库.mdb");
    // Ends at once, long before the window would show.
    writeFile(access, fileBytes(fixturePath("access/V1997_no-password.mdb")));
    CountingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Pressed as a keyboard's press arrives, queued for the event loop; the
    // move's loop is the first to run after it.
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window.windowHandle(), QEvent::KeyPress,
                                                                                         Qt::Key_PageDown, Qt::NoModifier);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window.windowHandle(), QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier);
    QString error;
    QVERIFY(!migrateWithProgress(&window, access, dir.filePath("data/数据库.db"), &error));
    // Not handed over while no bank was open, and not lost either.
    QCOMPARE(window.presses, 0);
    QTRY_COMPARE(window.presses, 1);
}

QTEST_MAIN(TestMigrationProgress)
#include "tst_migrationprogress.moc"
