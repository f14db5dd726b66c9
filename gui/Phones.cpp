/*
 * Runs the phone server from the loaded module, passing presses up to the program and texts and
 * the open state down to the phones. The open state is kept here, so a server started later is
 * given the latest one. While no server runs, tell() does nothing and setOpen() just remembers.
 */
#include "gui/Phones.h"

#include "gui/Modules.h"

Phones::Phones(QObject* parent, QString moduleFile)
    : QObject(parent)
    , moduleFile_(std::move(moduleFile))
{
}

Phones::~Phones() = default;

QString Phones::defaultModuleFile()
{
    return QStringLiteral(QUIZDRAW_PHONE_MODULE);
}

bool Phones::start(const PhoneServerOptions& options, QString* error)
{
    // The old server goes before anything can fail, so after a failed start nothing is listening.
    stop();
    if (!module_) {
        if (moduleFile_.isEmpty()) {
            *error = QStringLiteral("这一版程序没有手机答题的模块。请安装带手机答题的知识竞赛抽题程序。");
            return false;
        }
        QString why;
        module_ = loadModuleAs<PhoneModule>(moduleFile_, &why);
        if (!module_) {
            *error = QStringLiteral("手机答题打不开：%1").arg(why);
            return false;
        }
    }
    std::unique_ptr<PhoneServer> server = module_->createServer(*this);
    if (!server->listen(options, error))
        return false;
    server_ = std::move(server);
    server_->setOpen(open_);
    return true;
}

void Phones::stop()
{
    if (!server_)
        return;
    server_.reset();
    // Sent after the reset, so a listener asking phones() already gets an empty list.
    emit phonesChanged();
}

void Phones::tell(quint64 phone, const QString& text)
{
    if (server_ && !text.isEmpty())
        server_->tell(phone, text);
}

void Phones::setOpen(bool open)
{
    open_ = open;
    if (server_)
        server_->setOpen(open);
}

void Phones::phonePressed(const PhonePress& press)
{
    emit pressed(press.team, press.at, press.accuracy, press.phone);
}

QString phoneOutcomeText(const BuzzRecord& record)
{
    using Kind = BuzzRecord::Kind;
    switch (record.kind) {
    case Kind::Winner:
        return QStringLiteral("抢到了");
    case Kind::Tie:
        return QStringLiteral("同时抢到，等主持人选");
    case Kind::Late:
        // A gap below zero counts as none: 120 ms gives 120 / 1000.0, shown as 0.12, and -5 ms
        // gives 0.00.
        return QStringLiteral("慢了 %1 秒").arg(double(qMax<qint64>(0, record.gapMs)) / 1000.0, 0, 'f', 2);
    case Kind::Foul:
        return QStringLiteral("犯规");
    case Kind::Ignored:
        if (record.why == BuzzRecord::Why::LockedOut)
            return QStringLiteral("已锁定");
        if (record.why == BuzzRecord::Why::NotBuzzing || record.why == BuzzRecord::Why::NotOpen)
            return QStringLiteral("还没开始抢答");
        if (record.why == BuzzRecord::Why::AlreadyFirst)
            return QStringLiteral("抢到了");
        return {};
    default:
        return {};
    }
}
