// Asking for the bank's password when none of the known ones opens it, and
// changing the password of the open bank. Both dialogs mask what is typed.
#pragma once

#include <QDialog>
#include <functional>

class Keyring;
class Notices;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QuestionStore;
struct BankOpening;

// Asks for the password of the bank file at bankPath; each 确定 is one try
// of attempt, which says whether the password opened the bank. After
// kTries wrong ones the dialog closes, rejected.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTries = 3;
    using Attempt = std::function<bool(const QString& password)>;

    PasswordDialog(const QString& bankPath, Keyring& keyring, Attempt attempt, QWidget* parent = nullptr);

    // The password that opened the bank, once accepted.
    QString password() const { return opened_; }
    bool rememberChecked() const;
    int triesLeft() const { return triesLeft_; }

private:
    void submit();

    Attempt attempt_;
    int triesLeft_ = kTries;
    QString opened_;
    QLineEdit* passwordEdit_ = nullptr;
    QCheckBox* rememberBox_ = nullptr;
    QLabel* problemLine_ = nullptr;
};

// Opens the bank at bankPath in store, trying in turn QUIZDRAW_BANK_PASSWORD
// when set, the default, the password the keyring remembers for that file,
// and then, with a parent to show it over, the dialog. The keyring is only
// asked when neither of the first two opens the bank, so a bank on the
// default password starts without it. A failure other than a wrong password
// (a missing or damaged file) is said at once. False with *error saying what
// failed, which file and what to do; true with *error empty, or with a
// sentence to pass on when the password opened the bank but could not be
// remembered. With firstTry, the first password's opening was made already
// (see openBankFile) and is used instead of opening the file again.
bool openBankAskingPassword(QuestionStore& store, const QString& bankPath, Keyring& keyring, QWidget* parent, QString* error,
                            BankOpening* firstTry = nullptr);

// Asks for a new password twice and encrypts the open bank again under it.
// A password the keyring remembered for the bank is replaced by the new one.
// Tells the presenter the outcome through notices; true once the bank has
// its new password.
bool changeBankPasswordInteractively(QWidget* parent, QuestionStore& store, Keyring& keyring, Notices& notices);
