/*
 * Lays out a contest's results as an A4 PDF: title, ranking table, points per stage, a chart of
 * totals when there are stages, and signature lines for the judges. The report function walks down
 * the page through one Page object, whose vertical cursor is the state all the drawing shares.
 * Drawing text leaves that cursor alone, while table rows, headings and explicit skips move it, so
 * each block reserves its room before it takes a position. Output goes to a save file that
 * replaces the target only on commit, after the painter has ended and the writer is gone.
 */
#include "formats/ContestReport.h"

#include "formats/ResultsChart.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace {

// A family that holds Chinese: the first the system has of these, else the default.
QFont reportFont()
{
    const QStringList families = QFontDatabase::families();
    // The order is the preference: the first installed name wins, even when several are present.
    for (const QString& wanted : {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                  QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
                                  QStringLiteral("Microsoft YaHei"), QStringLiteral("SimHei"), QStringLiteral("SimSun")})
        if (families.contains(wanted))
            return QFont(wanted);
    return QFont();
}

// Draws onto a page of the writer in millimetres, one table row at a time.
class Page {
public:
    // The page size, margins and resolution must be set on the writer before this runs, since the
    // millimetre scale and usable area are measured once here. At 300 dpi one millimetre is about
    // 11.8 device pixels, and A4 with the report's margins leaves 174 by 265 mm. The writer and
    // painter are held by reference and must outlive the page.
    Page(QPdfWriter& writer, QPainter& painter, const QFont& face)
        : writer_(writer)
        , painter_(painter)
        , face_(face)
    {
        mm_ = writer.resolution() / 25.4;
        width_ = writer.pageLayout().paintRectPixels(writer.resolution()).width() / mm_;
        height_ = writer.pageLayout().paintRectPixels(writer.resolution()).height() / mm_;
    }

