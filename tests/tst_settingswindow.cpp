// The settings window: its layout and focus, how it opens over the main
// window, and what saving, cancelling and resetting do to the files and the bank.
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "core/contest/Contest.h"
#include "core/files/Files.h"
#include "core/text/TextCodec.h"
#include "gui/common/Fonts.h"
#include "gui/common/Notices.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "gui/settings/SettingsWindow.h"
#include "gui/stage/MainWindow.h"
#include "gui/stage/PictureBox.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Records the folders the program asks the desktop to open instead of opening them.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the slot by the name given as text, so open must stay a slot of that
    // name taking a QUrl. The handler holds for the whole process and for file URLs, not just for
    // one window.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler points at this object, so it is taken back before the object goes. A test that
    // makes one as a local variable thereby leaves nothing behind for the next test.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Tests reach the window in three ways. LoneSettings is enough for layout; OpenSettings shows the
// window without a modal loop, so keys and focus can be tried step by step; WITH_SETTINGS_WINDOW
// opens it from the main window and runs the steps while it is modal. Outcomes are read from the
// files, the bank and the recorded notices, not from the window's inner state.
class TestSettingsWindow : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls initTestCase() once before the first test and cleanup() after each test
    // function, once per data row. Neither is a test of its own, though a failure in them counts.
    void initTestCase();
    void cleanup();

    void layout_data();
    void layout();
    void titleAndFixedSize();
    void labelTextLayout_data();
    void labelTextLayout();
    void boxesTextLayout();
    void sizeBoxesLieOverTheirLabels_data();
    void sizeBoxesLieOverTheirLabels();
    void onlyBoxesAndButtonsTakeFocus();
    void tabOrder();
    void enterInASizeBoxPressesNoButton();
    void enterInTheGroupListStartsANewLine();
    void enterOnAFocusedButtonPressesIt_data();
    void enterOnAFocusedButtonPressesIt();
    void dataFolderLineUnderEveryControl_data();
    void dataFolderLineUnderEveryControl();

    void opensModalCentredOverTheMainWindow();
    void groupListShownLineByLine_data();
    void groupListShownLineByLine();
    void sizeBoxesShowTheSettingsFile_data();
    void sizeBoxesShowTheSettingsFile();
    void everyOpeningStartsFromTheFiles();

    void saveWritesTheGroupList_data();
    void saveWritesTheGroupList();
    void saveWritesEverySizeUnchanged();
    void emptyGroupListRefusedEveryTime();
    void sizeOutOfRangeRefused_data();
    void sizeOutOfRangeRefused();
    void closingWithoutSavingWritesNothing_data();
    void closingWithoutSavingWritesNothing();
    void failedSaveKeepsTheWindowAndText_data();
    void failedSaveKeepsTheWindowAndText();

    void resetMarksEveryQuestionUndrawn();
    void resetOnAnEmptyBank();
    void resetAsksFirstAndIsRecorded();
    void resetWithoutABankSaysItFailed();
};

namespace {

const QString kGroupFile = QStringLiteral("data/组别列表.txt");
const QString kSettingsFile = QStringLiteral("data/字号大小.ini");

// Through the program's own encoder: Qt has no GB18030 converter on Windows.
QByteArray gb(const QString& text)
{
    return encodeText(text, TextEncoding::Gb18030);
}

// Searches the window and everything nested in it by object name. The result is null both when no
// such name exists and when the control is of another class than T, so FIND_CONTROL reports the
// wanted class together with the name.
template <typename T> T* findControl(QWidget& window, const QString& name)
{
    return window.findChild<T*>(name);
}

// Declares var in the scope of the caller, so it cannot be wrapped in do/while and must stand as a
// statement of its own, not after an if without braces. QVERIFY2 returns from the enclosing
// function when the control is missing, which restricts the macro to functions and lambdas
// returning void.
#define FIND_CONTROL(var, T, window, name)                                                                                       \
    T* var = findControl<T>(window, name);                                                                                       \
    QVERIFY2(var, qPrintable(QStringLiteral("no %1 named %2 in the settings window")                                             \
                                 .arg(QString::fromLatin1(T::staticMetaObject.className()), name)))

// A QString function cannot use QVERIFY, so a missing box gives a marker text instead. The
// comparison in the test then fails and shows which name was not found.
QString boxText(SettingsWindow& settings, const QString& name)
{
    if (auto* line = settings.findChild<QLineEdit*>(name))
        return line->text();
    if (auto* lines = settings.findChild<QPlainTextEdit*>(name))
        return lines->toPlainText();
    return QStringLiteral("<no box named %1>").arg(name);
}

// The counterpart of boxText(), for both kinds of box. qFail() records the failure but does not by
// itself leave the test, so the steps after a missing box still run.
void setBoxText(SettingsWindow& settings, const QString& name, const QString& text)
{
    if (auto* line = settings.findChild<QLineEdit*>(name))
        line->setText(text);
    else if (auto* lines = settings.findChild<QPlainTextEdit*>(name))
        lines->setPlainText(text);
    else
        QTest::qFail(qPrintable(QStringLiteral("no box named %1").arg(name)), __FILE__, __LINE__);
}

// Goes through a real mouse click instead of calling a slot, so the button's connection is tested
// too. Callers look at the window, the files and the notices in the very next line and rely on the
// work being done by then.
void clickButton(SettingsWindow& settings, const QString& name)
{
    if (auto* button = settings.findChild<QPushButton*>(name))
        QTest::mouseClick(button, Qt::LeftButton);
    else
        QTest::qFail(qPrintable(QStringLiteral("no button named %1").arg(name)), __FILE__, __LINE__);
}

// The seven size boxes and the keys they stand for.
const QList<std::pair<QString, QString>>& sizeBoxes()
{
    // This order, q, 2a, 1a, 1h, 1w, 2h, 2w, is neither the tab order nor the order of keys in
    // kSettings. Expected lists elsewhere follow it: kSettings reads as 24, 230, 130, 120, 110,
    // 220, 210. Reordering the entries means reordering those lists.
    static const QList<std::pair<QString, QString>> boxes = {
        {QStringLiteral("编辑框2"), QStringLiteral("q")},  {QStringLiteral("编辑框3"), QStringLiteral("2a")},
        {QStringLiteral("编辑框8"), QStringLiteral("1a")}, {QStringLiteral("编辑框4"), QStringLiteral("1h")},
        {QStringLiteral("编辑框5"), QStringLiteral("1w")}, {QStringLiteral("编辑框6"), QStringLiteral("2h")},
        {QStringLiteral("编辑框7"), QStringLiteral("2w")},
    };
    return boxes;
}

// A value per key that no other key has, so that a box bound to the wrong key shows.
const QByteArray kSettings = "[myset]\r\nq=24\r\n1w=110\r\n1h=120\r\n1a=130\r\n2w=210\r\n2h=220\r\n2a=230\r\n";

// Opens the settings window the way a double-click on the header does and
// runs whileOpen inside its modal loop; a window whileOpen leaves open is
// cancelled so that the test goes on. False, with *failure, when no settings
// window was modal.
bool withSettingsWindow(MainWindow& window, const std::function<void(SettingsWindow&)>& whileOpen, QString* failure)
{
    // Set by the timer's step and read by the wait below. The timer's lambda holds references to
    // these locals, and the wait gives it up to a second to run before they go out of scope.
    bool ran = false;
    // The timer has to be started before the double-click, because a modal window keeps its own
    // event loop running inside that call. The zero timeout fires in that loop, when the settings
    // window is already the active modal widget.
    QTimer::singleShot(0, &window, [&] {
        ran = true;
        // The cast gives null when no window is modal or when the modal one is of another class,
        // such as a message box. Both end as a failure text, not as a crash in whileOpen.
        auto* settings = qobject_cast<SettingsWindow*>(QApplication::activeModalWidget());
        if (!settings) {
            *failure = QStringLiteral("double-clicking 图片框1 opened no modal settings window");
            return;
        }
        whileOpen(*settings);
        // Without this the modal loop would go on waiting for a user. It also covers steps that
        // stopped early at a failed check. The window object must outlive its closing up to this
        // point, since tests read result() after pressing save as well.
        if (settings->isVisible())
            settings->reject();
    });
    if (!window.isVisible())
        window.show();
    // In the modal case this call comes back once the window has closed, with whileOpen already
    // run. The wait that follows then ends at once; it matters when the click returned without a
    // modal loop.
    QTest::mouseDClick(control<PictureBox>(window, "图片框1"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return ran; }, 1000))
        *failure = QStringLiteral("the settings window never got to run the test's steps");
    if (!failure->isEmpty())
        return false;
    // The settings window is a child of the main window, so one that was closed but not destroyed
    // would still be found here. Otherwise each opening would add another hidden window for as
    // long as the main window lives.
    if (!window.findChildren<SettingsWindow*>().isEmpty()) {
        *failure = QStringLiteral("the settings window outlived its closing");
        return false;
    }
    return true;
}

