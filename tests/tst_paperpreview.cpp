// A question paper chosen in the 题库 window's import: the preview of what
// was understood, the choices it offers, and what 导入 and 取消 do to the bank
// of the program as main builds it.
#include "core/bank/Database.h"
#include "core/contest/Contest.h"
#include "core/media/MediaStore.h"
#include "gui/bank/BankWindow.h"
#include "gui/bank/PaperPreviewDialog.h"
#include "gui/console/ConsoleWindow.h"
#include "gui/console/ContestWindows.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Answers the window's open dialog with the path the test gave.
class OneFileDialog : public FileDialogs {
public:
    // Hands the path out once and leaves next empty, so a second dialog in the same test gets no
    // file unless the test sets one again.
    QString openFile(QWidget*, const QString&, const QString&) override { return std::exchange(next, QString()); }
    // Nothing here saves a file, so this answers as if the dialog had been cancelled.
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString next;
};

// QUIZDRAW_FIXTURES has to be a string literal defined by the build, since it is joined to the
// folder name at compile time.
QString paper(const QString& name)
{
    return QStringLiteral(QUIZDRAW_FIXTURES "/papers/") + name;
}

// A bank of one question in 甲组, the program started with the console open
// and the 题库 window over it.
struct PaperFixture {
    // The group list and the bank are written before the program starts on them. A bank that could
    // not be made is only noted in ok, so each test must check f.ok first.
    PaperFixture()
    {
        dirs.writeProgramFile(QStringLiteral("data/组别列表.txt"), QByteArray("甲组"));
        QString error;
        ok = createBank(dirs.bankPath(), QList<QuestionValues>{question(QStringLiteral("1"), QStringLiteral("甲组"))}, &error);
        program = std::make_unique<StartedProgram>(dirs);
        program->windows->openConsole();
        window = std::make_unique<BankWindow>(dirs.paths(), program->contest, program->notices, dialogs,
                                              program->windows->console());
    }

    // Chooses path in the import and waits for its first reading; null when
    // no preview opened or it was not read in time.
    PaperPreviewDialog* open(const QString& path)
    {
        // Must be set before the click, because the click asks the dialog for its path straight
        // away.
        dialogs.next = path;
        control<QPushButton>(*window, "按钮导入")->click();
        PaperPreviewDialog* preview = window->paperPreview();
        if (!preview)
            return nullptr;
        // The spy is attached after the click, which works only because the reading reports
        // through the event loop: previewShown cannot arrive before wait() lets it run.
        QSignalSpy shown(preview, &PaperPreviewDialog::previewShown);
        return shown.wait(20000) ? preview : nullptr;
    }
    // Changes a choice and waits for the reading it starts.
    static bool rereads(PaperPreviewDialog* preview, const std::function<void()>& change)
    {
        // Here the spy comes before the change, so even a signal sent during the change itself is
        // recorded. The result is true only if the last signal also carries true as its first
        // argument.
        QSignalSpy shown(preview, &PaperPreviewDialog::previewShown);
        change();
        return shown.wait(20000) && shown.last().first().toBool();
    }
    bool importPreview()
    {
        // Needs an open preview, whose button it presses. True when the import ends within 20
        // seconds and its signal reports success.
        QSignalSpy finished(window.get(), &BankWindow::importFinished);
        control<QPushButton>(*window->paperPreview(), "按钮导入试卷")->click();
        return finished.wait(20000) && finished.first().first().toBool();
    }
    // Reads the bank file rather than the window, so it shows what was really stored. The
    // fixture's own question is among the values, which is why the tests count from 1.
    QStringList bankColumn(const QString& column) const
    {
        QStringList values;
        for (const QVariant& v : columnValues(dirs.bankPath(), column))
            values << v.toString();
        return values;
    }

    // The order of the members matters for the end of a test: the window is destroyed first, while
    // the dialogs, the program and the console it was built with still exist, and the directories
    // go last.
    TestDirectories dirs;
    bool ok = false;
    OneFileDialog dialogs;
    std::unique_ptr<StartedProgram> program;
    std::unique_ptr<BankWindow> window;
};

QStringList tableRow(const QTableWidget& table, int row)
{
    QStringList cells;
    // Every cell must have an item, an empty one too; the expected rows use "" for a cell without
    // text.
    for (int column = 0; column < table.columnCount(); ++column)
        cells << table.item(row, column)->text();
    return cells;
}

QStringList listed(const QListWidget& list)
{
    QStringList lines;
    for (int row = 0; row < list.count(); ++row)
        lines << list.item(row)->text();
    return lines;
}

} // namespace