    qreal width() const { return width_; }
    qreal y() const { return y_; }
    // Room left on the page in millimetres.
    qreal left() const { return height_ - y_; }
    void skip(qreal mm) { y_ += mm; }
    // A new page when fewer than mm are left.
    void need(qreal mm)
    {
        if (left() >= mm)
            return;
        writer_.newPage();
        y_ = 0;
    }
    // Millimetres from the top left corner inside the margins, turned into device pixels.
    QRectF rect(qreal x, qreal y, qreal w, qreal h) const { return QRectF(x * mm_, y * mm_, w * mm_, h * mm_); }
    // Draws one line at the cursor without moving it, so several texts can share a line; the
    // caller skips afterwards. The flags carry only the horizontal alignment, as vertical centring
    // is added here.
    void text(qreal x, qreal w, qreal h, qreal points, bool bold, int flags, const QString& text)
    {
        QFont font = face_;
        font.setPointSizeF(points);
        font.setBold(bold);
        painter_.setFont(font);
        painter_.drawText(rect(x, y_, w, h), flags | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    // A row of cells across the page's width, with the columns' widths in millimetres.
    void row(const QStringList& cells, const QList<qreal>& widths, bool header)
    {
        const qreal h = 8;
        // The break is decided before anything is drawn, so a row is never split between pages.
        need(h);
        qreal x = 0;
        if (header)
            painter_.fillRect(rect(0, y_, width_, h), QColor(225, 238, 236));
        // The grey pen is for the cell borders; it is swapped for black around each text and
        // restored for the next border.
        painter_.setPen(QPen(QColor(120, 120, 120), 0.2 * mm_));
        for (int i = 0; i < cells.size(); ++i) {
            painter_.drawRect(rect(x, y_, widths[i], h));
            painter_.setPen(Qt::black);
            // The first two columns hold place and team and align left; the numbers after them
            // align right. Text keeps 1.5 mm clear of both borders.
            text(x + 1.5, widths[i] - 3, h, 10.5, header, i < 2 ? Qt::AlignLeft : Qt::AlignRight, cells[i]);
            painter_.setPen(QPen(QColor(120, 120, 120), 0.2 * mm_));
            x += widths[i];
        }
        painter_.setPen(Qt::black);
        y_ += h;
    }

private:
    QPdfWriter& writer_;
    QPainter& painter_;
    QFont face_;
    qreal mm_ = 1;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal y_ = 0;
};

// Reserves 14 mm and uses 13: a 4 mm gap, then 9 mm for the 8 mm line of text.
void heading(Page& page, const QString& text)
{
    page.need(14);
    page.skip(4);
    page.text(0, page.width(), 8, 13, true, Qt::AlignLeft, text);
    page.skip(9);
}

} // namespace

bool writeContestReport(const ContestReport& report, const QString& path, QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Fonts and text painting need a QGuiApplication; the cast gives null for a plain
    // QCoreApplication or when there is no application object.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        *error = QStringLiteral("无法写出 %1：写 PDF 要用图形界面的库，这个程序没有启动它。").arg(shown);
        return false;
    }
    if (!QFileInfo(path).absoluteDir().exists()) {
        *error = QStringLiteral("无法写入文件 %1：文件夹 %2 不存在。")
                     .arg(shown, QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    // Writing goes to a temporary file until commit, so every early return below leaves an
    // existing report at this path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件 %1：%2。请换一个文件夹，或关掉打开着它的程序再试。").arg(shown, file.errorString());
        return false;
    }
    const ContestResults& results = report.results;
    const QString title = report.title.trimmed().isEmpty() ? QStringLiteral("知识竞赛") : report.title.trimmed();
    {
        QPdfWriter writer(&file);
        writer.setTitle(title + QStringLiteral(" 成绩"));
        writer.setCreator(QStringLiteral("quizdraw"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter);
        writer.setResolution(300);
        QPainter painter(&writer);
        if (!painter.isActive()) {
            *error = QStringLiteral("无法写出 %1：PDF 不能开始。请换一个文件夹再试。").arg(shown);
            return false;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont face = reportFont();
        Page page(writer, painter, face);

        page.text(0, page.width(), 12, 20, true, Qt::AlignHCenter, title);
        page.skip(12);
        page.text(0, page.width(), 7, 12, false, Qt::AlignHCenter, QStringLiteral("成绩报告"));
        page.skip(8);
        page.text(0, page.width(), 6, 10.5, false, Qt::AlignHCenter,
                  QStringLiteral("日期：%1年%2月%3日").arg(report.date.year()).arg(report.date.month()).arg(report.date.day()));
        page.skip(8);

        // All totals and stage points share the one fractional flag, so they are formatted alike
        // throughout the report.
        const auto total = [&](qint64 tenths) { return resultTotalText(tenths, results.fractional); };
        heading(page, QStringLiteral("名次"));
        const qreal w = page.width();
        page.row({QStringLiteral("名次"), QStringLiteral("队伍"), QStringLiteral("总分")}, {w * 0.3, w * 0.45, w * 0.25}, true);
        for (int row = 0; row < results.ranking.size(); ++row) {
            const RankedTeam& team = results.ranking[row];
            QString name = team.name;
            if (team.outInRound >= 0)
                name += QStringLiteral("（出局）");
            page.row({placeText(results.ranking, row), name, total(team.tenths)}, {w * 0.3, w * 0.45, w * 0.25}, false);
        }

        heading(page, results.plan ? QStringLiteral("各环节得分") : QStringLiteral("各组得分"));
        QStringList header = {QStringLiteral("名次"), QStringLiteral("队伍")};
        // Entry 0 of the stage names gets no column here, so stage 0 takes its caption from entry
        // 1.
        for (int stage = 0; stage < results.stageCount(); ++stage)
            header << results.stages[stage + 1];
        header << QStringLiteral("总分");
        // The total column counts too, so the division below has a divisor of at least 1 even
        // without stages. With three stages, four columns get 0.16 of the width each, about 27.8
        // mm.
        const int numbers = results.stageCount() + 1;
        QList<qreal> widths = {w * 0.14, w * 0.22};
        for (int i = 0; i < numbers; ++i)
            widths << w * 0.64 / numbers;
        page.row(header, widths, true);
        for (const RankedTeam& team : results.ranking) {
            QStringList cells = {QString::number(team.rank), team.name};
            for (int stage = 0; stage < results.stageCount(); ++stage)
                cells << total(results.pointsIn(stage, team.team));
            cells << total(team.tenths);
            page.row(cells, widths, false);
        }

        const int judges = std::max(3, report.judges);
        // The signatures' room: their heading, a line for each two judges, the date.
        const qreal signing = 17 + 12.0 * ((judges + 1) / 2) + 14;
        if (results.stageCount() > 0) {
            heading(page, QStringLiteral("各队总分的变化"));
            // As tall as leaves the signatures on the same page, within reason.
            const qreal chartHeight = std::clamp(page.left() - signing - 6, 55.0, 90.0);
            // This must come before the box is computed, because a page break resets the cursor.
            page.need(chartHeight);
            // One scene pixel of the stage is a third of a millimetre here: the chart's 13-pixel texts are 4.3 mm.
            const QRectF box = page.rect(0, page.y(), w, chartHeight);
            paintTotalsChart(painter, box, results, writer.resolution() / 25.4 / 3, Qt::black, QColor(200, 200, 200), face);
            page.skip(chartHeight + 4);
        }

        // Reserving the whole block at once keeps the heading, signature lines and date together.
        page.need(signing);
        heading(page, QStringLiteral("评委签字"));
        for (int judge = 0; judge < judges; ++judge) {
            const qreal x = judge % 2 == 0 ? 0 : w / 2;
            page.text(x, 30, 10, 11, false, Qt::AlignLeft, QStringLiteral("评委%1：").arg(judge + 1));
            painter.drawLine(page.rect(x + 22, page.y() + 9, w / 2 - 30, 0).topLeft(),
                             page.rect(x + 22, page.y() + 9, w / 2 - 30, 0).topRight());
            // Two judges share a line, so the cursor moves only after the right one, or after the
            // last when the count is odd.
            if (judge % 2 == 1 || judge == judges - 1)
                page.skip(12);
        }
        page.skip(4);
        page.text(0, 40, 10, 11, false, Qt::AlignLeft, QStringLiteral("日期："));
        painter.drawLine(page.rect(22, page.y() + 9, w / 2 - 30, 0).topLeft(),
                         page.rect(22, page.y() + 9, w / 2 - 30, 0).topRight());
        // Ending the painter explicitly finishes the document and gives a result to check before
        // the file is committed.
        if (!painter.end()) {
            *error = QStringLiteral("无法写出 %1：PDF 没有写完。请看磁盘是否已满，再试一次。").arg(shown);
            return false;
        }
    }
    // The inner block has closed by now, so the writer has released the file before it replaces
    // the target.
    if (!file.commit()) {
        *error = QStringLiteral("无法写入文件 %1：%2。请看磁盘是否已满、文件夹是否可写，再试一次。")
                     .arg(shown, file.errorString());
        return false;
    }
    return true;
}
