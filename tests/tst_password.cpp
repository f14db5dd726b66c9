// The bank's password: which known password opens a bank, the dialog that
// asks for it (three tries, 记住密码), and changing it from the program.
#include "core/bank/BankContents.h"
#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "gui/bank/PasswordDialog.h"
#include "support/EnvironmentText.h"
#include "support/FakeKeyring.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <future>

namespace {

// A bank at path whose password is password (the default when empty).
bool makeBank(const QString& path, const QString& password, QString* error)
{
    // The single 必答题 question is what the later counts(...).total == 1 checks find again once the
    // bank is open.
    if (!createBank(path, {question(QStringLiteral("1"), QStringLiteral("必答题"))}, error))
        return false;
    // An empty password stops here, so the bank keeps the one createBank gave it.
    if (password.isEmpty())
        return true;
    QuestionStore store;
    // The new bank has to be opened with bankPassword() before its password can be changed. That
    // function follows QUIZDRAW_BANK_PASSWORD, so the variable must not change between createBank
    // and this line.
    return store.open(path, bankPassword(), error) && store.changePassword(password, error);
}

// False stands for every failure alike, since the error text is dropped. Callers close their own
// store first, so the answer comes from the file and not from a connection that is already open.
bool opensWith(const QString& path, const QString& password)
{
    QuestionStore store;
    QString error;
    return store.open(path, password, &error);
}

// Runs act on the modal dialog once it shows; the dialog is closed if act
// leaves it open, so a test never hangs on it. The timer goes with the
// driver, so a dialog that never showed leaves nothing behind for the next test.
class WhenDialogShows {
public:
    explicit WhenDialogShows(std::function<void(QDialog&)> act)
    {
        timer_.setSingleShot(true);
        // The lambda writes to seen through this. That works because timer_ is a member:
        // destroying the driver destroys the timer and its connection, so the lambda cannot run on
        // a dead object.
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            // The cast gives null both for no modal widget and for one that is not a QDialog. The
            // timer is single-shot, so there is no second look and seen stays false.
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Set before act runs: a QVERIFY or QCOMPARE that fails inside act returns from act
            // only, and the dialog must still count as shown.
            seen = true;
            act(*dialog);
            // A dialog that act accepted or cancelled is already hidden, and its result is left as
            // it is.
            if (dialog->isVisible())
                dialog->reject();
        });
        // A zero timeout fires on the next pass of an event loop, which here is the one the modal
        // dialog runs. The driver must therefore be built before the call that may open the
        // dialog, with no event processing in between.
        timer_.start(0);
    }
    bool seen = false;

private:
    QTimer timer_;
};

void type(QDialog& dialog, const char* field, const QString& text)
{
    // setText replaces the whole text, so a new try needs no clearing of the last one.
    control<QLineEdit>(dialog, field)->setText(text);
}

void pressOk(QDialog& dialog)
{
    // click() runs the connected slots before it returns, so the caller can read the hint label on
    // its very next line.
    control<QPushButton>(dialog, "确定")->click();
}

// Sets QUIZDRAW_BANK_PASSWORD for one test, as text, and restores it after.
class PasswordSetting {
public:
    explicit PasswordSetting(const QString& value)
        : had_(qEnvironmentVariableIsSet("QUIZDRAW_BANK_PASSWORD"))
        , old_(qEnvironmentVariable("QUIZDRAW_BANK_PASSWORD"))
    {
        set(value);
    }
    // Runs on early returns too, so a failed QVERIFY does not leave the setting behind for the
    // next test.
    ~PasswordSetting() { set(had_ ? old_ : QString()); }

private:
    static void set(const QString& value)
    {
        // Empty means not set, both for a test's value and for the restore.
        if (value.isEmpty()) {
            qunsetenv("QUIZDRAW_BANK_PASSWORD");
            return;
        }
        setEnvironmentText("QUIZDRAW_BANK_PASSWORD", value);
    }

    bool had_;
    QString old_;
};

// makeBank while QUIZDRAW_BANK_PASSWORD is not set, whatever the test sets later.
bool makeBankWithoutSetting(const QString& path, const QString& password, QString* error)
{
    // The braces matter: with parentheses, none(QString()) would declare a function and the
    // variable would stay set.
    const PasswordSetting none{QString()};
    // The result is computed before none is destroyed, so the whole of makeBank runs without the
    // variable and the caller's setting is back afterwards.
    return makeBank(path, password, error);
}

