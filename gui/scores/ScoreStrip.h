// The teams' scores on the audience window, always in view while the
// contest has teams: one cell per team with its name and total, the
// answering team's cell lit, its stake beside its total, and the newest
// ruling's change ("+10") beside the new total for a while. The texts are
// painted at the window's own resolution, sized in scene pixels.
#pragma once

#include "gui/stage/SceneScale.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QFontMetricsF;
struct ScoreEvent;

class ScoreStrip : public QWidget {
    Q_OBJECT
public:
    explicit ScoreStrip(QWidget* parent = nullptr);

    // Where the strip goes in a window of size window whose scene is scale:
    // the margin right of the scene where it is wide enough (a 16:9 screen)
    // and tall enough for teams, else the room between the header band and the stem, right of the
    // question's type. Either way it covers neither the stem, its options
    // nor the answer box.
    static QRect placement(const SceneScale& scale, const QSize& window, int teams);
    // The scene's room for the strip, in scene pixels.
    static QRect sceneRoom() { return QRect(264, 116, 728, 112); }
    // The smallest text, in scene pixels: readable from the back of a hall.
    static constexpr int kLeastTextPixels = 28;

    // Places the strip for its parent's window and scene.
    void place(const SceneScale& scale, const QSize& window);

    void setTeams(const QStringList& names, const QList<qint64>& totals);
    // The totals given are in tenths of a point and show with one decimal
    // ("118.5", "110.0"): a plan with judges' marks. A ruling's whole-point
    // total then waits for the totals given next.
    void setTenths(bool tenths);
    void setAnsweringTeam(int team);
    void setStake(std::optional<qint64> stake);
    // The teams out of the contest (a round's cut), per team: their cells
    // stay in their places, greyed, so the hall still finds every team.
    void setOut(const QList<bool>& out);
    bool isOut(int team) const { return team >= 0 && team < out_.size() && out_[team]; }
    // A ruling or a manual change: the new total with its change beside it,
    // "110（+10）"; a change of 0 shows nothing beside the total.
    void showScored(const ScoreEvent& event);
    // The change beside a total goes (an undo took it back).
    void clearChange();

    // What cell team shows, as one line: "红队 110（+10）".
    QString cellText(int team) const;
    // The total with its change or stake, as text: "110（+10）". The cell
    // paints the change or stake smaller, apart from the total.
    QString scoreText(int team) const;
    // Where the total and what stands beside it are painted, together, in the strip's coordinates.
    QRectF scoreTextRect(int team) const;
    // The answering team: the one cell in gold; -1 for none.
    int litTeam() const { return answering_; }
    int teamCount() const { return int(names_.size()); }
    // Whether the cells stand in a column (a margin) rather than a row.
    bool inColumn() const { return column_; }
    // The text's pixel size on screen now.
    int textPixels() const;
    // The name as cell team paints it: cut short with "…" where it does not fit.
    QString shownName(int team) const;
    // The font the texts are painted in now.
    QFont textFont() const;
    // Cell team's painted tile, and the boxes its total and its name are drawn in, in the strip's coordinates.
    QRect tileRect(int team) const;
    QRectF scoreBox(int team) const;
    QRectF nameBox(int team) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct CellLayout {
        QRectF cell;
        bool twoLines = false;
        QRectF nameBox;
        QRectF scoreBox;
        QString name;
        QString score;  // the total
        QString beside; // its change or stake, or nothing
    };
    struct ScoreRects {
        QRectF total;
        QRectF beside;
        QRectF whole;
    };
    ScoreRects scoreRects(const CellLayout& layout, int pixels) const;
    // The change ("+10") or the stake ("押20") beside team's total, or nothing.
    QString besideTotal(int team) const;
    // The width of a total with beside after it, the total's text pixels given.
    static qreal scoreWidth(const QString& total, const QString& beside, int pixels);
    static int besidePixels(int pixels);
    static qreal besideGap(int pixels);
    CellLayout cellLayout(int team, int pixels) const;
    // The size the cells' height allows, before their width is considered.
    int wantedPixels() const;
    qreal gap() const;
    // The width a cell's text may take.
    qreal textRoom() const;
    void changed();
    QRect cellRect(int team) const;

    QStringList names_;
    QList<qint64> totals_;
    bool tenths_ = false;
    QString totalText(int team) const;
    int answering_ = -1;
    QList<bool> out_;
    std::optional<qint64> stake_;
    // The newest change, shown beside its team's total until the timer ends.
    int changedTeam_ = -1;
    qint64 change_ = 0;
    QTimer changeShown_;
    double factor_ = 1.0;
    bool column_ = false;
    // Where it was last placed: a new number of teams may need the other place.
    SceneScale placedScale_;
    QSize placedWindow_;
};

// "+10", "−10" or "0": a change as the audience reads it.
QString signedChange(qint64 change);
