// The program as a presenter starts it: the data folder, the bank's lock,
// the contest, both windows, the answer timer and its sound, and the bank
// opened beside the windows. main() and every test that starts the program
// build this same object; only what reaches outside the process (message
// boxes, the clock, the speakers, the system's keyring) can be handed in.
#pragma once

#include "core/files/DataFolder.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnswerTimer;
class BankLock;
class Contest;
class ContestBank;
class ContestWindows;
class Keyring;
class MainWindow;
class MonotonicClock;
class Notices;
class QScreen;
class QuestionStore;
class SoundPlayer;

struct ProgramOptions {
    DataFolder data;
    // Where the audience window shows; none: the screen at (0, 0).
    QScreen* screen = nullptr;
    bool fullScreen = false;
    // The presenter's console opens with the audience window.
    bool console = false;
    // For measuring start-up: the program ends once its windows have painted
    // and it is ready for input, and prints both times.
    bool quitWhenShown = false;
};

// What the program reaches the world through. Each one left out is the
// real thing: message boxes, the steady clock, the sound module, the system's keyring.
struct ProgramParts {
    Notices* notices = nullptr;
    MonotonicClock* clock = nullptr;
    SoundPlayer* sound = nullptr;
    Keyring* keyring = nullptr;
    // Run on the thread that derives the bank's key, just before it does;
    // none: nothing. The tests make a start as slow as a slow computer's
    // with it, to press keys while the program waits for the key.
    std::function<void()> beforeKeying;
};

class Program {
public:
    explicit Program(ProgramOptions options, ProgramParts parts = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Prepares the data folder, takes the bank's lock, builds the sample bank
    // on a first start, shows the windows and opens the bank. Nothing when
    // the program runs on; otherwise the exit status it must end with (the
    // presenter has been told why).
    std::optional<int> start();

    const DataFolder& data() const { return options_.data; }
    QuestionStore& store();
    // The open bank and its record, as every part that journals is given them.
    ContestBank& bank();
    Contest& contest();
    // Built by start().
    ContestWindows& windows();
    MainWindow& audience();
    AnswerTimer& timer();
    // Waits until the check of the media's pieces after the start has ended,
    // for a measurement of the contest as it runs once the check is done.
    void waitForMediaCheck();

    // The exit statuses of a start that cannot go on.
    static constexpr int kUsageError = 2;
    static constexpr int kBankInUse = 2;

private:
    class Parts;
    ProgramOptions options_;
    ProgramParts given_;
    std::unique_ptr<Parts> parts_;
};