// Variadic because the steps are a lambda, whose commas the preprocessor would split.
#define WITH_SETTINGS_WINDOW(window, ...)                                                                                        \
    do {                                                                                                                         \
        QString failure_;                                                                                                        \
        const bool opened_ = withSettingsWindow(window, __VA_ARGS__, &failure_);                                                 \
        QVERIFY2(opened_, qPrintable(failure_));                                                                                 \
    } while (false)

#ifdef Q_OS_UNIX
// While it lives no file of this process may grow past limit bytes: a write
// beyond is refused, for root as well, so a save fails part way through
// writing a file, where a careless save would leave a part of it behind.
class FileSizeLimit {
public:
    // Lowers the limit for the whole process, so the object should live just around the save under
    // test. Callers must ask isActive() afterwards, since a failed system call leaves the limit as
    // it was without any other sign.
    explicit FileSizeLimit(rlim_t limit)
    {
        // By default the signal sent for a write past the limit ends the process. Ignored, it lets
        // the write return an error, which is the failure the save has to cope with.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            return;
        // Only the soft limit is lowered. The hard one stays as it was, so the destructor may
        // raise the soft limit again without special rights.
        rlimit lowered = previous_;
        lowered.rlim_cur = limit;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // When the constructor could not set the limit there is nothing valid to restore, so the
        // old value is put back only if active_ is true. The signal handler was replaced in either
        // case and goes back in both, after the limit.
        if (active_)
            setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler a second time, possibly while the other
    // object still needs them lowered.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isActive() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};
#else
// Windows has no limit on a file's size to lower.
class FileSizeLimit {
public:
    // Takes a plain int so that limit.emplace(sizeLimit) compiles here as well. The test skips
    // rows with a limit before it gets to use this class.
    explicit FileSizeLimit(int) {}
    bool isActive() const { return false; }
};
#endif

// The audience window over the test directories, with the contest it gives
// the settings window; the bank is opened only where a test needs it.
// Notices are recorded unless the test shows them as real boxes.
struct AudienceWindow {
    // Pass shown to have the notices go elsewhere, as the test with real message boxes does. The
    // notices member then records nothing from these windows. The object passed in must outlive
    // this struct, since the windows work with it by reference.
    explicit AudienceWindow(const TestDirectories& dirs, Notices* shown = nullptr)
        : paths(dirs.paths())
        , windows(bank, contest, paths, shown ? *shown : notices)
    {
        // As at start: the contest records into the program's record file.
        bank.setRecord(ContestRecord(paths.contestRecordFile()));
    }
    // The order of the members is their order of construction: the bank needs the store, the
    // contest needs the bank, and windows needs them all together with notices. Destruction runs
    // the other way, so the windows go before the things they refer to. Moving a member up or down
    // can leave a reference to something not yet built.
    ProgramPaths paths;
    // Starts closed. A test that draws or resets questions opens it on the bank file first;
    // resetWithoutABankSaysItFailed() relies on it staying closed.
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    RecordingNotices notices;
    ContestWindows windows;
    // Refers to the window owned by windows and is bound last, once windows exists. Tests hold it
    // by reference and must not delete it.
    MainWindow& window = windows.audience();
};

// A settings window over the audience window, filled from the files, shown
// without a modal loop so that a test can press its buttons one by one.
struct OpenSettings {
    // Uses audience.notices directly, so what this window says is recorded there. The object must
    // be declared after its AudienceWindow: it is then destroyed first and detaches from its
    // parent, whereas a parent going first would try to delete a child that is not on the heap.
    explicit OpenSettings(AudienceWindow& audience)
        : settings(audience.paths, audience.contest, audience.notices, &audience.window)
    {
        settings.show();
    }
    SettingsWindow settings;
};

// A settings window on its own, over empty program directories.
struct LoneSettings {
    // Declared first because settings takes its paths from it and the directories must outlast the
    // window. The settings window has no parent here, and the store is never opened, so this suits
    // tests of looks and focus and not of the bank.
    TestDirectories dirs;
    QuestionStore store;
    ContestBank bank{store};
    Contest contest{bank};
    RecordingNotices notices;
    SettingsWindow settings{dirs.paths(), contest, notices};
};

// Marks questions through a connection of its own, as another program would. If the reset under
// test still held a lock on the bank, the exec below would fail. The checks return from this
// helper alone, so the calling test runs on with the failure recorded.
void setDrawn(const QString& bankPath, const QList<int>& rowids)
{
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(bankPath, bankPassword(), &error), qPrintable(error));
    for (int rowid : rowids) {
        // Rows count from 1 in the order given to createBank(): marking rowid 2 turns up as the
        // second value of columnValues(). The table and column names are quoted as SQL identifiers
        // because they are not plain ASCII words.
        const QByteArray sql = "UPDATE \"题库\" SET \"是否抽过\" = 1 WHERE rowid = " + QByteArray::number(rowid);
        QVERIFY2(connection.exec(sql.constData(), &error), qPrintable(error));
    }
}

// flagOne fills a column the reset has no business with. Giving some questions a 1 there lets a
// test see whether an update touched more than the drawn mark.
QuestionValues question(const QString& group, int drawn, int flagOne = 0)
{
    return {{QStringLiteral("组别"), group}, {QStringLiteral("是否抽过"), drawn}, {QStringLiteral("是否作弊一"), flagOne}};
}

} // namespace

void TestSettingsWindow::initTestCase()
{
    // The program installs the face substitutions before it builds any window.
    installChineseFonts();
}

// Each test's own windows are gone by now, being local variables, so a window still visible was
// left behind. It is closed before the check fails, or the next test could find it as the active
// modal widget and blame the wrong code. Names and titles are gathered first so that one message
// lists them all.
void TestSettingsWindow::cleanup()
{
    QStringList open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            open << widget->objectName() + QLatin1Char('/') + widget->windowTitle();
            widget->close();
        }
    }
    QVERIFY2(open.isEmpty(), qPrintable(QStringLiteral("left open: ") + open.join(QStringLiteral(", "))));
}

// Each control is given twice, relative to its parent and relative to the window, so moving a
// group box shows up even if its contents stay put. 编辑框8 lies at 200,27 in 分组框1, which lies at
// 280,98, and thus at 480,125 in the window.
void TestSettingsWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QPoint>("inWindow");
    QTest::addColumn<QString>("caption");

    const QString window = QStringLiteral("设置窗口");
    // The control's name doubles as the row's tag, so a failing row says which control is off. The
    // kind is compared with the exact class name, so a subclass with its own meta object would not
    // match.
    auto row = [](const char16_t* name, const char* kind, const QString& parent, QRect geometry, QPoint inWindow,
                  const char16_t* caption) {
        QTest::newRow(QString::fromUtf16(name).toUtf8()) << QString::fromUtf16(name) << QString::fromLatin1(kind) << parent
                                                         << geometry << inWindow << QString::fromUtf16(caption);
    };
    const QString box1 = QStringLiteral("分组框1"), box2 = QStringLiteral("分组框2"), box3 = QStringLiteral("分组框3"),
                  box4 = QStringLiteral("分组框4");
    row(u"标签1", "QLabel", window, {16, 16, 240, 24}, {16, 16}, u"组别列表（每行一组，最后一行不要留空格）");
    row(u"分组框4", "QGroupBox", window, {16, 34, 240, 70}, {16, 34}, u"");
    // The text wraps inside a label 232 wide and 49 high. This is the one row where layout()
    // accepts a smaller font, and there it measures that the whole text still fits.
    row(u"标签7", "QLabel", box4, {5, 13, 232, 49}, {21, 47},
        u"可以设置为题型列表，如必答题、抢答题、风险题，也可设置为不同人员组别，如生产部、培训部、社保部。组别列表要与题库数据库保持一致。");
    row(u"编辑框1", "QPlainTextEdit", window, {16, 119, 240, 121}, {16, 119}, u"");
    row(u"分组框3", "QGroupBox", window, {280, 20, 256, 64}, {280, 20}, u"字号大小设置");
    row(u"标签2", "QLabel", box3, {14, 24, 72, 24}, {294, 44}, u"题干字号");
    row(u"编辑框2", "QLineEdit", box3, {77, 25, 40, 24}, {357, 45}, u"");
    row(u"分组框1", "QGroupBox", window, {280, 98, 256, 64}, {280, 98}, u"客观题型答案区域尺寸设置");
    row(u"标签5", "QLabel", box1, {14, 26, 18, 24}, {294, 124}, u"宽");
    row(u"编辑框5", "QLineEdit", box1, {36, 27, 40, 24}, {316, 125}, u"");
    row(u"标签6", "QLabel", box1, {87, 27, 27, 24}, {367, 125}, u"高");
    row(u"编辑框4", "QLineEdit", box1, {112, 27, 40, 24}, {392, 125}, u"");
    row(u"标签10", "QLabel", box1, {168, 27, 27, 24}, {448, 125}, u"字号");
    row(u"编辑框8", "QLineEdit", box1, {200, 27, 40, 24}, {480, 125}, u"");
    row(u"分组框2", "QGroupBox", window, {280, 174, 256, 64}, {280, 174}, u"主观题型答案区域尺寸设置");
    row(u"标签9", "QLabel", box2, {14, 26, 18, 24}, {294, 200}, u"宽");
    row(u"编辑框7", "QLineEdit", box2, {36, 27, 40, 24}, {316, 201}, u"");
    row(u"标签8", "QLabel", box2, {87, 27, 15, 24}, {367, 201}, u"高");
    row(u"编辑框6", "QLineEdit", box2, {112, 27, 40, 24}, {392, 201}, u"");
    row(u"标签4", "QLabel", box2, {168, 27, 27, 24}, {448, 201}, u"字号");
    row(u"编辑框3", "QLineEdit", box2, {200, 27, 40, 24}, {480, 201}, u"");
    row(u"标签3", "QLabel", window, {20, 254, 510, 24}, {20, 254},
        u"比赛标题保存后立即显示；答案区域下次抽题生效；组别列表和题干字号重启软件后生效");
    row(u"按钮3", "QPushButton", window, {24, 280, 224, 32}, {24, 280}, u"将所有题目重设为未抽状态");
    row(u"按钮1", "QPushButton", window, {289, 280, 80, 32}, {289, 280}, u"保存");
    row(u"按钮2", "QPushButton", window, {409, 280, 80, 32}, {409, 280}, u"取消");
    row(u"按钮题库", "QPushButton", window, {16, 356, 96, 26}, {16, 356}, u"题库…");
    row(u"按钮比赛设置", "QPushButton", window, {124, 356, 200, 26}, {124, 356}, u"比赛设置（队伍、计分、计时）…");
}

void TestSettingsWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QPoint, inWindow);
    QFETCH(QString, caption);

    // A fresh window per row, never shown. The positions must therefore be right as soon as the
    // window is built, without waiting for a first layout pass.
    LoneSettings lone;
    SettingsWindow& settings = lone.settings;
    FIND_CONTROL(control, QWidget, settings, name);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QVERIFY(control->parentWidget());
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->mapTo(&settings, QPoint(0, 0)), inWindow);
    // The rectangle combines the position in the window with the size from the parent's view, as
    // mapping between parent and window shifts a widget but does not scale it.
    QVERIFY2(settings.rect().contains(QRect(inWindow, geometry.size())),
             qPrintable(name + QStringLiteral(" reaches outside the client area")));
    // isVisible() would be false for each control, since the window itself is not shown.
    // isHidden() tells whether the control was hidden on its own account.
    QVERIFY2(!control->isHidden(), qPrintable(name + QStringLiteral(" is hidden")));

    QString shown;
    // One column holds the caption of five kinds of control, so the text is taken by class: a
    // label's text, a group box's title, a button's text, or the content of a box. A control of
    // another class would leave shown empty and could match an empty caption, but the kind was
    // compared first.
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        shown = box->title();
    else if (auto* button = qobject_cast<QPushButton*>(control))
        shown = button->text();
    else if (auto* line = qobject_cast<QLineEdit*>(control))
        shown = line->text();
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(control))
        shown = lines->toPlainText();
    QCOMPARE(shown, caption);
    // Every control keeps the dialog's own face; the hint, read whole, may be
    // a little smaller so that none of it is cut off.
    if (name == QStringLiteral("标签7")) {
        auto* hint = qobject_cast<QLabel*>(control);
        QCOMPARE(hint->font().family(), QApplication::font(control).family());
        // Lays the text out in the label's width with word wrap and gives the space it takes. If
        // the result is taller than the label's contents, the last line would be cut off and
        // contains() is false.
        const QRect needed = hint->fontMetrics().boundingRect(hint->contentsRect(), Qt::TextWordWrap, hint->text());
        QVERIFY2(hint->contentsRect().contains(needed), "the hint does not fit its label");
    } else {
        QCOMPARE(control->font(), QApplication::font(control));
    }
}

void TestSettingsWindow::titleAndFixedSize()
{
    TestDirectories dirs;
    AudienceWindow audience(dirs);
    SettingsWindow settings(audience.paths, audience.contest, audience.notices, &audience.window);
    QCOMPARE(settings.windowTitle(), QStringLiteral("设置窗口"));
    QVERIFY(settings.isWindow());
    QVERIFY(!settings.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The least size follows from the geometry rows: the group boxes on the right end at 280 + 256
    // = 536, and the row with 保存 ends at 280 + 32 = 312. The window may be larger, since more rows
    // lie below.
    QVERIFY2(settings.width() >= 536 && settings.height() >= 312,
             qPrintable(QStringLiteral("client area %1 × %2").arg(settings.width()).arg(settings.height())));
    // Fixed: the presenter cannot drag the frame to another size.
    QCOMPARE(settings.minimumSize(), settings.size());
    QCOMPARE(settings.maximumSize(), settings.size());
    QVERIFY(settings.isModal());
    QCOMPARE(settings.parentWidget(), static_cast<QWidget*>(&audience.window));
}

void TestSettingsWindow::labelTextLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QColor>("colour");
    const int line = Qt::AlignLeft | Qt::AlignVCenter;
    // These eight share one look and get a row each by name. The two labels that differ, the
    // wrapped hint and the red reminder, have their own rows below. Alignment travels as an int,
    // so labelTextLayout() converts the label's flags before comparing.
    for (const char16_t* name : {u"标签1", u"标签2", u"标签5", u"标签6", u"标签10", u"标签9", u"标签8", u"标签4"})
        QTest::newRow(QString::fromUtf16(name).toUtf8()) << QString::fromUtf16(name) << line << false << QColor(Qt::black);
    QTest::newRow("标签7 wraps") << QStringLiteral("标签7") << int(Qt::AlignLeft | Qt::AlignTop) << true << QColor(Qt::black);
    QTest::newRow("标签3 red and centred") << QStringLiteral("标签3") << int(Qt::AlignHCenter | Qt::AlignVCenter) << false
                                           << QColor(255, 0, 0);
}

void TestSettingsWindow::labelTextLayout()
{
    QFETCH(QString, name);
    QFETCH(int, alignment);
    QFETCH(bool, wordWrap);
    QFETCH(QColor, colour);
    LoneSettings lone;
    SettingsWindow& settings = lone.settings;
    FIND_CONTROL(label, QLabel, settings, name);
    QCOMPARE(int(label->alignment()), alignment);
    QCOMPARE(label->wordWrap(), wordWrap);
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
}

void TestSettingsWindow::boxesTextLayout()
{
    LoneSettings lone;
    SettingsWindow& settings = lone.settings;
    for (const auto& [name, key] : sizeBoxes()) {
        FIND_CONTROL(box, QLineEdit, settings, name);
        QVERIFY2(box->alignment() == Qt::AlignCenter, qPrintable(name + QStringLiteral(" is not centred")));
    }
    FIND_CONTROL(lines, QPlainTextEdit, settings, QStringLiteral("编辑框1"));
    QCOMPARE(lines->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(lines->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Without this a Tab in the group list would type a tab character and the focus would be stuck
    // in the box. tabOrder() checks the effect; this checks the setting itself.
    QVERIFY(lines->tabChangesFocus());

    // The reminder sits centred under the two columns, at x 275 of the window.
    FIND_CONTROL(reminder, QLabel, settings, QStringLiteral("标签3"));
    // The label starts at 20 and is 510 wide, so its middle is 20 + 255 = 275. The text is centred
    // inside the label, which puts the words at the same place.
    QCOMPARE(reminder->mapTo(&settings, QPoint(0, 0)).x() + reminder->width() / 2, 275);
}

// Two pairs in which the label's rectangle runs under the box. For 题干字号 the label covers x 14 to
// 85 and the box begins at 77, so nine columns are shared; for 高 it is the two columns 112 and
// 113.
void TestSettingsWindow::sizeBoxesLieOverTheirLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("box");
    QTest::newRow("题干字号") << QStringLiteral("标签2") << QStringLiteral("编辑框2");
    QTest::newRow("客观题 高") << QStringLiteral("标签6") << QStringLiteral("编辑框4");
}

void TestSettingsWindow::sizeBoxesLieOverTheirLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, box);
    LoneSettings lone;
    SettingsWindow& settings = lone.settings;
    settings.show();
    QVERIFY(QTest::qWaitForWindowExposed(&settings));
    FIND_CONTROL(labelWidget, QLabel, settings, label);
    FIND_CONTROL(boxWidget, QLineEdit, settings, box);
    // Label and box have the same parent, so their rectangles can be intersected as they are. An
    // empty result means the layout has changed and the stacking check below would test nothing,
    // hence the check right after it.
    const QRect overlap = labelWidget->geometry() & boxWidget->geometry();
    QVERIFY2(!overlap.isEmpty(), "the label no longer reaches under the box");
    // Asks which child is on top at the middle of the shared strip. If the label were stacked over
    // the box, clicks on that edge would miss the box and its frame would be painted over.
    QWidget* top = labelWidget->parentWidget()->childAt(overlap.center());
    QVERIFY(top);
    // childAt may find a part of the box, never the label.
    QVERIFY2(top == boxWidget || boxWidget->isAncestorOf(top),
             qPrintable(QStringLiteral("%1 lies on top of %2").arg(top->objectName(), box)));
}

