/*
 * Opens a bank by trying one source of passwords after another, and changes the password of a bank
 * that is open. openBankAskingPassword() goes through the known passwords, the keyring and then
 * PasswordDialog, whose attempt callback opens the store itself, so an accepted dialog means the
 * bank is already open. Until the dialog, store.passwordRejected() steers the search: a wrong
 * password leads to the next source, while another failure ends it with its reason.
 * changeBankPasswordInteractively() must compare the keyring's entry with the old password before
 * the store changes, and writes the new one only afterwards.
 */
#include "gui/bank/PasswordDialog.h"

#include "core/bank/Database.h"
#include "core/bank/QuestionStore.h"
#include "gui/bank/Keyring.h"
#include "gui/common/Notices.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QLineEdit* maskedField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

// Plain text, because file paths and messages are put in and must not be taken for markup.
QLabel* textLine(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// 确定 and 取消 on the right, 确定 the default; returns 确定.
QPushButton* addButtonRow(QDialog& dialog, QVBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Left unconnected: each dialog has to check its input before it may accept, so the caller
    // connects the returned button to its own submit().
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("确定"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("取消"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout.addLayout(row);
    return ok;
}

// Names and titles dialog, and starts its column with the sentence that
// says which bank file it is about; the column is returned for the rest.
QVBoxLayout* startDialog(QDialog& dialog, const QString& title, const QString& explanation)
{
    dialog.setObjectName(title);
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.setMinimumWidth(420);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(textLine(QStringLiteral("密码说明"), explanation, &dialog));
    return layout;
}

// Starts empty; the dialogs fill it when an input is refused.
QLabel* problemLabel(QWidget* parent)
{
    QLabel* line = textLine(QStringLiteral("密码提示"), QString(), parent);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, QColor(200, 0, 0));
    line->setPalette(palette);
    return line;
}

} // namespace

PasswordDialog::PasswordDialog(const QString& bankPath, Keyring& keyring, Attempt attempt, QWidget* parent)
    : QDialog(parent)
    , attempt_(std::move(attempt))
{
    QVBoxLayout* layout = startDialog(
        *this, QStringLiteral("题库密码"),
        QStringLiteral("题库文件 %1 有自己的密码，请输入：").arg(QFileInfo(bankPath).absoluteFilePath()));
    passwordEdit_ = maskedField(QStringLiteral("密码"), this);
    layout->addWidget(passwordEdit_);
    rememberBox_ = new QCheckBox(QStringLiteral("记住密码"), this);
    rememberBox_->setObjectName(QStringLiteral("记住密码"));
    QString why;
    // Without a usable keyring the box stays visible but disabled, and its tooltip gives the
    // reason.
    if (!keyring.isAvailable(&why)) {
        rememberBox_->setEnabled(false);
        rememberBox_->setToolTip(why);
    } else {
        rememberBox_->setToolTip(QStringLiteral("把密码存进系统的密码钥匙环，下次启动时不用再输入。"));
    }
    layout->addWidget(rememberBox_);
    problemLine_ = problemLabel(this);
    layout->addWidget(problemLine_);
    connect(addButtonRow(*this, *layout), &QPushButton::clicked, this, &PasswordDialog::submit);
}

bool PasswordDialog::rememberChecked() const
{
    // A disabled box counts as unticked, so the password is not offered to a keyring that was
    // unavailable.
    return rememberBox_->isEnabled() && rememberBox_->isChecked();
}

void PasswordDialog::submit()
{
    const QString typed = passwordEdit_->text();
    // An empty field is no try: it neither calls attempt_ nor lowers triesLeft_.
    if (typed.isEmpty()) {
        problemLine_->setText(QStringLiteral("请输入密码。"));
        return;
    }
    if (attempt_(typed)) {
        // Kept before accept(), so that password() is filled when exec() returns. It stays empty
        // if no try succeeds.
        opened_ = typed;
        accept();
        return;
    }
    // From 3, the first wrong password leaves 2 and the second leaves 1, each with a message; the
    // third leaves 0 and closes the dialog. The caller tells this from a cancel by triesLeft().
    --triesLeft_;
    if (triesLeft_ <= 0) {
        reject();
        return;
    }
    problemLine_->setText(QStringLiteral("密码不对，还可以再试 %1 次。").arg(triesLeft_));
    passwordEdit_->clear();
    passwordEdit_->setFocus();
}

bool openBankAskingPassword(QuestionStore& store, const QString& bankPath, Keyring& keyring, QWidget* parent, QString* error,
                            BankOpening* firstTry)
{
    error->clear();
    QString why;
    // When bankPassword() already is the default, the list has one entry and the same password is
    // not tried twice.
    QStringList known{bankPassword()};
    if (!bankPasswordIsDefault())
        known.append(defaultBankPassword());
    for (const QString& password : known) {
        // exchange() empties firstTry as it is used, so the prepared opening serves the first
        // password only and the next one opens the file by its path.
        const bool opened = firstTry ? store.open(std::move(*std::exchange(firstTry, nullptr)), password, &why)
                                     : store.open(bankPath, password, &why);
        if (opened)
            return true;
        // Further passwords cannot help when the failure lies elsewhere, so the search stops here.
        if (!store.passwordRejected()) {
            *error = why;
            return false;
        }
    }
    const QString key = bankKeyringKey(bankPath);
    // A remembered password that no longer fits is not an error: the search goes on to the dialog,
    // where a ticked box writes a new entry under the same key.
    if (const std::optional<QString> remembered = keyring.read(key)) {
        if (store.open(bankPath, *remembered, &why))
            return true;
        if (!store.passwordRejected()) {
            *error = why;
            return false;
        }
    }
    const QString shown = QFileInfo(bankPath).absoluteFilePath();
    // Nobody can be asked without a window, so the message names the setting to correct.
    if (!parent) {
        *error = QStringLiteral("题库文件 %1 的密码不是默认密码，也不是 QUIZDRAW_BANK_PASSWORD 给出的密码。"
                                "请设置正确的 QUIZDRAW_BANK_PASSWORD 后再运行。")
                     .arg(shown);
        return false;
    }
    // The callback refers to locals of this function, which is sound because exec() returns before
    // they go out of scope.
    PasswordDialog dialog(
        bankPath, keyring, [&](const QString& password) { return store.open(bankPath, password, &why); }, parent);
    // Rejection has two causes: no tries left, or the presenter closed the dialog. Each gets its
    // own message.
    if (dialog.exec() != QDialog::Accepted) {
        *error = dialog.triesLeft() <= 0
                   ? QStringLiteral("题库文件 %1 的密码连续 %2 次不对，题库没有打开，现在没有题可抽。"
                                    "请问清题库的密码后重新启动本软件；如果密码确实没错，题库文件可能已经损坏，"
                                    "请用 quizdraw-bank 重新导入题目。")
                         .arg(shown)
                         .arg(PasswordDialog::kTries)
                   : QStringLiteral("没有输入题库文件 %1 的密码，题库没有打开，现在没有题可抽。"
                                    "要抽题，请重新启动本软件并输入密码。")
                         .arg(shown);
        return false;
    }
    // The bank is open by now, so a failed write only leaves its sentence in *error and the result
    // stays true.
    if (dialog.rememberChecked())
        keyring.write(key, dialog.password(), error);
    return true;
}

namespace {

// The new password, typed twice; 确定 does nothing until both agree.
class NewPasswordDialog : public QDialog {
public:
    NewPasswordDialog(const QString& bankPath, QWidget* parent)
        : QDialog(parent)
    {
        QVBoxLayout* layout = startDialog(
            *this, QStringLiteral("修改题库密码"),
            QStringLiteral("给题库文件 %1 设一个新密码：").arg(QFileInfo(bankPath).absoluteFilePath()));
        layout->addWidget(new QLabel(QStringLiteral("新密码"), this));
        first_ = maskedField(QStringLiteral("新密码"), this);
        layout->addWidget(first_);
        layout->addWidget(new QLabel(QStringLiteral("再输入一次"), this));
        second_ = maskedField(QStringLiteral("再输入一次"), this);
        layout->addWidget(second_);
        problemLine_ = problemLabel(this);
        layout->addWidget(problemLine_);
        // Connecting to a member function works without Q_OBJECT, which this class does not
        // declare.
        connect(addButtonRow(*this, *layout), &QPushButton::clicked, this, &NewPasswordDialog::submit);
    }

    QString password() const { return first_->text(); }

private:
    void submit()
    {
        // Tested before the comparison, since two empty fields would agree.
        if (first_->text().isEmpty()) {
            problemLine_->setText(QStringLiteral("新密码不能为空。"));
            first_->setFocus();
            return;
        }
        // Only the repetition is cleared; the first entry stays for another attempt.
        if (first_->text() != second_->text()) {
            problemLine_->setText(QStringLiteral("两次输入的密码不一样，请重新输入。"));
            second_->clear();
            second_->setFocus();
            return;
        }
        accept();
    }

    QLineEdit* first_ = nullptr;
    QLineEdit* second_ = nullptr;
    QLabel* problemLine_ = nullptr;
};

} // namespace

bool changeBankPasswordInteractively(QWidget* parent, QuestionStore& store, Keyring& keyring, Notices& notices)
{
    if (!store.isOpen()) {
        notices.notice(parent, QStringLiteral("题库没有打开，不能修改密码。请先让程序打开题库（重新启动本软件）。"));
        return false;
    }
    const QString bankPath = store.path();
    NewPasswordDialog dialog(bankPath, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString key = bankKeyringKey(bankPath);
    // Needed below to see whether the keyring's entry belongs to the password being replaced.
    const QString oldPassword = store.password();
    // Asked before the change: afterwards the old password is gone from the store.
    const std::optional<QString> remembered = keyring.read(key);
    // False when there is no entry or it holds some other password. The keyring is then left
    // alone, so a change does not start remembering a password by itself.
    const bool wasRemembered = remembered && *remembered == oldPassword;
    QString error;
    // On failure the keyring has not been touched, and its entry still matches the unchanged bank.
    if (!store.changePassword(dialog.password(), &error)) {
        notices.notice(parent, error);
        return false;
    }
    QString text = QStringLiteral("题库文件 %1 的密码已经改好。").arg(QFileInfo(bankPath).absoluteFilePath());
    if (wasRemembered) {
        // A failed write adds its reason to the notice but does not change the result, since the
        // bank already has its new password.
        text += keyring.write(key, dialog.password(), &error) ? QStringLiteral("系统密码钥匙环里记住的密码也已换成新密码。")
                                                              : error;
    }
    // openBankAskingPassword() tries that setting first, so the presenter is reminded to bring it
    // in line.
    if (!bankPasswordIsDefault())
        text += QStringLiteral("设置了 QUIZDRAW_BANK_PASSWORD 的话，请把它也改成新密码。");
    notices.notice(parent, text);
    return true;
}
