// quizdraw-bank: makes and looks after the question bank from a terminal.
#include "tools/BankTool.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN

HANDLE consoleOf(FILE* stream)
{
    HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// A console shows any character when given UTF-16, whatever its code page;
// a pipe or a file gets UTF-8.
void put(FILE* stream, const QString& text)
{
    std::fflush(stream);
    if (HANDLE console = consoleOf(stream)) {
        DWORD written = 0;
        WriteConsoleW(console, text.utf16(), DWORD(text.size()), &written, nullptr);
    } else {
        std::fputs(text.toUtf8().constData(), stream);
    }
}

bool isTerminal(FILE* stream)
{
    return _isatty(_fileno(stream));
}

// Reads one line from the console with echo off; the console is put back
// as it was even when reading fails.
std::optional<QString> readSecretFromTerminal(const QString& prompt)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (!GetConsoleMode(input, &saved))
        return std::nullopt;
    put(stderr, prompt);
    SetConsoleMode(input, saved & ~DWORD(ENABLE_ECHO_INPUT));
    std::wstring line;
    wchar_t c = 0;
    DWORD got = 0;
    bool ended = false;
    while (ReadConsoleW(input, &c, 1, &got, nullptr) && got == 1) {
        if (c == L'\n') {
            ended = true;
            break;
        }
        if (c != L'\r')
            line.push_back(c);
    }
    SetConsoleMode(input, saved);
    put(stderr, QStringLiteral("\n"));
    if (!ended && line.empty())
        return std::nullopt;
    return QString::fromStdWString(line);
}

#else

void put(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

bool isTerminal(FILE* stream)
{
    return isatty(fileno(stream));
}

// Reads one line from the terminal with echo off; the terminal is put back
// as it was even when reading fails.
std::optional<QString> readSecretFromTerminal(const QString& prompt)
{
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return std::nullopt;
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        line.push_back(char(c));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputc('\n', stderr);
    if (c == EOF && line.empty())
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

#endif

void print(FILE* stream, const QString& text)
{
    put(stream, text + QLatin1Char('\n'));
    std::fflush(stream);
}

// The libraries' own warnings (a damaged zip makes the zip reader talk)
// would break the one-line failure message; they are kept for debugging.
void quietLibraryMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("QUIZDRAW_DEBUG"))
        put(stderr, message + QLatin1Char('\n'));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietLibraryMessages);
    // Only the printed report draws (fonts, QPdfWriter): it alone starts Qt
    // Gui, on the offscreen platform unless told otherwise, since the tool
    // shows no window and may run where there is no display.
    bool drawing = false;
    for (int i = 1; i < argc; ++i)
        drawing = drawing || std::strcmp(argv[i], "--pdf") == 0;
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application = drawing ? std::make_unique<QGuiApplication>(argc, argv)
                                                                  : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    ToolOutput output;
    output.out = [](const QString& text) { print(stdout, text); };
    output.err = [](const QString& text) { print(stderr, text); };
    if (isTerminal(stderr)) {
#ifdef Q_OS_WIN
        // The progress line's escape sequence needs the console's VT mode.
        if (HANDLE console = consoleOf(stderr)) {
            DWORD mode = 0;
            GetConsoleMode(console, &mode);
            SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
#endif
        output.progress = [](const QString& text) {
            // An empty text ends the progress line.
            put(stderr, text.isEmpty() ? QStringLiteral("\r\033[K") : QLatin1Char('\r') + text);
            std::fflush(stderr);
        };
    }
    output.readSecret = readSecretFromTerminal;
    return runBankToolFrom(app.arguments().mid(1), processDataFolderSources(QString()), output);
}