void TestSettingsWindow::onlyBoxesAndButtonsTakeFocus()
{
    LoneSettings lone;
    SettingsWindow& settings = lone.settings;
    // The order here is for reading only, as both lists are sorted before the comparison.
    // tabOrder() checks the sequence with the same sixteen names, so a new control that takes
    // focus has to be added to both tests.
    const QStringList takers = {"编辑框1",      "编辑框2",        "编辑框5",        "编辑框4",     "编辑框8", "编辑框7",
                                "编辑框6",      "编辑框3",        "按钮3",          "按钮1",       "按钮2",   "按钮题库",
                                "按钮比赛设置", "编辑框比赛标题", "编辑框标题字号", "复选隐藏组别"};
    QStringList found;
    for (QWidget* w : settings.findChildren<QWidget*>()) {
        if (w->objectName().isEmpty())
            continue; // parts of a control, such as a box's viewport
        // Tests the Tab bit alone, so a control that takes the focus by mouse click but not by
        // keyboard is not counted.
        if (w->focusPolicy() & Qt::TabFocus)
            found << w->objectName();
    }
    found.sort();
    QStringList expected = takers;
    expected.sort();
    QCOMPARE(found, expected);
}

void TestSettingsWindow::dataFolderLineUnderEveryControl_data()
{
    QTest::addColumn<bool>("console");
    QTest::newRow("settings window") << false;
    QTest::newRow("console") << true;
}

void TestSettingsWindow::dataFolderLineUnderEveryControl()
{
    QFETCH(bool, console);
    TestDirectories dirs;
    AudienceWindow audience(dirs);
    // Built only in the settings window's case but needed until the end of the function, since
    // window points into it. It is declared after audience so that it is destroyed before its
    // parent window.
    std::optional<OpenSettings> settings;
    QWidget* window = nullptr;
    if (console) {
        audience.windows.openConsole();
        window = audience.windows.console();
    } else {
        settings.emplace(audience);
        window = &settings->settings;
    }
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    FIND_CONTROL(label, QLabel, (*window), QStringLiteral("标签数据文件夹"));
    FIND_CONTROL(button, QPushButton, (*window), QStringLiteral("按钮打开数据文件夹"));
    const QString folder = dirs.paths().dataFolder();
    QVERIFY2(label->text().contains(QDir::toNativeSeparators(folder)), qPrintable(label->text()));

    // Added under everything the window had, inside it; rows added later lie below it.
    // The console holds its controls on a page that scrolls.
    QWidget* holder = label->parentWidget();
    // Label and button are taken as one band across the holder. Their rectangles and those of the
    // siblings below are all relative to the same parent, so they compare without mapping.
    const QRect line = label->geometry().united(button->geometry());
    QVERIFY(holder->rect().contains(line));
    for (QWidget* control : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control == label || control == button || control->objectName().isEmpty() || control->isHidden())
            continue;
        // A control passes when it lies wholly above or wholly below the band. One standing beside
        // it at the same height fails too, even without touching the label or the button.
        QVERIFY2(control->geometry().bottom() < line.top() || control->geometry().top() > line.bottom(),
                 qPrintable(control->objectName() + QStringLiteral(" reaches into the data folder's line")));
    }

    // Has to exist before the click, or the desktop would open a real folder. It is unset again
    // when the function ends.
    OpenedUrls opened;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

void TestSettingsWindow::tabOrder()
{
    LoneSettings lone;
    SettingsWindow& settings = lone.settings;
    settings.show();
    QVERIFY(QTest::qWaitForWindowActive(&settings));
    FIND_CONTROL(lines, QPlainTextEdit, settings, QStringLiteral("编辑框1"));
    lines->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lines));

    QStringList visited{QApplication::focusWidget()->objectName()};
    // Sixteen controls take the focus, so sixteen steps from the first one lead back to it. The
    // list therefore holds seventeen names and ends with 编辑框1, which proves that the chain is
    // closed and has no extra stop.
    for (int i = 0; i < 16; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The focus widget can be null if Tab leads nowhere. The marker keeps the list at its
        // length and shows at which step the focus was lost.
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("<none>"));
    }
    const QStringList expected = {"编辑框1",      "编辑框2",        "编辑框5",        "编辑框4",      "编辑框8", "编辑框7",
                                  "编辑框6",      "编辑框3",        "按钮3",          "按钮1",        "按钮2",   "按钮题库",
                                  "按钮比赛设置", "编辑框比赛标题", "编辑框标题字号", "复选隐藏组别", "编辑框1"};
    QCOMPARE(visited, expected);
    // Tab in the group list moved on instead of typing a tab into it.
    QVERIFY(!lines->toPlainText().contains(QLatin1Char('\t')));
}

void TestSettingsWindow::enterInASizeBoxPressesNoButton()
{
    TestDirectories dirs;
    QString error;
    // Both questions start as drawn, so a reset set off by mistake would turn the column to 0 and
    // show in the last check.
    QVERIFY2(createBank(dirs.bankPath(), {question("必答题", 1), question("抢答题", 1)}, &error), qPrintable(error));
    dirs.writeProgramFile(kGroupFile, gb("必答题\r\n抢答题"));
    dirs.writeProgramFile(kSettingsFile, kSettings);
    AudienceWindow audience(dirs);
    RecordingNotices& notices = audience.notices;
    QVERIFY2(audience.store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    OpenSettings open(audience);
    QVERIFY(QTest::qWaitForWindowActive(&open.settings));

    // In a QDialog, Enter in a line edit presses the default button, and push buttons with
    // autoDefault can take that part on their own. Both flags must be off on each button,
    // including ones added later.
    for (QPushButton* button : open.settings.findChildren<QPushButton*>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
    for (const auto& [name, key] : sizeBoxes()) {
        FIND_CONTROL(box, QLineEdit, open.settings, name);
        box->setFocus();
        // 99 is a size the window accepts. If Enter did press 保存, the save would go through and
        // change the file, instead of being refused and looking like nothing happened.
        box->setText(QStringLiteral("99"));
        QTest::keyClick(box, Qt::Key_Return);
        // The keypad's Enter is a key code of its own, so handling Return alone would not cover
        // it.
        QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    }
    QCoreApplication::processEvents();
    // Neither saved, nor cancelled, nor reset.
    QVERIFY(open.settings.isVisible());
    QCOMPARE(notices.texts, QStringList());
    QCOMPARE(dirs.readProgramFile(kSettingsFile), kSettings);
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{1, 1}));
}

void TestSettingsWindow::enterInTheGroupListStartsANewLine()
{
    TestDirectories dirs;
    dirs.writeProgramFile(kGroupFile, gb("必答题"));
    AudienceWindow audience(dirs);
    OpenSettings open(audience);
    QVERIFY(QTest::qWaitForWindowActive(&open.settings));
    FIND_CONTROL(lines, QPlainTextEdit, open.settings, QStringLiteral("编辑框1"));
    lines->setFocus();
    // The cursor may stand at the start when the window opens, and the new line would then go in
    // front of the text.
    lines->moveCursor(QTextCursor::End);
    QTest::keyClick(lines, Qt::Key_Return);
    QTest::keyClicks(lines, QStringLiteral("abc"));
    QCOMPARE(lines->toPlainText(), QStringLiteral("必答题\nabc"));
    QVERIFY(open.settings.isVisible());
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb("必答题"));
    QCOMPARE(audience.notices.texts, QStringList());
}

void TestSettingsWindow::enterOnAFocusedButtonPressesIt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("saved");
    QTest::newRow("保存") << QStringLiteral("按钮1") << int(QDialog::Accepted) << true;
    QTest::newRow("取消") << QStringLiteral("按钮2") << int(QDialog::Rejected) << false;
}