// Every test makes its own PaperFixture, so no import can reach the bank of another test. Readings
// and imports finish through signals, and the tests therefore go through open(), rereads() and
// importPreview() instead of looking right after a click.
class TestPaperPreview : public QObject {
    Q_OBJECT
private slots:
    void shows_data();
    void shows();
    void pictureGoesIn_data();
    void pictureGoesIn();
    void groupPerSection();
    void unansweredLeftOut();
    void cancelImportsNothing_data();
    void cancelImportsNothing();
    void nothingRecognisable();
};

void TestPaperPreview::shows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("row");
    // 段, 组别, 题型, 题干, 选项, 答案, 图片
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("counts");
    // The beginnings of the flagged lines.
    QTest::addColumn<QStringList>("flagged");

    // The flagged lines are listed in the order the preview shows them. Only their beginnings are
    // given, so the rest of a message can be reworded without touching this table.
    QTest::newRow("flagged paragraphs")
        << "13-有问题的段落.docx" << 0
        << QStringList{"3", "13-有问题的段落", "单选题", "没有给出答案的题", "A. 甲  B. 乙  C. 丙  D. 丁", "（没有答案）", ""}
        << "将导入 3 道题：单选题 3 道。"
        << QStringList{"第 1 段：",
                       "第 3 段：找不到答案",
                       "第 5 段：有 5 个选项",
                       "第 8 段：答案 D 不在这道题的 2 个选项里",
                       "第 14 段：",
                       "第 16 段：答案里的第 9 题在试卷里找不到",
                       "1 道题找不到答案，导入后答案为空"};
    QTest::newRow("a picture in a question")
        << "05-题中有图.docx" << 0 << QStringList{"2",
                                                  "05-题中有图",
                                                  "单选题",
                                                  "下图所示的交通标志表示什么？",
                                                  "A. 禁止通行  B. 注意行人  C. 前方施工  D. 允许掉头",
                                                  "A",
                                                  "题干图片 PNG 16×16"}
        << "将导入 2 道题" << QStringList{};
}

// Checks the same paper three times: as the preview shows it, as the bank holds it after 导入, and
// as the notice and the window's list of warnings tell it.
void TestPaperPreview::shows()
{
    QFETCH(QString, file);
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    QFETCH(QString, counts);
    QFETCH(QStringList, flagged);
    PaperFixture f;
    QVERIFY(f.ok);
    PaperPreviewDialog* preview = f.open(paper(file));
    QVERIFY(preview);
    QVERIFY(preview->isVisible());

    auto* table = control<QTableWidget>(*preview, "表格试卷题目");
    QCOMPARE(tableRow(*table, row), cells);
    const QString summary = control<QLabel>(*preview, "标签试卷统计")->text();
    QVERIFY2(summary.startsWith(counts), qPrintable(summary));
    const QStringList lines = listed(*control<QListWidget>(*preview, "列表需要看一下"));
    // The sizes are compared first, so an extra warning fails too and the loop below cannot run
    // past the end.
    QCOMPARE(lines.size(), flagged.size());
    for (int k = 0; k < flagged.size(); ++k)
        QVERIFY2(lines[k].startsWith(flagged[k]), qPrintable(lines[k]));

    // 导入 stores what was shown and tells the same lines.
    const int shown = table->rowCount();
    // The row count was taken before this call because the preview is gone afterwards, and table
    // with it.
    QVERIFY(f.importPreview());
    QVERIFY(!f.window->paperPreview());
    const QStringList stems = f.bankColumn(QStringLiteral("题干"));
    // The fixture's question plus one for every row shown: the paper with flagged paragraphs shows
    // 3 questions, so 4 stems are expected.
    QCOMPARE(stems.size(), 1 + shown);
    QVERIFY(stems.contains(cells[3]));
    const QString told = f.program->notices.texts.last();
    QVERIFY2(told.contains(QStringLiteral("已导入 %1 道题").arg(shown)), qPrintable(told));
    // The notice counts them; the window's list keeps every one until the next import.
    const QStringList kept = listed(*control<QListWidget>(*f.window, "importWarnings"));
    // Without warnings the notice must not mention any; with them it must give the number that the
    // list holds.
    QVERIFY2(kept.isEmpty() ? !told.contains(QStringLiteral("条提醒"))
                            : told.contains(QStringLiteral("有 %1 条提醒").arg(kept.size())),
             qPrintable(told));
    // Searched as part of the joined text, so a kept line may say more around the words the
    // preview used.
    for (const QString& line : lines)
        QVERIFY2(kept.join(u'\n').contains(line), qPrintable(kept.join(u'\n')));
}