// The keyring remembers password for the bank at path; nothing when it is empty.
void remember(FakeKeyring& keyring, const QString& path, const QString& password)
{
    // Entries are keyed by the bank's absolute path, and the tests look them up by the same key.
    // With no password there is no entry at all, rather than an empty one.
    if (!password.isEmpty())
        keyring.passwords.insert(QFileInfo(path).absoluteFilePath(), password);
}

} // namespace

// Tests share only the members below, and init() renews the folder and path before each test
// function and each data row, so no bank carries over from one row to the next.
class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void init();
    void knownPasswords_data();
    void knownPasswords();
    void notAskedForOtherFailures_data();
    void notAskedForOtherFailures();
    void openedOnAnotherThread_data();
    void openedOnAnotherThread();
    void threeWrongTries();
    void rightPassword_data();
    void rightPassword();
    void cancelled();
    void rememberDisabledWithoutKeyring();
    void changeMismatchThenSuccess_data();
    void changeMismatchThenSuccess();
    void changeCancelledKeepsPassword();

private:
    // Held by pointer so that init() can replace it; the assignment deletes the previous folder
    // with its bank.
    std::unique_ptr<QTemporaryDir> dir_;
    // Only a path after init(); a test that wants a bank there has to make it.
    QString bank_;
    QWidget parent_;
};

void TestPassword::init()
{
    // A dialog left open by an earlier test would be taken by the next WhenDialogShows for its
    // own, so stop here.
    QVERIFY(!QApplication::activeModalWidget());
    dir_ = std::make_unique<QTemporaryDir>();
    bank_ = dir_->filePath(QStringLiteral("data/数据库.db"));
}

void TestPassword::knownPasswords_data()
{
    // Together the rows fix the order of tries: the setting, then the default, then the keyring.
    // With a bank on 记住的 and the setting 不对的, the first two fail and only then is the keyring
    // read.
    QTest::addColumn<QString>("bankPassword"); // empty: the default
    QTest::addColumn<QString>("setting");      // QUIZDRAW_BANK_PASSWORD; empty: not set
    QTest::addColumn<QString>("remembered");   // in the keyring; empty: nothing
    QTest::addColumn<bool>("keyringAsked");

    // A bank on the default never reaches the keyring: start-up stays without it.
    QTest::newRow("default") << QString() << QString() << QString() << false;
    QTest::newRow("setting") << QStringLiteral("环境里的密码") << QStringLiteral("环境里的密码") << QString() << false;
    // The keyring holds an outdated password here, and it must not even be read.
    QTest::newRow("setting wins over the keyring")
        << QStringLiteral("环境里的密码") << QStringLiteral("环境里的密码") << QStringLiteral("旧密码") << false;
    QTest::newRow("default after a wrong setting") << QString() << QStringLiteral("不对的") << QString() << false;
    QTest::newRow("remembered") << QStringLiteral("记住的") << QString() << QStringLiteral("记住的") << true;
    QTest::newRow("remembered after a wrong setting")
        << QStringLiteral("记住的") << QStringLiteral("不对的") << QStringLiteral("记住的") << true;
}

