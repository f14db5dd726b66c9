/*
 * Holds what the phones should show and who is blocked separately from the server, so that both
 * outlast any one server. The setters store a value and pass it on if a server runs; start() gives
 * the stored values to each new one. Calls from the module arrive through the listener methods and
 * leave as signals.
 */
#include "gui/phones/Phones.h"

#include "gui/modules/ModuleLoader.h"

#include <algorithm>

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

// Loads the module once and keeps it. A failure leaves module_ null, so the next call tries again.
// The error pointer must be valid, as it is written without a check.
bool Phones::loadModule(QString* error)
{
    if (module_)
        return true;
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
    return true;
}

bool Phones::start(const PhoneServerOptions& options, QString* error)
{
    // A running server goes first, so a failed start leaves no server at all, not the old one.
    stop();
    if (!loadModule(error))
        return false;
    std::unique_ptr<PhoneServer> server = module_->createServer(*this);
    PhoneServerOptions withBlocks = options;
    // Blocked keys travel with the listening options, so the server has them before it accepts a
    // phone.
    for (const Blocked& blocked : std::as_const(blocked_))
        withBlocks.blocked << blocked.key;
    // The server stays local until it listens; on failure it is destroyed here and isListening()
    // remains false.
    if (!server->listen(withBlocks, error))
        return false;
    server_ = std::move(server);
    // Brings the new server up to date with values set while none was running.
    server_->setOpen(open_);
    server_->setClosedTeams(closedTeams_);
    server_->setPad(pad_);
    server_->setStakes(stakes_);
    return true;
}

QStringList Phones::localAddresses(QString* error)
{
    return loadModule(error) ? module_->localAddresses() : QStringList();
}

std::vector<std::vector<bool>> Phones::qrCode(const QString& text)
{
    // loadModule writes its message through the pointer, so a target is needed even though this
    // caller reports nothing.
    QString ignored;
    return loadModule(&ignored) ? module_->qrCode(text) : std::vector<std::vector<bool>>();
}

bool Phones::writeLinkSheet(const QString& path, const QList<std::pair<QString, QString>>& links, QString* error)
{
    return loadModule(error) && module_->writeLinkSheet(path, links, error);
}

void Phones::setClosedTeams(const QStringList& teams)
{
    closedTeams_ = teams;
    if (server_)
        server_->setClosedTeams(teams);
}

void Phones::setPad(const PhonePad& pad)
{
    // An unchanged pad is not sent to the phones again.
    if (pad == pad_)
        return;
    pad_ = pad;
    if (server_)
        server_->setPad(pad);
}

void Phones::setStakes(const PhoneStakes& stakes)
{
    if (stakes == stakes_)
        return;
    stakes_ = stakes;
    if (server_)
        server_->setStakes(stakes);
}

void Phones::disconnectPhone(quint64 phone)
{
    if (server_)
        server_->disconnectPhone(phone);
}

// Needs a running server, because only its list links the phone's number to the key that blocking
// goes by. An unknown number changes nothing.
void Phones::block(quint64 phone)
{
    if (!server_)
        return;
    for (const PhoneInfo& info : server_->phones())
        if (info.phone == phone) {
            // A key already in the list is not added again, so one allow() entry stands for it.
            if (std::none_of(blocked_.cbegin(), blocked_.cend(), [&](const Blocked& b) { return b.key == info.blockKey; }))
                blocked_ << Blocked{info.blockKey, info.team, info.address};
            server_->block(phone);
            emit phonesChanged();
            return;
        }
}

// Works without a server too: the key is then simply missing from the options of the next start.
void Phones::allow(const QString& key)
{
    blocked_.removeIf([&](const Blocked& b) { return b.key == key; });
    if (server_)
        server_->allow(key);
    emit phonesChanged();
}

void Phones::stop()
{
    if (!server_)
        return;
    // Reset before the signal, so that a receiver asking for phones() already gets an empty list.
    server_.reset();
    emit phonesChanged();
}

void Phones::tell(quint64 phone, const QString& text)
{
    // Empty text is what phoneOutcomeText returns when there is nothing to show, so it is not
    // sent.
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
        // A negative gap counts as 0; a gap of 120 ms reads 0.12.
        return QStringLiteral("慢了 %1 秒").arg(double(qMax<qint64>(0, record.gapMs)) / 1000.0, 0, 'f', 2);
    case Kind::Foul:
        return QStringLiteral("犯规");
    case Kind::Ignored:
        if (record.why == BuzzRecord::Why::LockedOut)
            return QStringLiteral("已锁定");
        if (record.why == BuzzRecord::Why::NotBuzzing || record.why == BuzzRecord::Why::NotOpen)
            return QStringLiteral("还没开始抢答");
        // A further press by the team that is already first repeats the winner's text, so its
        // phone does not appear to lose the buzz.
        if (record.why == BuzzRecord::Why::AlreadyFirst)
            return QStringLiteral("抢到了");
        return {};
    default:
        return {};
    }
}