void TestPaperPreview::groupPerSection()
{
    PaperFixture f;
    QVERIFY(f.ok);
    PaperPreviewDialog* preview = f.open(paper(QStringLiteral("12-分节答案.odt")));
    QVERIFY(preview);
    auto* table = control<QTableWidget>(*preview, "表格试卷题目");
    // Reads the table anew on each call, so the same lambda serves before and after the choice
    // changes; column 1 is 组别.
    const auto groups = [table] {
        QStringList names;
        for (int row = 0; row < table->rowCount(); ++row)
            names << table->item(row, 1)->text();
        return names;
    };
    // To begin with all five questions go into one group, named after the file without its
    // extension.
    QCOMPARE(groups(), QStringList(5, QStringLiteral("12-分节答案")));
    QVERIFY(f.rereads(preview, [preview] { control<QRadioButton>(*preview, "单选每个大题一个组别")->click(); }));
    const QStringList sections = groups();
    QCOMPARE(sections.size(), 5);
    // Five questions but three different names, one for each section of the paper: 2 single
    // choice, 2 multiple choice and 1 true or false.
    QCOMPARE(QSet<QString>(sections.begin(), sections.end()).size(), 3);
    QVERIFY2(sections.first().contains(QStringLiteral("单项选择题")), qPrintable(sections.first()));
    QVERIFY2(sections.last().contains(QStringLiteral("判断题")), qPrintable(sections.last()));
    QVERIFY(control<QLabel>(*preview, "标签试卷统计")
                ->text()
                .startsWith(QStringLiteral("将导入 5 道题：单选题 2 道，多选题 2 道，判断题 1 道。")));

    QVERIFY(f.importPreview());
    // The order counts here: the fixture's 甲组 first, then the new groups in the order of the
    // preview's rows.
    QCOMPARE(f.bankColumn(QStringLiteral("组别")), QStringList{"甲组"} + sections);
    // The new groups are named as for any import.
    QVERIFY(f.program->notices.texts.last().contains(QStringLiteral("不在组别列表中")));
}

void TestPaperPreview::unansweredLeftOut()
{
    PaperFixture f;
    QVERIFY(f.ok);
    PaperPreviewDialog* preview = f.open(paper(QStringLiteral("13-有问题的段落.docx")));
    QVERIFY(preview);
    QVERIFY(f.rereads(preview, [preview] { control<QCheckBox>(*preview, "勾选导入没有答案的题")->setChecked(false); }));
    auto* table = control<QTableWidget>(*preview, "表格试卷题目");
    // The same paper gives 3 questions in shows(); leaving out the one without an answer makes 2.
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(control<QLabel>(*preview, "标签试卷统计")->text().startsWith(QStringLiteral("将导入 2 道题")));
    QVERIFY(listed(*control<QListWidget>(*preview, "列表需要看一下")).contains(QStringLiteral("1 道题找不到答案，没有导入。")));

    QVERIFY(f.importPreview());
    // mid(1) skips the answer of the fixture's own question.
    QCOMPARE(f.bankColumn(QStringLiteral("答案")).mid(1), (QStringList{"D", "A"}));
    // Told among the import's warnings: the notice counts them, the window's list holds each.
    const QStringList kept = listed(*control<QListWidget>(*f.window, "importWarnings"));
    QVERIFY2(kept.contains(QStringLiteral("1 道题找不到答案，没有导入。")), qPrintable(kept.join(u'\n')));
    QVERIFY2(f.program->notices.texts.last().contains(QStringLiteral("有 %1 条提醒").arg(kept.size())),
             qPrintable(f.program->notices.texts.last()));
}

void TestPaperPreview::pictureGoesIn_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow(".docx") << "05-题中有图.docx";
    QTest::newRow(".odt") << "05-题中有图.odt";
}

