// Keys a presenter presses while the program is still starting: they wait
// until the bank is open and are acted on then. They are pressed as the
// window system hands a keyboard's presses over, queued for the event loop,
// which is what the start holds back; a key sent straight to a widget would
// pass by it.
#include "gui/stage/MainWindow.h"
#include "tests/support/ProgramFixture.h"

#include <QtGui/qpa/qwindowsysteminterface.h>

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>

namespace {

// Presses keys on the first audience window that becomes active, as a
// keyboard would, and lets the bank's key be derived only after that.
class EarlyPresser : public QObject {
public:
    explicit EarlyPresser(QList<int> keys)
        : keys_(std::move(keys))
        , pressed_(go_.get_future())
    {
        qApp->installEventFilter(this);
    }
    ~EarlyPresser() override { qApp->removeEventFilter(this); }

    // On the key's thread: waits for the presses, a bounded time.
    void waitForPresses() { keyedAfterPresses_ = pressed_.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
    // The presses were queued while the bank's key was still waited for.
    bool pressedBeforeKeying() const { return keyedAfterPresses_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<MainWindow*>(watched);
        if (event->type() != QEvent::WindowActivate || !window || done_)
            return false;
        done_ = true;
        for (int key : std::as_const(keys_)) {
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window->windowHandle(), QEvent::KeyPress, key, Qt::NoModifier);
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window->windowHandle(), QEvent::KeyRelease, key, Qt::NoModifier);
        }
        go_.set_value();
        return false;
    }

private:
    QList<int> keys_;
    bool done_ = false;
    std::promise<void> go_;
    std::future<void> pressed_;
    std::atomic<bool> keyedAfterPresses_{false};
};

} // namespace

class TestStartInput : public QObject {
    Q_OBJECT
private slots:
    void drawPressedWhileKeyingIsDrawnOnceOpen_data();
    void drawPressedWhileKeyingIsDrawnOnceOpen();
};

void TestStartInput::drawPressedWhileKeyingIsDrawnOnceOpen_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("answerShown");
    // Two presses of PageDown: start rolling, then stop and draw.
    QTest::newRow("draw") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << false;
    // The answer's key counts only after the draw: the presses keep their order.
    QTest::newRow("draw, then the answer") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << true;
}

void TestStartInput::drawPressedWhileKeyingIsDrawnOnceOpen()
{
    // No group to choose: a draw with none chosen draws from these.
    TestBank bank(questionsIn({QString()}, 3));
    QFETCH(QList<int>, keys);
    QFETCH(bool, answerShown);
    EarlyPresser presser(keys);
    StartedProgram program(bank.dirs, [&presser] { presser.waitForPresses(); });
    QVERIFY(!program.exitStatus);
    QVERIFY(program.store.isOpen());
    QVERIFY2(presser.pressedBeforeKeying(), "the audience window never became active while the key was derived");
    // Acted on once the bank is open: one question drawn, nothing said to have failed.
    QTRY_VERIFY(program.contest.current().has_value());
    QCOMPARE(bank.drawn().count(QVariant(1)), 1);
    QTRY_COMPARE(program.contest.answerShown(), answerShown);
    QCOMPARE(program.notices.texts, QStringList());
    // The stage's line under the question, which a draw without its bank fills.
    auto* hint = program.window->findChild<QLabel*>(QStringLiteral("透明标签提示"));
    QVERIFY(hint);
    QVERIFY2(!hint->text().contains(QStringLiteral("题库没有打开")), qPrintable(hint->text()));
}

QTEST_MAIN(TestStartInput)
#include "tst_startinput.moc"