void TestSettingsWindow::enterOnAFocusedButtonPressesIt()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(bool, saved);
    TestDirectories dirs;
    dirs.writeProgramFile(kGroupFile, gb("必答题"));
    AudienceWindow audience(dirs);
    OpenSettings open(audience);
    QVERIFY(QTest::qWaitForWindowActive(&open.settings));
    // Changed before the key is pressed, so that the two buttons leave different files: 抢答题 after
    // saving, the old 必答题 after cancelling.
    setBoxText(open.settings, QStringLiteral("编辑框1"), QStringLiteral("抢答题"));
    FIND_CONTROL(target, QPushButton, open.settings, button);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(target));
    // Together with enterInASizeBoxPressesNoButton() this fixes the rule: with no default button
    // set, Enter still presses the button that has the focus, and no other.
    QTest::keyClick(target, Qt::Key_Return);
    QTRY_VERIFY(!open.settings.isVisible());
    QCOMPARE(open.settings.result(), result);
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb(saved ? "抢答题" : "必答题"));
    QCOMPARE(audience.notices.texts, QStringList());
}

void TestSettingsWindow::opensModalCentredOverTheMainWindow()
{
    TestDirectories dirs;
    dirs.writeProgramFile(kGroupFile, gb("必答题\r\n抢答题"));
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window is destroyed when the macro is done, so what the checks need is copied out while
    // it is open. The starting values are the wrong answers, so steps that did not run cannot
    // pass.
    bool modal = false;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    QPoint centre, mainCentre = window.frameGeometry().center();
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        modal = settings.isModal();
        modality = settings.windowModality();
        parent = settings.parentWidget();
        centre = settings.frameGeometry().center();
        // Save something else: the main window must not pick it up until the next start.
        setBoxText(settings, QStringLiteral("编辑框1"), QStringLiteral("风险题"));
        clickButton(settings, QStringLiteral("按钮1"));
    });
    QVERIFY(modal);
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(parent, static_cast<QWidget*>(&window));
    // manhattanLength() adds the horizontal and the vertical distance. One pixel off each way
    // passes, which leaves room for rounding when an odd size is halved; two and one does not.
    QVERIFY2((centre - mainCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("settings centred at %1,%2, main window at %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(mainCentre.x())
                            .arg(mainCentre.y())));
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb("风险题"));
    // The list was read from two lines at start, and the saved file now has one. A combo box that
    // followed the file would have a single entry.
    QCOMPARE(control<QComboBox>(window, "组合框1")->count(), 2);
    QCOMPARE(control<QComboBox>(window, "组合框1")->itemText(1), QStringLiteral("抢答题"));
    QCOMPARE(notices.texts, QStringList());
}

void TestSettingsWindow::groupListShownLineByLine_data()
{
    QTest::addColumn<QByteArray>("file"); // a null array: no file
    QTest::addColumn<QString>("shown");
    QTest::newRow("GB18030 lines") << gb("必答题\r\n抢答题\r\n风险题") << QStringLiteral("必答题\n抢答题\n风险题");
    // The mark at the start of the file tells the encoding and must not turn up as an invisible
    // character in the first group's name.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF必答题\r\n生产部") << QStringLiteral("必答题\n生产部");
    // The first four bytes are one character in GB18030, which GBK cannot hold. A reader that knew
    // just the two-byte codes would split it in two wrong characters.
    QTest::newRow("character outside GBK") << QByteArray("\x95\x34\xB2\x35\xD7\xE9\r\nA") << QStringLiteral("𠮷组\nA");
    // The line break at the end shows as an empty last line. Three breaks give four lines in the
    // box, and the blanks around the first name stay.
    QTest::newRow("blanks and empty lines kept") << gb(" 必答题 \r\n\r\n抢答题\r\n") << QStringLiteral(" 必答题 \n\n抢答题\n");
    QTest::newRow("missing file") << QByteArray() << QString();
    QTest::newRow("empty file") << QByteArray("") << QString();
}

void TestSettingsWindow::groupListShownLineByLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    TestDirectories dirs;
    if (!file.isNull())
        dirs.writeProgramFile(kGroupFile, file);
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    QString text;
    int blocks = 0;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        text = boxText(settings, QStringLiteral("编辑框1"));
        // Counts the lines as the box sees them. It would differ from the count of line breaks if
        // a carriage return had slipped through as text or as a break of its own. An empty text
        // still makes one line, 0 + 1.
        blocks = control<QPlainTextEdit>(settings, "编辑框1")->document()->blockCount();
    });
    QCOMPARE(text, shown);
    // One line of the box per line of the file.
    QCOMPARE(blocks, int(shown.count(QLatin1Char('\n'))) + 1);
    QCOMPARE(notices.texts, QStringList());
}

void TestSettingsWindow::sizeBoxesShowTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("shown"); // in the order of sizeBoxes()
    QTest::newRow("a value per key") << kSettings << QStringList{"24", "230", "130", "120", "110", "220", "210"};
    // The box shows the raw text, even where the stage falls back to a shipped size, so the user
    // can see and mend what is wrong in the file. Keys that are absent give empty boxes, not the
    // shipped numbers.
    QTest::newRow("texts as they are") << QByteArray("[myset]\r\nq=abc\r\n2a=\r\n1a=12.5\r\n")
                                       << QStringList{"abc", "", "12.5", "", "", "", ""};
    QTest::newRow("no file") << QByteArray() << QStringList{"", "", "", "", "", "", ""};
}

void TestSettingsWindow::sizeBoxesShowTheSettingsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, shown);
    TestDirectories dirs;
    if (!file.isNull())
        dirs.writeProgramFile(kSettingsFile, file);
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    QStringList texts;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        for (const auto& [name, key] : sizeBoxes())
            texts << boxText(settings, name);
    });
    QCOMPARE(texts, shown);
    QCOMPARE(notices.texts, QStringList());
}

void TestSettingsWindow::everyOpeningStartsFromTheFiles()
{
    TestDirectories dirs;
    dirs.writeProgramFile(kGroupFile, gb("必答题\r\n抢答题"));
    dirs.writeProgramFile(kSettingsFile, kSettings);
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;

    // Gives eight texts, the group list first and then the sizes in the order of sizeBoxes().
    // fromFiles and the third expectation below are written in that order.
    auto shown = [](SettingsWindow& settings) {
        QStringList texts{boxText(settings, QStringLiteral("编辑框1"))};
        for (const auto& [name, key] : sizeBoxes())
            texts << boxText(settings, name);
        return texts;
    };
    const QStringList fromFiles = {"必答题\n抢答题", "24", "230", "130", "120", "110", "220", "210"};

    // Typed and cancelled: the next window starts from the files again.
    QStringList first, second, third;
    // Three openings of the same main window: the first types and cancels, the second saves, the
    // third only looks. The second shows that cancelled text is not kept, the third that saved
    // text is read again from the files.
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        first = shown(settings);
        setBoxText(settings, QStringLiteral("编辑框1"), QStringLiteral("打过的字"));
        setBoxText(settings, QStringLiteral("编辑框2"), QStringLiteral("77"));
        clickButton(settings, QStringLiteral("按钮2"));
    });
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        second = shown(settings);
        setBoxText(settings, QStringLiteral("编辑框1"), QStringLiteral("生产部\n培训部"));
        setBoxText(settings, QStringLiteral("编辑框7"), QStringLiteral("333"));
        clickButton(settings, QStringLiteral("按钮1"));
    });
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) { third = shown(settings); });

    QCOMPARE(first, fromFiles);
    QCOMPARE(second, fromFiles);
    // Only the group list and the last number differ: 编辑框7 stands for 2w, which is the last entry
    // of sizeBoxes(), so 333 takes the place of 210.
    QCOMPARE(third, (QStringList{"生产部\n培训部", "24", "230", "130", "120", "110", "220", "333"}));
    QCOMPARE(notices.texts, QStringList());
}

