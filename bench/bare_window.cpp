// The floor for the program's start-up: a bare Qt window of the audience
// window's size, with one label, that ends once it has painted, as the
// program does under QUIZDRAW_QUIT_WHEN_SHOWN. The program's start-up and peak
// memory are measured against this one, side by side in one run.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class QuitOnFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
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
