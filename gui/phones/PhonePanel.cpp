/*
 * Builds the window the presenter handles the phones from and redraws it from what its owner
 * passes in. The setters replace what is shown; clicks leave as signals carrying a phone's number,
 * a blocked phone's key or an address, so nothing here touches the server itself. The team codes
 * and the phone table are rebuilt whole on each call, so a pointer to one of their widgets must
 * not be kept across an update.
 */
#include "gui/phones/PhonePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The side in pixels that a code's picture aims for. codePicture rounds down to whole pixels per
// module, so a picture may come out smaller, and larger once a code has more modules than this
// leaves room for.
constexpr int kCodeSide = 132;

// Draws a square matrix in which true is a dark module; the number of rows sets both sides. With
// 25 rows the width is 33 and the scale 132 / 33 = 4, so the picture is 132 pixels wide. With 29
// rows it is 37, the scale 3 and the picture 111.
QPixmap codePicture(const std::vector<std::vector<bool>>& rows)
{
    // No rows give a null pixmap, which leaves the label without a picture.
    if (rows.empty())
        return {};
    // Four modules of quiet zone, as a scanner needs.
    const int width = int(rows.size()) + 8;
    // One bit per pixel: index 1 is white and 0 black. A new QImage holds undefined pixels, so the
    // fill must come before the dark modules are set.
    QImage image(width, width, QImage::Format_Mono);
    image.fill(1);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x])
                image.setPixel(int(x) + 4, int(y) + 4, 0);
    // Whole pixels per module, so that the code stays sharp.
    const int scale = qMax(1, kCodeSide / width);
    // scaled() without a mode repeats pixels and does not smooth them, so the modules keep hard
    // edges.
    return QPixmap::fromImage(image.scaled(width * scale, width * scale));
}

QString delayText(const PhoneInfo& phone)
{
    // A negative accuracy marks a phone with no measurement yet, whose numbers would mean nothing
    // in the table.
    if (phone.accuracy < 0)
        return QStringLiteral("正在测量");
    // Both values are nanoseconds: a round trip of 12 300 000 shows as 12.3 milliseconds.
    return QStringLiteral("来回 %1 毫秒，精度 ±%2 毫秒")
        .arg(double(phone.shortestRoundTrip) / 1e6, 0, 'f', 1)
        .arg(double(phone.accuracy) / 1e6, 0, 'f', 1);
}

} // namespace

// Qt::Window makes this a window of its own even with a parent, which still owns it.
PhonePanel::PhonePanel(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("手机答题窗口"));
    setWindowTitle(QStringLiteral("手机答题"));
    on_ = new QCheckBox(QStringLiteral("手机答题"), this);
    on_->setObjectName(QStringLiteral("手机答题开关"));
    address_ = new QComboBox(this);
    address_->setObjectName(QStringLiteral("手机答题地址"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("手机答题状态"));
    state_->setWordWrap(true);
    print_ = new QPushButton(QStringLiteral("打印二维码…"), this);
    print_->setObjectName(QStringLiteral("按钮打印二维码"));
    phones_ = new QTableWidget(0, 5, this);
    phones_->setObjectName(QStringLiteral("手机列表"));
    phones_->setHorizontalHeaderLabels(
        {QStringLiteral("队伍"), QStringLiteral("地址"), QStringLiteral("网络延迟"), QString(), QString()});
    phones_->verticalHeader()->hide();
    phones_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    phones_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    phones_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    phones_->setSelectionMode(QAbstractItemView::NoSelection);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    codes_ = new QWidget;
    codes_->setObjectName(QStringLiteral("各队二维码"));
    codeGrid_ = new QGridLayout(codes_);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(codes_);
    // Lets the scroll area resize codes_ when setLinks changes the grid; otherwise the widget
    // would keep its old size and squeeze the new cells.
    scroll->setWidgetResizable(true);

    auto* top = new QHBoxLayout;
    top->addWidget(on_);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("手机连的地址"), this));
    top->addWidget(address_, 1);
    top->addWidget(print_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(state_);
    // Must run before the next line, since it creates the hallJoin_ that the layout takes.
    buildHallJoin();
    layout->addWidget(hallJoin_);
    layout->addWidget(scroll, 3);
    layout->addWidget(new QLabel(QStringLiteral("已连接的手机"), this));
    layout->addWidget(phones_, 2);

    connect(on_, &QCheckBox::toggled, this, &PhonePanel::switched);
    // activated comes from the presenter's own choice, also when the entry already shown is picked
    // again.
    connect(address_, &QComboBox::activated, this, [this](int index) { emit addressChosen(address_->itemText(index)); });
    connect(print_, &QPushButton::clicked, this, &PhonePanel::printRequested);
    // Fits beside the console on a 1366 × 768 screen.
    resize(640, 600);
}

void PhonePanel::setOn(bool on)
{
    // Without the blocker, showing the server's state would come back through toggled as if the
    // presenter had used the switch.
    const QSignalBlocker quiet(on_);
    on_->setChecked(on);
}

void PhonePanel::setAddresses(const QStringList& addresses, const QString& current)
{
    const QSignalBlocker quiet(address_);
    address_->clear();
    address_->addItems(addresses);
    // An address missing from the list gives -1, which is raised to 0, so the first entry is
    // shown.
    address_->setCurrentIndex(qMax(0, int(addresses.indexOf(current))));
    // With one address or none there is nothing to choose.
    address_->setEnabled(addresses.size() > 1);
}