void TestSettingsWindow::saveWritesTheGroupList_data()
{
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    // A null text tells saveWritesTheGroupList() not to touch the box at all, which differs from
    // typing an empty text: an empty list is refused.
    QTest::addColumn<QString>("typed");     // a null text: the box as it was opened
    QTest::addColumn<QByteArray>("after");

    const QByteArray gbList = "\xB1\xD8\xB4\xF0\xCC\xE2\r\n\xC7\xC0\xB4\xF0\xCC\xE2"; // 必答题, 抢答题
    QTest::newRow("unchanged GB18030 list byte for byte") << gbList << QString() << gbList;
    QTest::newRow("GB18030 stays GB18030") << gbList << QStringLiteral("必答题\n风险题")
                                           << QByteArray("\xB1\xD8\xB4\xF0\xCC\xE2\r\n\xB7\xE7\xCF\xD5\xCC\xE2");
    QTest::newRow("character outside GBK kept")
        << gbList << QStringLiteral("𠮷组\nA") << QByteArray("\x95\x34\xB2\x35\xD7\xE9\r\nA");
    QTest::newRow("missing file written as GB18030")
        << QByteArray() << QStringLiteral("必答题") << QByteArray("\xB1\xD8\xB4\xF0\xCC\xE2");
    // Plain ASCII bytes are the same in both encodings and give no hint, so the choice falls on
    // GB18030, as for a missing file.
    QTest::newRow("ASCII file written as GB18030")
        << QByteArray("A\r\nB") << QStringLiteral("A\n必答题") << QByteArray("A\r\n\xB1\xD8\xB4\xF0\xCC\xE2");
    QTest::newRow("UTF-8 stays UTF-8") << QByteArray("必答题\r\n抢答题") << QStringLiteral("必答题\n社保部")
                                       << QByteArray("必答题\r\n社保部");
    QTest::newRow("UTF-8 keeps its BOM") << QByteArray("\xEF\xBB\xBF必答题") << QStringLiteral("必答题\n社保部")
                                         << QByteArray("\xEF\xBB\xBF必答题\r\n社保部");
    // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one, so a save built
    // on it alone would change the list. The row expects the character's own UTF-8 bytes, C2 A0,
    // in the file.
    QTest::newRow("no-break space kept") << QByteArray("必答题") << QStringLiteral("甲\u00A0乙") << QByteArray("甲\xC2\xA0乙");
    // Only a text without a single character counts as empty. This row and the next mark the
    // border with emptyGroupListRefusedEveryTime(), where the cleared box is turned down.
    QTest::newRow("a lone line break is a list") << gbList << QStringLiteral("\n") << QByteArray("\r\n");
    QTest::newRow("blanks only are a list") << gbList << QStringLiteral("  ") << QByteArray("  ");
    QTest::newRow("no trimming, no line dropped") << gbList << QStringLiteral(" A \n\nB\n") << QByteArray(" A \r\n\r\nB\r\n");
}

// No settings file is written beforehand, so the size boxes open empty, and the save is still
// expected to go through. That is not at odds with the "empty stem size" row of
// sizeOutOfRangeRefused(), where a box that held 24 has been cleared.
void TestSettingsWindow::saveWritesTheGroupList()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);
    TestDirectories dirs;
    if (!before.isNull())
        dirs.writeProgramFile(kGroupFile, before);
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        if (!typed.isNull())
            setBoxText(settings, QStringLiteral("编辑框1"), typed);
        clickButton(settings, QStringLiteral("按钮1"));
        // Inside the steps a failed check leaves only the lambda. The test function goes on after
        // the macro with the failure already recorded, so the later checks must not depend on
        // these steps having finished.
        QVERIFY2(!settings.isVisible(), "the window stayed open after saving");
        QCOMPARE(settings.result(), int(QDialog::Accepted));
    });
    QCOMPARE(notices.texts, QStringList());
    QCOMPARE(dirs.readProgramFile(kGroupFile), after);
    // No temporary file is left beside the list.
    QStringList files = QDir(dirs.programDir() + QStringLiteral("/data")).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    // The settings file is expected in each row although none wrote it before, because saving the
    // group list saves the sizes' file as well. Both lists are sorted the same way, since the
    // directory's own order may differ from that of QStringList.
    QStringList expectedFiles{QStringLiteral("字号大小.ini"), QStringLiteral("组别列表.txt")};
    expectedFiles.sort();
    QCOMPARE(files, expectedFiles);
}

void TestSettingsWindow::saveWritesEverySizeUnchanged()
{
    TestDirectories dirs;
    dirs.writeProgramFile(kGroupFile, gb("必答题"));
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    // Written into a new file, the keys appear in the order they are saved.
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        // 1 and 2000 are the two ends of the allowed range. The blanks in " 120" and "3 " and the
        // leading zero of 0125 are legal too, and must reach the file as typed, not as a number
        // written anew.
        setBoxText(settings, QStringLiteral("编辑框2"), QStringLiteral("28"));
        setBoxText(settings, QStringLiteral("编辑框8"), QStringLiteral("1"));
        setBoxText(settings, QStringLiteral("编辑框3"), QStringLiteral("2000"));
        setBoxText(settings, QStringLiteral("编辑框4"), QStringLiteral(" 120"));
        setBoxText(settings, QStringLiteral("编辑框5"), QStringLiteral("0125"));
        setBoxText(settings, QStringLiteral("编辑框6"), QStringLiteral("3 "));
        setBoxText(settings, QStringLiteral("编辑框7"), QStringLiteral("760"));
        clickButton(settings, QStringLiteral("按钮1"));
    });
    QCOMPARE(notices.texts, QStringList());
    // The new file's key order is q, 1a, 2a, 1h, 1w, 2h, 2w, while the boxes were filled in
    // another one. The order thus comes from the program and not from the order of typing.
    QCOMPARE(dirs.readProgramFile(kSettingsFile),
             QByteArray("[myset]\r\nq=28\r\n1a=1\r\n2a=2000\r\n1h= 120\r\n1w=0125\r\n2h=3 \r\n2w=760\r\n"));
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb("必答题"));

    // Over an existing file every key keeps its place and takes the box's text.
    dirs.writeProgramFile(kSettingsFile, kSettings);
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        setBoxText(settings, QStringLiteral("编辑框2"), QStringLiteral("36"));
        clickButton(settings, QStringLiteral("按钮1"));
    });
    // Starts from the bytes on disk and changes the one value, so the comparison also catches
    // moved keys or a lost line ending. The six untouched boxes write back what they were filled
    // with.
    QByteArray expected = kSettings;
    expected.replace("q=24", "q=36");
    QCOMPARE(dirs.readProgramFile(kSettingsFile), expected);
}

void TestSettingsWindow::sizeOutOfRangeRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");

    QTest::newRow("empty stem size") << "编辑框2"
                                     << ""
                                     << "“题干字号”";
    // Zero lies just below the range and 2001 in the next row just above it. The accepted ends, 1
    // and 2000, are covered by saveWritesEverySizeUnchanged().
    QTest::newRow("zero") << "编辑框8"
                          << "0"
                          << "“客观题型答案区域的字号”";
    QTest::newRow("past 2000") << "编辑框5"
                               << "2001"
                               << "“客观题型答案区域的宽”";
    QTest::newRow("negative") << "编辑框6"
                              << "-3"
                              << "“主观题型答案区域的高”";
    // A fraction like this may come from the file, where the box shows it as it is. Typed and
    // saved it is refused, so showing a text does not mean accepting it.
    QTest::newRow("a fraction") << "编辑框4"
                                << "12.5"
                                << "“客观题型答案区域的高”";
    QTest::newRow("a unit after it") << "编辑框7"
                                     << "760px"
                                     << "“主观题型答案区域的宽”";
    QTest::newRow("letters") << "编辑框3"
                             << "abc"
                             << "“主观题型答案区域的字号”";
    QTest::newRow("full-width digits") << "编辑框2"
                                       << "２４"
                                       << "“题干字号”";
    // Too large for a 32-bit int. A conversion that wrapped around or ignored its error flag could
    // end up with a number inside the range.
    QTest::newRow("huge") << "编辑框2"
                          << "99999999999"
                          << "“题干字号”";
}

void TestSettingsWindow::sizeOutOfRangeRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, named);

    TestDirectories dirs;
    const QByteArray groups = gb("必答题\r\n抢答题");
    dirs.writeProgramFile(kGroupFile, groups);
    dirs.writeProgramFile(kSettingsFile, kSettings);
    AudienceWindow audience(dirs);
    RecordingNotices& notices = audience.notices;
    // The flags carry the outcome out of the steps, each starting at the value that makes its
    // check fail or, for writtenBeforeFix, at one the steps overwrite. Checking after the macro
    // keeps the window from being left half way through the steps.
    bool openAfterSave = false;
    bool closedOnceFixed = false;
    bool writtenBeforeFix = false;
    WITH_SETTINGS_WINDOW(audience.window, [&](SettingsWindow& settings) {
        setBoxText(settings, QStringLiteral("编辑框1"), QStringLiteral("风险题"));
        setBoxText(settings, box, text);
        clickButton(settings, QStringLiteral("按钮1"));
        openAfterSave = settings.isVisible();
        // The group list was changed as well and would be valid on its own. If one bad size
        // stopped just the settings file, the new group list would already be on disk and show
        // here.
        writtenBeforeFix = dirs.readProgramFile(kGroupFile) != groups || dirs.readProgramFile(kSettingsFile) != kSettings;
        // Mended, the same window saves.
        setBoxText(settings, box, QStringLiteral("40"));
        clickButton(settings, QStringLiteral("按钮1"));
        closedOnceFixed = !settings.isVisible() && settings.result() == QDialog::Accepted;
    });
    QVERIFY2(openAfterSave, "the window closed over a size it cannot use");
    // Counted after both clicks, so it covers two things: the refusal spoke once, and the save
    // after mending the size added no notice.
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(named) && notices.texts[0].contains(QStringLiteral("1 到 2000")),
             qPrintable(notices.texts[0]));
    QVERIFY2(!writtenBeforeFix, "a refused save wrote a file");
    QVERIFY(closedOnceFixed);
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb("风险题"));
}

