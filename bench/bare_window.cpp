// The floor for the program's start-up: a bare Qt window of the audience
// window's size, with one label, that ends once it has painted and says when,
// as the program does under QUIZDRAW_QUIT_WHEN_SHOWN. The program's start-up
// and peak memory are measured against this one, side by side in one run.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

namespace {

class QuitOnFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued, so that the time is taken once the paint is done. A bare
        // window is ready for input as soon as it shows.
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    const qint64 now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count();
                    QTextStream(stdout) << "shown " << now << "\nready " << now << Qt::endl;
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setFixedSize(1024, 768);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("知识竞赛抽题"), &window), 0, Qt::AlignCenter);
    QuitOnFirstPaint quit;
    window.installEventFilter(&quit);
    window.show();
    return application.exec();
}
