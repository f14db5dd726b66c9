// The program's start: the bank, the contest and the audience window.
#pragma once

#include <QStringList>

class BankLock;
class Notices;
class Keyring;
class QScreen;
class QString;
class QTranslator;
class QuestionStore;
class QWidget;
struct BankOpening;
struct ProgramPaths;

// A presenter's old Access bank becomes the bank file the first time the
// program starts without one (the Access file is only read); then the bank
// file is opened. False with *error saying what failed, which file and what
// to do; the program still starts, with nothing to draw. A bank that can only
// be read is opened all the same, and *error is what the presenter must be
// told about it. With progressParent, moving the old bank shows its progress
// in a small window over it that the presenter can cancel. With a keyring
// too, a bank that none of the known passwords opens asks for its password
// over progressParent, and may have it remembered there. With early, the
// bank file's opening with bankPassword() was started before (see
// openBankFile) and stands for the first try, unless an old bank is moved over.
bool loadBank(const ProgramPaths& paths, QuestionStore& store, QString* error, QWidget* progressParent = nullptr,
              Keyring* keyring = nullptr, BankOpening* early = nullptr);

// Takes lock, the lock of the bank at bankPath, for this copy of the
// program. When another copy holds it, notices tells the presenter which
// one (its process id) and what to do, and false is returned: this copy
// must end without touching the bank. Where no lock can be made (a
// read-only folder) nobody can write the bank either, and the start goes on;
// where it cannot be made in a folder that can be written (a full disk),
// notices says so and false is returned too.
bool lockBank(BankLock& lock, const QString& bankPath, Notices& notices);

// The screen that --screen names: its number in the list of screens,
// counting from 1, or its name. Null, with *error one line naming every
// screen there is, when there is no such screen.
QScreen* findScreen(const QString& wanted, QString* error);

// Where Qt's own texts in Chinese (qtbase_zh_CN.qm: the buttons of message
// boxes, file dialogs) are looked for: a translations folder beside the
// program first, as a portable copy carries it, then Qt's own folder.
QStringList qtTranslationFolders();

// Loads qtbase_zh_CN.qm from the first of folders that has it into
// translator. False when none has it: Qt's buttons then stay in English and
// the program's own texts, which need no translation, are unaffected.
bool loadQtTranslations(QTranslator& translator, const QStringList& folders);

// Entry point of the program: shows the audience window and runs the event loop.
int runProgram(int argc, char** argv);