void TestSettingsWindow::emptyGroupListRefusedEveryTime()
{
    TestDirectories dirs;
    dirs.writeProgramFile(kGroupFile, gb("必答题"));
    dirs.writeProgramFile(kSettingsFile, kSettings);
    // Shown as the presenter sees them: real boxes, answered as they open.
    NoticeCatcher notices;
    // The real boxes are needed here to check their titles, which the test reads through
    // NoticeCatcher. The windows get these boxes instead of the audience's recorder, so
    // audience.notices is of no use in this test.
    MessageBoxNotices boxes;
    AudienceWindow audience(dirs, &boxes);
    MainWindow& window = audience.window;
    bool openAfterFirst = false, openAfterSecond = false;
    QStringList afterFirst;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        setBoxText(settings, QStringLiteral("编辑框1"), QString());
        // A valid new size beside the refused list. Had the sizes been saved on their own, q would
        // read 40 instead of 24 in the final comparison.
        setBoxText(settings, QStringLiteral("编辑框2"), QStringLiteral("40"));
        clickButton(settings, QStringLiteral("按钮1"));
        openAfterFirst = settings.isVisible();
        afterFirst = notices.texts;
        // The second click makes sure the check is not a one-time warning that lets the same empty
        // list through when the user insists.
        clickButton(settings, QStringLiteral("按钮1"));
        openAfterSecond = settings.isVisible();
    });
    QCOMPARE(afterFirst, QStringList{QStringLiteral("请设置组别！")});
    QCOMPARE(notices.texts, (QStringList{QStringLiteral("请设置组别！"), QStringLiteral("请设置组别！")}));
    QCOMPARE(notices.titles, (QStringList{QStringLiteral("提示"), QStringLiteral("提示")}));
    QVERIFY(openAfterFirst);
    QVERIFY(openAfterSecond);
    // Not even the sizes were written.
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb("必答题"));
    QCOMPARE(dirs.readProgramFile(kSettingsFile), kSettings);
}

void TestSettingsWindow::closingWithoutSavingWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消 button") << "cancel";
    QTest::newRow("title bar close") << "close";
    QTest::newRow("Escape") << "escape";
}

void TestSettingsWindow::closingWithoutSavingWritesNothing()
{
    QFETCH(QString, how);
    TestDirectories dirs;
    const QByteArray groups = gb("必答题\r\n抢答题");
    dirs.writeProgramFile(kGroupFile, groups);
    dirs.writeProgramFile(kSettingsFile, kSettings);
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    bool closed = false;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        // Everything typed is valid, the group list as well as 1 in each size box. A save set off
        // by closing would therefore succeed and change both files, where bad values might hide it
        // behind a refusal.
        setBoxText(settings, QStringLiteral("编辑框1"), QStringLiteral("风险题"));
        for (const auto& [name, key] : sizeBoxes())
            setBoxText(settings, name, QStringLiteral("1"));
        if (how == "cancel")
            clickButton(settings, QStringLiteral("按钮2"));
        else if (how == "close")
            settings.close();
        else
            QTest::keyClick(control<QLineEdit>(settings, "编辑框2"), Qt::Key_Escape);
        // Rejected is also the value a dialog starts with, so result() alone would prove little.
        // Together with the window being gone it says that the window closed, and not by way of a
        // save.
        closed = !settings.isVisible() && settings.result() == QDialog::Rejected;
    });
    QVERIFY2(closed, "the window did not close as cancelled");
    QCOMPARE(notices.texts, QStringList());
    QCOMPARE(dirs.readProgramFile(kGroupFile), groups);
    QCOMPARE(dirs.readProgramFile(kSettingsFile), kSettings);
}

void TestSettingsWindow::failedSaveKeepsTheWindowAndText_data()
{
    // Read-only permissions do not stop root, who runs the tests in CI: each
    // case makes the write impossible for anyone.
    QTest::addColumn<QString>("breakage");
    // The file whose full path the message must contain. In the rows without a usable data folder
    // it is the group list, which is the first of the two to be written.
    QTest::addColumn<QString>("failedFile");
    QTest::addColumn<int>("sizeLimit"); // bytes a file may grow to during the save; -1: no limit
    QTest::newRow("data is a file") << "data file" << kGroupFile << -1;
    QTest::newRow("no data directory") << "no data" << kGroupFile << -1;
    QTest::newRow("settings file is a directory") << "settings dir" << kSettingsFile << -1;
    // Both files exist. The limit lets the new group list (14 bytes) through
    // and stops the new settings (76 bytes) half way.
    QTest::newRow("settings file cannot be written whole") << "files" << kSettingsFile << 40;
    QTest::newRow("no file can be written") << "files" << kGroupFile << 0;
    // The group list is renamed into place, the settings file's rename fails:
    // the group list goes back to what it was.
    QTest::newRow("the second rename fails") << "second rename" << kSettingsFile << -1;
}

void TestSettingsWindow::failedSaveKeepsTheWindowAndText()
{
    QFETCH(QString, breakage);
    QFETCH(QString, failedFile);
    QFETCH(int, sizeLimit);
#ifndef Q_OS_UNIX
    if (sizeLimit >= 0)
        QSKIP("这里没有文件大小上限，无法让写入中途失败");
#endif
    TestDirectories dirs;
    const QString data = dirs.programDir() + QStringLiteral("/data");
    const QByteArray groupsBefore = gb("必答题");
    // Each branch sets up one obstacle before the window opens: a folder standing where the
    // settings file belongs, two ordinary files for the rows that fail later, or no data folder,
    // with a plain file of that name put in its place in one case.
    if (breakage == "settings dir") {
        QVERIFY(QDir().mkpath(data + QStringLiteral("/字号大小.ini")));
    } else if (breakage == "files" || breakage == "second rename") {
        dirs.writeProgramFile(kGroupFile, groupsBefore);
        dirs.writeProgramFile(kSettingsFile, kSettings);
    } else {
        QVERIFY(QDir(data).removeRecursively());
        if (breakage == "data file")
            dirs.writeProgramFile(QStringLiteral("data"), "not a directory");
    }
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    // A settings file that is a folder is also named once at start.
    const qsizetype atStart = notices.texts.size();
    // Notices from the start are counted apart and subtracted later, so that the check on the save
    // still means one message for one failed save.
    QCOMPARE(atStart, breakage == "settings dir" ? 1 : 0);
    bool open = false;
    QString textAfter, sizeAfter;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        setBoxText(settings, QStringLiteral("编辑框1"), QStringLiteral("生产部\n培训部"));
        setBoxText(settings, QStringLiteral("编辑框2"), QStringLiteral("30"));
        {
            // Held in an inner block so that the limit covers the click and little else. It would
            // hit any other file the process writes, the test's own output among them, so it ends
            // before the remaining checks.
            std::optional<FileSizeLimit> limit;
            if (sizeLimit >= 0) {
                limit.emplace(sizeLimit);
                QVERIFY2(limit->isActive(), "the file size limit could not be set");
            }
            // Counts only renames: the && looks at the step first and leaves the count alone for
            // the others. The group list's rename is number 1 and passes, the settings file's is
            // number 2 and fails.
            int renames = 0;
            if (breakage == "second rename")
                saveStepFails = [&renames](SaveStep step) { return step == SaveStep::Rename && ++renames == 2; };
            clickButton(settings, QStringLiteral("按钮1"));
            // The hook is a global that holds a reference to renames, which ends with this block.
            // Leaving it set would let a later save use a dead variable and fail in tests that
            // expect success.
            saveStepFails = nullptr;
        }
        open = settings.isVisible();
        textAfter = boxText(settings, QStringLiteral("编辑框1"));
        sizeAfter = boxText(settings, QStringLiteral("编辑框2"));
    });
    QVERIFY2(open, "the window closed although nothing could be saved");
    QCOMPARE(textAfter, QStringLiteral("生产部\n培训部"));
    QCOMPARE(sizeAfter, QStringLiteral("30"));
    // One message, although a save deals with two files. A second one would mean that the failure
    // was reported per file or per step.
    QCOMPARE(notices.texts.size() - atStart, 1);
    const QString message = notices.texts.last();
    const QString path = QFileInfo(dirs.programDir() + QLatin1Char('/') + failedFile).absoluteFilePath();
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("请检查")), qPrintable(message));
    // The obstacle itself must survive: a save that removed the plain file to make room for a
    // folder would destroy something it did not create.
    if (breakage == "data file")
        QCOMPARE(dirs.readProgramFile(QStringLiteral("data")), QByteArray("not a directory"));
    if (breakage == "second rename") {
        // Neither file changed, and the message says so of both.
        QCOMPARE(dirs.readProgramFile(kGroupFile), groupsBefore);
        QCOMPARE(dirs.readProgramFile(kSettingsFile), kSettings);
        const QString groupPath = QFileInfo(dirs.programDir() + QLatin1Char('/') + kGroupFile).absoluteFilePath();
        // The hook fails one step after the group list was already replaced, so unchanged files
        // mean that it was put back. The message has to name this file too, though its own rename
        // had succeeded.
        QVERIFY2(message.contains(groupPath) && message.contains(QStringLiteral("都还是原来的内容")), qPrintable(message));
    }
    if (breakage == "files") {
        // Each file is whole, old or new, never a part; the one that failed is the old one.
        QCOMPARE(dirs.readProgramFile(kSettingsFile), kSettings);
        const QByteArray groupsAfter = dirs.readProgramFile(kGroupFile);
        // With a limit of 0 the group list is the file that fails, so it must be the old one. With
        // 40 the failure comes at the settings file, and the list may be old or new as long as it
        // is whole.
        if (failedFile == kGroupFile)
            QCOMPARE(groupsAfter, groupsBefore);
        else
            QVERIFY2(groupsAfter == groupsBefore || groupsAfter == gb("生产部\r\n培训部"), groupsAfter.toHex().constData());
        // No half-written file is left beside them.
        QStringList files = QDir(data).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        QStringList expectedFiles{QStringLiteral("字号大小.ini"), QStringLiteral("组别列表.txt")};
        expectedFiles.sort();
        QCOMPARE(files, expectedFiles);
    }
}