void PhonePanel::setLinks(const QList<TeamLink>& links)
{
    // takeAt() removes only the layout's item; the cell stays a child of codes_ and on screen
    // until it is deleted too. Deleting the cell takes its labels and its inner layout along.
    while (QLayoutItem* item = codeGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    constexpr int kColumns = 3;
    for (int i = 0; i < links.size(); ++i) {
        const auto& [team, link, rows] = links[i];
        auto* cell = new QWidget(codes_);
        cell->setObjectName(QStringLiteral("二维码 ") + team);
        auto* column = new QVBoxLayout(cell);
        auto* name = new QLabel(team, cell);
        name->setAlignment(Qt::AlignCenter);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        auto* code = new QLabel(cell);
        code->setObjectName(QStringLiteral("二维码图"));
        // A team without code rows gets an empty picture here and still shows its name and link.
        code->setPixmap(codePicture(rows));
        code->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(link, cell);
        text->setObjectName(QStringLiteral("链接"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        QFont small = text->font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        text->setFont(small);
        column->addWidget(name);
        column->addWidget(code);
        column->addWidget(text);
        // Fills the grid row by row: the fifth link, i = 4, lands in row 1, column 1.
        codeGrid_->addWidget(cell, i / kColumns, i % kColumns);
    }
    print_->setEnabled(!links.isEmpty());
}

// Lists the connected phones first and the blocked ones below them. Connected phones are named by
// their number in the signals, blocked ones by their key.
void PhonePanel::setPhones(const QList<PhoneInfo>& phones, const QList<Phones::Blocked>& blocked)
{
    // Dropping the rows also removes their items and cell buttons, so nothing of the last list is
    // left.
    phones_->setRowCount(0);
    // Appends a row with its three texts and returns its index, which the callers need to place
    // their buttons.
    const auto row = [this](const QString& team, const QString& address, const QString& delay) {
        const int at = phones_->rowCount();
        phones_->insertRow(at);
        phones_->setItem(at, 0, new QTableWidgetItem(team));
        phones_->setItem(at, 1, new QTableWidgetItem(address));
        phones_->setItem(at, 2, new QTableWidgetItem(delay));
        return at;
    };
    for (const PhoneInfo& phone : phones) {
        const int at = row(phone.team, phone.address, delayText(phone));
        auto* drop = new QPushButton(QStringLiteral("断开"), phones_);
        drop->setObjectName(QStringLiteral("按钮断开"));
        auto* block = new QPushButton(QStringLiteral("禁止"), phones_);
        block->setObjectName(QStringLiteral("按钮禁止"));
        // Copied for the lambdas: the list that phone refers to may be gone by the time a button
        // is clicked.
        const quint64 id = phone.phone;
        connect(drop, &QPushButton::clicked, this, [this, id] { emit disconnectRequested(id); });
        connect(block, &QPushButton::clicked, this, [this, id] { emit blockRequested(id); });
        phones_->setCellWidget(at, 3, drop);
        phones_->setCellWidget(at, 4, block);
    }
    for (const Phones::Blocked& phone : blocked) {
        const int at = row(phone.team, phone.address, QStringLiteral("已禁止"));
        auto* allow = new QPushButton(QStringLiteral("允许"), phones_);
        allow->setObjectName(QStringLiteral("按钮允许"));
        const QString key = phone.key;
        connect(allow, &QPushButton::clicked, this, [this, key] { emit allowRequested(key); });
        // A blocked phone has this one button, so column 4 stays empty in its row.
        phones_->setCellWidget(at, 3, allow);
    }
}

void PhonePanel::setState(const QString& text)
{
    state_->setText(text);
}

void PhonePanel::buildHallJoin()
{
    hallJoin_ = new QWidget(this);
    hallJoin_->setObjectName(QStringLiteral("全场加入"));
    hallCode_ = new QLabel(hallJoin_);
    hallCode_->setObjectName(QStringLiteral("全场二维码"));
    hallLink_ = new QLabel(hallJoin_);
    hallLink_->setObjectName(QStringLiteral("全场链接"));
    hallLink_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hallPin_ = new QLabel(hallJoin_);
    hallPin_->setObjectName(QStringLiteral("手机加入码"));
    QFont large = hallPin_->font();
    large.setBold(true);
    // The program's fonts may be set in pixels: the PIN twice the size either way.
    if (large.pointSizeF() > 0)
        large.setPointSizeF(large.pointSizeF() * 2);
    else
        large.setPixelSize(large.pixelSize() * 2);
    hallPin_->setFont(large);
    auto* show = new QPushButton(QStringLiteral("在大屏上显示 / 收起"), hallJoin_);
    show->setObjectName(QStringLiteral("按钮大屏加入码"));
    connect(show, &QPushButton::clicked, this, &PhonePanel::joinCardRequested);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("全场一个二维码：手机扫码后输入 PIN，再选自己的队伍"), hallJoin_));
    texts->addWidget(hallLink_);
    texts->addWidget(hallPin_);
    texts->addWidget(show);
    texts->addStretch();
    auto* row = new QHBoxLayout(hallJoin_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(hallCode_);
    row->addLayout(texts, 1);
    // Stays hidden until setHallJoin brings a link.
    hallJoin_->hide();
}

// The link alone decides whether the block is visible. The texts and the picture are replaced in
// either case, so no earlier PIN or code is kept in the hidden labels.
void PhonePanel::setHallJoin(const QString& link, const QString& pin, const std::vector<std::vector<bool>>& code)
{
    hallJoin_->setVisible(!link.isEmpty());
    hallLink_->setText(link);
    hallPin_->setText(pin.isEmpty() ? QString() : QStringLiteral("PIN %1").arg(pin));
    hallCode_->setPixmap(codePicture(code));
}
