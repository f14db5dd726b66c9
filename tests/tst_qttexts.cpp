// Qt's own texts (message-box buttons, file dialogs) in Chinese, from Qt's
// translations or from a folder beside the program, and a program that
// starts all the same where neither has them.
#include "app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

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

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
