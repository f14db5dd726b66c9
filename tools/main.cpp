// quizdraw-bank: makes and looks after the question bank from a terminal.
#include "tools/BankTool.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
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

// The libraries' own warnings (a damaged zip makes the zip reader talk)
// would break the one-line failure message; they are kept for debugging.
void quietLibraryMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("QUIZDRAW_DEBUG"))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietLibraryMessages);
    QCoreApplication app(argc, argv);
    ToolOutput output;
    output.out = [](const QString& text) { print(stdout, text); };
    output.err = [](const QString& text) { print(stderr, text); };
    if (isatty(STDERR_FILENO)) {
        output.progress = [](const QString& text) {
            // An empty text ends the progress line.
            std::fputs(text.isEmpty() ? "\r\033[K" : ("\r" + text).toLocal8Bit().constData(), stderr);
            std::fflush(stderr);
        };
    }
    output.readSecret = readSecretFromTerminal;
    return runBankToolFrom(app.arguments().mid(1), processDataFolderSources(QString()), output);
}