void TestSettingsWindow::resetMarksEveryQuestionUndrawn()
{
    TestDirectories dirs;
    QString error;
    // The mix matters: drawn and undrawn questions, groups that are not in the group list, and one
    // without a group. The reset has to reach them all, not just the groups the program shows.
    QVERIFY2(createBank(dirs.bankPath(),
                        {question("必答题", 1, 1), question("必答题", 0), question("抢答题", 1), question("风险题", 1, 1),
                         question("风险题", 0), question("", 1)},
                        &error),
             qPrintable(error));
    dirs.writeProgramFile(kGroupFile, gb("必答题"));
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    QVERIFY2(audience.store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));

    QVariantList afterFirst, afterSecond;
    QStringList noticesAfterFirst;
    bool open = false;
    QString typedAfter;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        // Not a usable size, so a reset that went through the save's checks would be refused.
        // Finding the text in the box afterwards also shows that the window was not filled again.
        setBoxText(settings, QStringLiteral("编辑框2"), QStringLiteral("typed"));
        clickButton(settings, QStringLiteral("按钮3"));
        afterFirst = columnValues(dirs.bankPath(), QStringLiteral("是否抽过"));
        noticesAfterFirst = notices.texts;
        // Drawn again between the two resets, through another connection.
        setDrawn(dirs.bankPath(), {1, 3, 6});
        clickButton(settings, QStringLiteral("按钮3"));
        afterSecond = columnValues(dirs.bankPath(), QStringLiteral("是否抽过"));
        open = settings.isVisible();
        typedAfter = boxText(settings, QStringLiteral("编辑框2"));
        // The reset holds no lock: another program can mark a question at once.
        setDrawn(dirs.bankPath(), {2});
    });
    const QString done = QStringLiteral("所有题目已被设为未抽过，现在就可以重新抽题，不用重启软件。");
    QCOMPARE(afterFirst, (QVariantList{0, 0, 0, 0, 0, 0}));
    QCOMPARE(noticesAfterFirst, QStringList{done});
    QCOMPARE(afterSecond, (QVariantList{0, 0, 0, 0, 0, 0}));
    QCOMPARE(notices.texts, (QStringList{done, done}));
    QVERIFY(open);
    QCOMPARE(typedAfter, QStringLiteral("typed"));
    // The 1 in second place is the mark set through the other connection after the last reset. It
    // shows that the write went through and that closing the window did not reset again.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 1, 0, 0, 0, 0}));
    // Only the drawn mark changes.
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否作弊一")), (QVariantList{1, 0, 0, 1, 0, 0}));
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("组别")),
             (QVariantList{"必答题", "必答题", "抢答题", "风险题", "风险题", ""}));
    // The reset writes neither file.
    QCOMPARE(dirs.readProgramFile(kGroupFile), gb("必答题"));
    QVERIFY(!QFile::exists(dirs.programDir() + QLatin1Char('/') + kSettingsFile));
}

void TestSettingsWindow::resetAsksFirstAndIsRecorded()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {question("必答题", 1), question("抢答题", 1)}, &error), qPrintable(error));
    AudienceWindow audience(dirs);
    RecordingNotices& notices = audience.notices;
    QVERIFY2(audience.store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    const QString record = dirs.paths().contestRecordFile();

    QVariantList afterNo;
    // Starts as true, the failing value, so the check below cannot pass unless the steps really
    // looked for the file.
    bool recordAfterNo = true;
    // The recorder answers the question with this value. The test clicks once with no and once
    // with yes in the same window, so a refusal must not keep the button from working again.
    notices.answer = false;
    WITH_SETTINGS_WINDOW(audience.window, [&](SettingsWindow& settings) {
        clickButton(settings, QStringLiteral("按钮3"));
        afterNo = columnValues(dirs.bankPath(), QStringLiteral("是否抽过"));
        recordAfterNo = QFile::exists(record);
        notices.answer = true;
        clickButton(settings, QStringLiteral("按钮3"));
    });
    const QString asked = QStringLiteral("确定把所有题目重设为未抽状态吗？");
    // The same question twice: saying no once does not switch it off, and neither does it count as
    // an answer for the next click.
    QCOMPARE(notices.questions, (QStringList{asked, asked}));
    // 取消 is the default both times: Enter never wipes a contest.
    QCOMPARE(notices.defaults, (QList<bool>{false, false}));
    QCOMPARE(afterNo, (QVariantList{1, 1}));
    // The bank and the record must agree: where nothing was reset, nothing is recorded. The file
    // does not even exist yet, as it is written when there is something to record.
    QVERIFY(!recordAfterNo);
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), (QVariantList{0, 0}));
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Two line ends mean the header and one record, so the refused click left no line. The line is
    // compared from its second field on, as what stands before it is not fixed by this test; the
    // two empty fields belong to the record's layout.
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF" + contestRecordHeader()) && bytes.endsWith(",重设,全部组别,,,所有题目重设为未抽\r\n")
                 && bytes.count("\r\n") == 2,
             bytes.constData());
}

// An update that changes no row is still a success here. Code that took zero changed rows for a
// failure would show an error instead of the usual message.
void TestSettingsWindow::resetOnAnEmptyBank()
{
    TestDirectories dirs;
    QString error;
    QVERIFY2(createBank(dirs.bankPath(), {}, &error), qPrintable(error));
    AudienceWindow audience(dirs);
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    QVERIFY2(audience.store.open(dirs.bankPath(), bankPassword(), &error), qPrintable(error));
    bool open = false;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        clickButton(settings, QStringLiteral("按钮3"));
        open = settings.isVisible();
    });
    QCOMPARE(notices.texts, QStringList{QStringLiteral("所有题目已被设为未抽过，现在就可以重新抽题，不用重启软件。")});
    QVERIFY(open);
    QCOMPARE(columnValues(dirs.bankPath(), QStringLiteral("是否抽过")), QVariantList());
}

void TestSettingsWindow::resetWithoutABankSaysItFailed()
{
    TestDirectories dirs;
    AudienceWindow audience(dirs); // the bank file is missing, so the store stays closed
    MainWindow& window = audience.window;
    RecordingNotices& notices = audience.notices;
    QString error;
    // The open has to fail and must not create a bank on the way, or the reset below would find
    // one to work on.
    QVERIFY(!audience.store.open(dirs.bankPath(), bankPassword(), &error));
    bool open = false;
    WITH_SETTINGS_WINDOW(window, [&](SettingsWindow& settings) {
        clickButton(settings, QStringLiteral("按钮3"));
        open = settings.isVisible();
    });
    QVERIFY(open);
    QCOMPARE(notices.texts.size(), 1);
    const QString message = notices.texts.first();
    QVERIFY2(message.startsWith(QStringLiteral("重设失败")), qPrintable(message));
    // The message names the bank by its full path even though the store never got it open, so the
    // user can tell which file is missing.
    QVERIFY2(message.contains(QFileInfo(dirs.bankPath()).absoluteFilePath()), qPrintable(message));
    // Guards against showing the success text as well: one notice that holds both wordings would
    // pass the checks above.
    QVERIFY2(!message.contains(QStringLiteral("已被设为未抽过")), qPrintable(message));
}

QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