void TestPassword::knownPasswords()
{
    QFETCH(QString, bankPassword);
    QFETCH(QString, setting);
    QFETCH(QString, remembered);
    QFETCH(bool, keyringAsked);
    QString error;
    // The local bankPassword hides the function of that name for the rest of this test.
    QVERIFY2(makeBankWithoutSetting(bank_, bankPassword, &error), qPrintable(error));
    const PasswordSetting environment(setting);
    FakeKeyring keyring;
    remember(keyring, bank_, remembered);

    QuestionStore store;
    // Does nothing to the dialog; should one appear, it is rejected and seen turns true, so the
    // test fails instead of waiting for input.
    WhenDialogShows driver([](QDialog&) {});
    QVERIFY2(openBankAskingPassword(store, bank_, keyring, &parent_, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QVERIFY(!driver.seen);
    // password() tells which of the candidates opened the bank, which success alone would not
    // show.
    QCOMPARE(store.password(), bankPassword.isEmpty() ? defaultBankPassword() : bankPassword);
    // Counts reads, not hits: a row with false fails even if the keyring was asked and had
    // nothing.
    QCOMPARE(!keyring.reads.isEmpty(), keyringAsked);
}

void TestPassword::notAskedForOtherFailures_data()
{
    QTest::addColumn<QByteArray>("content"); // what the bank file holds
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("said");

    QTest::newRow("missing") << QByteArray() << false << QStringLiteral("找不到题库文件");
    QTest::newRow("cut short") << QByteArray(1500, 'x') << true << QStringLiteral("不是本软件的题库文件");
    QByteArray plain("SQLite format 3");
    // The literal's own terminator is not copied into the QByteArray, so the zero byte that ends
    // SQLite's 16-byte header is added by hand. The next line fills up with 4096 - 16 = 4080
    // zeros.
    plain.append('\0');
    plain.append(QByteArray(4096 - plain.size(), '\0'));
    QTest::newRow("not encrypted") << plain << true << QStringLiteral("题库文件");
}

void TestPassword::notAskedForOtherFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(QString, said);
    // No createBank runs here to make the data folder. It is made for the missing row too, so
    // there only the file is absent.
    QDir().mkpath(QFileInfo(bank_).absolutePath());
    if (exists) {
        // The inner scope closes the file, which writes its buffer out before the bank is opened.
        QFile file(bank_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    FakeKeyring keyring;
    QuestionStore store;
    QString error;
    WhenDialogShows driver([](QDialog&) {});
    QVERIFY(!openBankAskingPassword(store, bank_, keyring, &parent_, &error));
    QVERIFY(!driver.seen);
    QVERIFY2(error.contains(said), qPrintable(error));
    // The message has to name the full path, so the user can see which file was meant.
    QVERIFY(error.contains(QFileInfo(bank_).absoluteFilePath()));
    QVERIFY(!store.isOpen());
}

// The program opens the bank with the first password on another thread
// while its windows are built; what follows must be what a plain first try
// would have led to, a rejected password included.
void TestPassword::openedOnAnotherThread_data()
{
    QTest::addColumn<QString>("bankPassword"); // empty: the default; "-": no bank file
    QTest::addColumn<QString>("setting");      // QUIZDRAW_BANK_PASSWORD; empty: not set
    QTest::addColumn<QString>("remembered");   // in the keyring; empty: nothing
    QTest::addColumn<QString>("said");         // in the error; empty: opens

    QTest::newRow("default") << QString() << QString() << QString() << QString();
    // The opening handed over was rejected for its password; the call must go on to the default
    // instead of reporting that or asking.
    QTest::newRow("default after a wrong setting") << QString() << QStringLiteral("不对的") << QString() << QString();
    QTest::newRow("remembered") << QStringLiteral("记住的") << QString() << QStringLiteral("记住的") << QString();
    QTest::newRow("missing") << QStringLiteral("-") << QString() << QString() << QStringLiteral("找不到题库文件");
}

void TestPassword::openedOnAnotherThread()
{
    QFETCH(QString, bankPassword);
    QFETCH(QString, setting);
    QFETCH(QString, remembered);
    QFETCH(QString, said);
    QString error;
    if (bankPassword != QStringLiteral("-"))
        QVERIFY2(makeBankWithoutSetting(bank_, bankPassword, &error), qPrintable(error));
    const PasswordSetting environment(setting);
    FakeKeyring keyring;
    remember(keyring, bank_, remembered);

    // The password is read on this thread, after the setting above took effect, and only
    // openBankFile runs on the other. get() waits for it, so the two never overlap here. The :: is
    // needed because the local QString hides the function.
    BankOpening opening = std::async(std::launch::async, openBankFile, bank_, ::bankPassword()).get();
    QuestionStore store;
    WhenDialogShows driver([](QDialog&) {});
    const bool opened = openBankAskingPassword(store, bank_, keyring, &parent_, &error, &opening);
    QVERIFY(!driver.seen);
    if (said.isEmpty()) {
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(store.password(), bankPassword.isEmpty() ? defaultBankPassword() : bankPassword);
        // Reads through the connection opened on the other thread, to show that it can be used on
        // this one.
        QCOMPARE(store.counts(QStringLiteral("必答题")).total, 1);
    } else {
        QVERIFY(!opened);
        QVERIFY2(error.contains(said) && error.contains(QFileInfo(bank_).absoluteFilePath()), qPrintable(error));
        QVERIFY(!store.isOpen());
    }
}

void TestPassword::threeWrongTries()
{
    QString error;
    QVERIFY2(makeBank(bank_, QStringLiteral("秘密"), &error), qPrintable(error));
    FakeKeyring keyring;
    QuestionStore store;
    QStringList hints;
    QString message;
    WhenDialogShows driver([&](QDialog& dialog) {
        // Texts are copied out while the dialog is up; the checks on them come after it has gone.
        message = control<QLabel>(dialog, "密码说明")->text();
        for (const char* wrong : {"错一", "错二", "错三"}) {
            type(dialog, "密码", QString::fromUtf8(wrong));
            // Ticked at each try, so the empty keyring at the end shows that a rejected password
            // is not saved even when asked for.
            control<QCheckBox>(dialog, "记住密码")->setChecked(true);
            pressOk(dialog);
            hints << control<QLabel>(dialog, "密码提示")->text();
        }
    });
    QVERIFY(!openBankAskingPassword(store, bank_, keyring, &parent_, &error));
    QVERIFY(driver.seen);
    QVERIFY2(message.contains(QFileInfo(bank_).absoluteFilePath()), qPrintable(message));
    // Three tries in all: 3 - 1 = 2 left after the first, 3 - 2 = 1 after the second. The third
    // ends the dialog, and its result is checked in error instead.
    QCOMPARE(hints.mid(0, 2),
             QStringList({QStringLiteral("密码不对，还可以再试 2 次。"), QStringLiteral("密码不对，还可以再试 1 次。")}));
    QVERIFY2(error.contains(QStringLiteral("连续 3 次不对")) && error.contains(QFileInfo(bank_).absoluteFilePath()),
             qPrintable(error));
    // The engine's own wording is for the tool's users, not the presenter.
    QVERIFY(!error.contains(QStringLiteral("数据库引擎")));
    QVERIFY(!store.isOpen());
    QVERIFY(keyring.passwords.isEmpty());
}

void TestPassword::rightPassword_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<int>("wrongFirst");
    QTest::newRow("at once, remembered") << true << 0;
    // Two wrong and then the right one uses the last of the three tries.
    QTest::newRow("third try, remembered") << true << 2;
    QTest::newRow("not remembered") << false << 1;
}

void TestPassword::rightPassword()
{
    QFETCH(bool, remember);
    QFETCH(int, wrongFirst);
    QString error;
    QVERIFY2(makeBank(bank_, QStringLiteral("秘密"), &error), qPrintable(error));
    FakeKeyring keyring;
    QuestionStore store;
    WhenDialogShows driver([&](QDialog& dialog) {
        for (int i = 0; i < wrongFirst; ++i) {
            type(dialog, "密码", QStringLiteral("错的"));
            pressOk(dialog);
        }
        auto* field = control<QLineEdit>(dialog, "密码");
        // On a mismatch this leaves only the lambda; the driver then rejects the dialog and the
        // check on openBankAskingPassword fails as well.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        field->setText(QStringLiteral("秘密"));
        control<QCheckBox>(dialog, "记住密码")->setChecked(remember);
        pressOk(dialog);
    });
    QVERIFY2(openBankAskingPassword(store, bank_, keyring, &parent_, &error), qPrintable(error));
    QVERIFY(driver.seen);
    QVERIFY(store.isOpen());
    QCOMPARE(store.password(), QStringLiteral("秘密"));
    const QString key = QFileInfo(bank_).absoluteFilePath();
    // value() gives an empty string for a missing key, which is what the row without 记住密码 expects.
    QCOMPARE(keyring.passwords.value(key), remember ? QStringLiteral("秘密") : QString());

    // At the next start the remembered password opens the bank without asking.
    if (remember) {
        // A second store on the same bank, while the first is still open; it shares only the
        // keyring with it.
        QuestionStore next;
        WhenDialogShows nextDriver([](QDialog&) {});
        QVERIFY2(openBankAskingPassword(next, bank_, keyring, &parent_, &error), qPrintable(error));
        QVERIFY(!nextDriver.seen);
    }
}

void TestPassword::cancelled()
{
    QString error;
    QVERIFY2(makeBank(bank_, QStringLiteral("秘密"), &error), qPrintable(error));
    FakeKeyring keyring;
    QuestionStore store;
    WhenDialogShows driver([](QDialog& dialog) { control<QPushButton>(dialog, "取消")->click(); });
    QVERIFY(!openBankAskingPassword(store, bank_, keyring, &parent_, &error));
    QVERIFY(driver.seen);
    // Giving up has its own message, distinct from the one for three wrong tries.
    QVERIFY2(error.contains(QStringLiteral("没有输入")), qPrintable(error));
    QVERIFY(!store.isOpen());
}

void TestPassword::rememberDisabledWithoutKeyring()
{
    FakeKeyring keyring;
    keyring.available = false;
    keyring.whyNot = QStringLiteral("系统没有运行密码钥匙环服务。");
    // Built directly and never shown, so it needs no driver and no bank file. The check that
    // accepts any password is not reached, as 确定 is not pressed.
    PasswordDialog dialog(bank_, keyring, [](const QString&) { return true; });
    auto* box = control<QCheckBox>(dialog, "记住密码");
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->toolTip(), keyring.whyNot);
    // A disabled box can still be ticked from code, so rememberChecked() has to answer false
    // although the box is checked.
    box->setChecked(true);
    QVERIFY(!dialog.rememberChecked());
}

void TestPassword::changeMismatchThenSuccess_data()
{
    QTest::addColumn<bool>("remembered");
    QTest::newRow("remembered") << true;
    QTest::newRow("not remembered") << false;
}

void TestPassword::changeMismatchThenSuccess()
{
    QFETCH(bool, remembered);
    QString error;
    QVERIFY2(makeBank(bank_, QStringLiteral("旧密码"), &error), qPrintable(error));
    QuestionStore store;
    QVERIFY2(store.open(bank_, QStringLiteral("旧密码"), &error), qPrintable(error));
    FakeKeyring keyring;
    const QString key = QFileInfo(bank_).absoluteFilePath();
    if (remembered)
        keyring.passwords.insert(key, QStringLiteral("旧密码"));
    RecordingNotices notices;
    QStringList hints;
    WhenDialogShows driver([&](QDialog& dialog) {
        QCOMPARE(control<QLineEdit>(dialog, "新密码")->echoMode(), QLineEdit::Password);
        QCOMPARE(control<QLineEdit>(dialog, "再输入一次")->echoMode(), QLineEdit::Password);
        // Both fields are still empty, which gives the first hint.
        pressOk(dialog);
        hints << control<QLabel>(dialog, "密码提示")->text();
        type(dialog, "新密码", QStringLiteral("新密码"));
        // Differs from 新密码 in the middle character only.
        type(dialog, "再输入一次", QStringLiteral("新秘码"));
        pressOk(dialog);
        hints << control<QLabel>(dialog, "密码提示")->text();
        // A mismatch must keep the dialog open, with no limit reached.
        QVERIFY(dialog.isVisible());
        // Only the repeat is typed again, so this also needs 新密码 to have stayed in the first field
        // after the mismatch.
        type(dialog, "再输入一次", QStringLiteral("新密码"));
        pressOk(dialog);
    });
    QVERIFY(changeBankPasswordInteractively(&parent_, store, keyring, notices));
    QVERIFY(driver.seen);
    QCOMPARE(hints, QStringList({QStringLiteral("新密码不能为空。"), QStringLiteral("两次输入的密码不一样，请重新输入。")}));
    QCOMPARE(store.password(), QStringLiteral("新密码"));
    // The open bank goes on working under its new key.
    QCOMPARE(store.counts(QStringLiteral("必答题")).total, 1);
    // Closed first, so the two checks below open the file afresh and show that the change reached
    // the disk.
    store.close();
    QVERIFY(opensWith(bank_, QStringLiteral("新密码")));
    QVERIFY(!opensWith(bank_, QStringLiteral("旧密码")));
    // A remembered password is replaced by the new one; where nothing was remembered, the change
    // must not add an entry.
    QCOMPARE(keyring.passwords.value(key), remembered ? QStringLiteral("新密码") : QString());
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts.first().contains(key), qPrintable(notices.texts.first()));
}

void TestPassword::changeCancelledKeepsPassword()
{
    QString error;
    QVERIFY2(makeBank(bank_, QString(), &error), qPrintable(error));
    QuestionStore store;
    QVERIFY2(store.open(bank_, defaultBankPassword(), &error), qPrintable(error));
    FakeKeyring keyring;
    RecordingNotices notices;
    // Both fields match and are not empty, so 取消 alone is what keeps the change from happening.
    WhenDialogShows driver([](QDialog& dialog) {
        type(dialog, "新密码", QStringLiteral("新密码"));
        type(dialog, "再输入一次", QStringLiteral("新密码"));
        control<QPushButton>(dialog, "取消")->click();
    });
    QVERIFY(!changeBankPasswordInteractively(&parent_, store, keyring, notices));
    QVERIFY(driver.seen);
    QCOMPARE(store.password(), defaultBankPassword());
    store.close();
    QVERIFY(opensWith(bank_, defaultBankPassword()));
    // A notice belongs to a completed change only; cancelling stays silent.
    QVERIFY(notices.texts.isEmpty());
}

// Creates the QApplication before the test object, which the QWidget member parent_ depends on.
QTEST_MAIN(TestPassword)
#include "tst_password.moc"
