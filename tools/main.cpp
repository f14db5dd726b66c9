// quizdraw-bank: makes and looks after the question bank from a terminal.
#include "tools/BankTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto print = [](FILE* stream) {
        return [stream](const QString& text) {
            std::fputs(text.toLocal8Bit().constData(), stream);
            std::fputc('\n', stream);
            std::fflush(stream);
        };
    };
    return runBankTool(app.arguments().mid(1), ToolOutput{print(stdout), print(stderr)});
}