// The question with a picture shows a thumbnail of it, the other none; 导入
// stores the picture with that question's stem and nowhere else.
void TestPaperPreview::pictureGoesIn()
{
    QFETCH(QString, file);
    PaperFixture f;
    QVERIFY(f.ok);
    PaperPreviewDialog* preview = f.open(paper(file));
    QVERIFY(preview);
    auto* table = control<QTableWidget>(*preview, "表格试卷题目");
    QCOMPARE(table->rowCount(), 2);
    // The picture column is taken to be the last one, and its heading is checked before it is
    // used.
    const int pictureColumn = table->columnCount() - 1;
    QCOMPARE(table->horizontalHeaderItem(pictureColumn)->text(), QStringLiteral("图片"));
    const QIcon thumbnail = table->item(0, pictureColumn)->icon();
    QVERIFY(!thumbnail.isNull());
    const QImage shown = thumbnail.pixmap(table->iconSize()).toImage();
    QVERIFY(!shown.isNull());
    // The middle pixel is compared, so the thumbnail must show the picture itself and not just
    // some icon.
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(0xcc, 0x22, 0x22));
    QVERIFY(table->item(1, pictureColumn)->icon().isNull());
    const QString summary = control<QLabel>(*preview, "标签试卷统计")->text();
    QVERIFY2(summary.contains(QStringLiteral("1 张图片随题目一起导入")), qPrintable(summary));
    QCOMPARE(table->item(1, pictureColumn)->text(), QString());

    QVERIFY(f.importPreview());
    DatabaseConnection connection;
    QString error;
    QVERIFY2(connection.open(f.dirs.bankPath(), defaultBankPassword(), &error), qPrintable(error));
    // Declared after the connection, so the statement is released before the connection closes.
    StatementHandle select = connection.prepare("SELECT rowid, \"题干\" FROM \"题库\" ORDER BY rowid", &error);
    QVERIFY2(select, qPrintable(error));
    QStringList found;
    QByteArray bytes;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        QList<MediaItem> items;
        QVERIFY2(questionMedia(connection, sqlite3_column_int64(select.get(), 0), &items, &error), qPrintable(error));
        for (const MediaItem& item : std::as_const(items)) {
            // The text is copied into a QString at once, since SQLite's pointer is good only until
            // the next step.
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1))) + u' '
                         + mediaRoleName(item.role) + u' ' + mediaKindName(item.kind);
            QVERIFY2(readMediaBytes(connection, item.content, &bytes, &error), qPrintable(error));
        }
    }
    // Exactly one entry, the stem picture of the first question. That also means bytes,
    // overwritten for each item, holds this picture when it is decoded below.
    QCOMPARE(found, QStringList{QStringLiteral("下图所示的交通标志表示什么？ 题干 图片")});
    const QImage stored = QImage::fromData(bytes);
    QCOMPARE(stored.size(), QSize(16, 16));
    QCOMPARE(QColor(stored.pixel(8, 8)), QColor(0xcc, 0x22, 0x22));
}

void TestPaperPreview::cancelImportsNothing_data()
{
    QTest::addColumn<bool>("whileReading");
    QTest::newRow("after the reading") << false;
    // The reading then ends after its window is gone.
    QTest::newRow("while reading") << true;
}

void TestPaperPreview::cancelImportsNothing()
{
    QFETCH(bool, whileReading);
    PaperFixture f;
    QVERIFY(f.ok);
    PaperPreviewDialog* preview = nullptr;
    if (whileReading) {
        f.dialogs.next = paper(QStringLiteral("01-答案在题后.docx"));
        control<QPushButton>(*f.window, "按钮导入")->click();
        preview = f.window->paperPreview();
        QVERIFY(preview);
        // No event loop has run since the click, so the reading must still be under way; waiting
        // here would turn this case into the other one.
        QVERIFY(preview->reading());
    } else {
        preview = f.open(paper(QStringLiteral("01-答案在题后.docx")));
        QVERIFY(preview);
        QVERIFY(control<QTableWidget>(*preview, "表格试卷题目")->rowCount() > 0);
    }
    // The spy and the count of notices are taken before the cancel, so anything it sets off is
    // seen.
    QSignalSpy finished(f.window.get(), &BankWindow::importFinished);
    const qsizetype noticesBefore = f.program->notices.texts.size();
    control<QPushButton>(*preview, "按钮取消试卷")->click();
    QVERIFY(!f.window->paperPreview());
    QVERIFY(!f.window->importRunning());
    // Gives a reading that was still running time to end and deliver its result. Only after that
    // do the checks show that the late result changed nothing.
    QTest::qWait(300);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(f.bankColumn(QStringLiteral("题干")).size(), 1);
    QCOMPARE(f.program->notices.texts.size(), noticesBefore);
}

void TestPaperPreview::nothingRecognisable()
{
    PaperFixture f;
    QVERIFY(f.ok);
    // Ordinary prose without a single question, so the reading succeeds but finds nothing to
    // import.
    f.dirs.writeProgramFile(QStringLiteral("通知.txt"), QByteArray("各位老师：\n下周三下午开会，请准时参加。\n"));
    PaperPreviewDialog* preview = f.open(f.dirs.programDir() + QStringLiteral("/通知.txt"));
    QVERIFY(preview);
    const QString summary = control<QLabel>(*preview, "标签试卷统计")->text();
    QVERIFY2(summary.contains(QStringLiteral("通知.txt")), qPrintable(summary));
    // isHidden() asks whether the widget itself was hidden, whatever the state of its parents, so
    // it cannot pass merely because the dialog is not on screen.
    QVERIFY(control<QPushButton>(*preview, "按钮导入试卷")->isHidden());
    QVERIFY(control<QTableWidget>(*preview, "表格试卷题目")->isHidden());
    control<QPushButton>(*preview, "按钮取消试卷")->click();
    QVERIFY(!f.window->paperPreview());
    // Only the fixture's question is left in the bank.
    QCOMPARE(f.bankColumn(QStringLiteral("题干")).size(), 1);
}

QTEST_MAIN(TestPaperPreview)
#include "tst_paperpreview.moc"
