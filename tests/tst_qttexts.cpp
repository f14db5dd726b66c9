// Qt's own texts (message-box buttons, file dialogs) in Chinese, from Qt's
// translations or from a folder beside the program, and a program that
// starts all the same where neither has them.
#include "app/Startup.h"
#include "core/files/DisplaySettingsFile.h"
#include "gui/common/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

QString installedCatalog()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_zh_CN.qm"));
}

// A button's text as the presenter reads it: without its shortcut marker,
// "是(&Y)" and "&Yes" alike.
QString shownText(const QAbstractButton* button)
{
    QString text = button->text();
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&'));
}

// The four buttons of a message box made while translator is installed, by
// their standard role.
QStringList buttonTexts(QTranslator* translator)
{
    if (translator)
        QCoreApplication::installTranslator(translator);
    QMessageBox box(QMessageBox::Question, QStringLiteral("确认"), QStringLiteral("要继续吗？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    box.show();
    QStringList texts;
    for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        texts << shownText(box.button(which));
    box.close();
    if (translator)
        QCoreApplication::removeTranslator(translator);
    return texts;
}

} // namespace

class TestQtTexts : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtons_data();
    void messageBoxButtons();
    void fileDialogs();
};

void TestQtTexts::messageBoxButtons_data()
{
    QTest::addColumn<bool>("besideProgram"); // a catalog in the folder beside the program
    QTest::addColumn<bool>("qtFolder");      // Qt's own translations folder searched
    QTest::addColumn<QStringList>("texts");

    const QStringList chinese{"是", "否", "确定", "取消"};
    const QStringList english{"Yes", "No", "OK", "Cancel"};
    QTest::newRow("Qt's folder") << false << true << chinese;
    QTest::newRow("nowhere") << false << false << english;
    // The traditional-script catalog stands in for a portable copy's own
    // file: its 確定 shows which folder was read.
    QTest::newRow("beside the program first") << true << true << QStringList{"是", "否", "確定", "取消"};
}

void TestQtTexts::messageBoxButtons()
{
    QFETCH(bool, besideProgram);
    QFETCH(bool, qtFolder);
    QFETCH(QStringList, texts);
    if (!QFileInfo::exists(installedCatalog()))
        QSKIP("Qt's Chinese translations are not installed (Debian package qt6-translations-l10n)");

    QTemporaryDir beside;
    QVERIFY(beside.isValid());
    if (besideProgram) {
        const QString traditional = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                        .filePath(QStringLiteral("qtbase_zh_TW.qm"));
        QVERIFY(QFile::copy(traditional, QDir(beside.path()).filePath(QStringLiteral("qtbase_zh_CN.qm"))));
    }
    QStringList folders{beside.path()};
    if (qtFolder)
        folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);

    QTranslator translator;
    const bool loaded = loadQtTranslations(translator, folders);
    QCOMPARE(loaded, besideProgram || qtFolder);
    QCOMPARE(buttonTexts(loaded ? &translator : nullptr), texts);
}

namespace {

// What a file dialog showed when it opened: its folder, and for one entry of
// it the texts of its type and date columns.
struct DialogSeen {
    QString folder;
    QString type;
    QString date;
    QString suggested; // the file name box
};

// Answers the next modal file dialog: looks at entry in its detail view, then
// chooses the file answer (or cancels when it is empty).
void answerDialog(const QString& entry, const QString& answer, DialogSeen* seen)
{
    QTimer::singleShot(10, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerDialog(entry, answer, seen);
            return;
        }
        seen->folder = dialog->directory().absolutePath();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seen->suggested = name->text();
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QAbstractItemModel* model = view ? view->model() : nullptr;
        // The folder is read on a thread of the model's own.
        const QModelIndex root = view ? view->rootIndex() : QModelIndex();
        for (int tries = 0; model && tries < 200; ++tries) {
            for (int row = 0; row < model->rowCount(root); ++row) {
                if (model->index(row, 0, root).data().toString() == entry) {
                    seen->type = model->index(row, 2, root).data().toString();
                    seen->date = model->index(row, 3, root).data().toString();
                }
            }
            if (!seen->type.isEmpty() && !seen->date.isEmpty())
                break;
            QTest::qWait(20);
        }
        if (answer.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(answer);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, which checks the name as a click would
    });
}

} // namespace

void TestQtTexts::fileDialogs()
{
    if (!QFileInfo::exists(installedCatalog()))
        QSKIP("Qt's Chinese translations are not installed (Debian package qt6-translations-l10n)");
    // A home of the test's own, with documents and another folder a file is chosen from.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString other = home.filePath(QStringLiteral("比赛资料"));
    QVERIFY(QDir().mkpath(documents + QStringLiteral("/子文件夹")) && QDir().mkpath(other));
    QFile file(other + QStringLiteral("/题目.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("组别,题干,答案\r\n") > 0);
    file.close();
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);

    QTranslator qtTexts;
    QVERIFY(loadQtTranslations(qtTexts, {QLibraryInfo::path(QLibraryInfo::TranslationsPath)}));
    useChineseTexts(this);
    QCoreApplication::installTranslator(&qtTexts);
    const auto removeTexts = qScopeGuard([&] { QCoreApplication::removeTranslator(&qtTexts); });

    QTemporaryDir data;
    const QString settings = data.filePath(QStringLiteral("字号大小.ini"));
    QtFileDialogs dialogs(SettingsStore(settings, QString()));

    // The first dialog starts in the documents, in Chinese throughout.
    DialogSeen first;
    answerDialog(QStringLiteral("子文件夹"), other + QStringLiteral("/题目.csv"), &first);
    QCOMPARE(dialogs.openFile(nullptr, QStringLiteral("选择要导入的题目文件"), QStringLiteral("CSV 文件 (*.csv)")),
             other + QStringLiteral("/题目.csv"));
    QCOMPARE(first.folder, documents);
    QCOMPARE(first.type, QStringLiteral("文件夹"));
    const QDateTime modified = QFileInfo(documents + QStringLiteral("/子文件夹")).lastModified();
    QCOMPARE(first.date, QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
    QVERIFY2(!first.date.contains(QStringLiteral("M")), qPrintable(first.date)); // no AM or PM

    // The next one starts where that file was chosen, kept in the settings file.
    QCOMPARE(readIniValue(settings, QStringLiteral("files"), QStringLiteral("folder")), QDir::toNativeSeparators(other));
    DialogSeen second;
    answerDialog(QStringLiteral("题目.csv"), QString(), &second);
    QCOMPARE(dialogs.saveFile(nullptr, QStringLiteral("导出题库"), QStringLiteral("题库导出.csv"), QStringLiteral("CSV 文件 (*.csv)")),
             QString());
    QCOMPARE(second.folder, other);
    QCOMPARE(second.suggested, QStringLiteral("题库导出.csv"));
    // A file's type is the MIME database's name for it, in Chinese too ("CSV 文档", not "CSV document").
    QVERIFY2(std::any_of(second.type.begin(), second.type.end(), [](QChar c) { return c.unicode() >= 0x4E00; }),
             qPrintable(second.type));

    // A remembered folder that is gone leaves the documents.
    QVERIFY(QDir(other).removeRecursively());
    DialogSeen third;
    answerDialog(QStringLiteral("子文件夹"), QString(), &third);
    QCOMPARE(dialogs.openFile(nullptr, QStringLiteral("选择要导入的题目文件"), QStringLiteral("CSV 文件 (*.csv)")), QString());
    QCOMPARE(third.folder, documents);
}

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
