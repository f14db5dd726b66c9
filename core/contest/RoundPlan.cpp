/*
 * Turns one line of the round plan into a RoundPlan, turns a RoundPlan back into such a line, and
 * describes it in words for display. Parsing takes the optional marks off the end of the line
 * first, then reads four fixed fields, and hands what is left to the shared rule parser. The first
 * fault ends the parse with what is wrong and what to write instead. One table of kind names
 * serves both directions, so a kind that is written out is also recognised when read.
 */
#include "core/contest/RoundPlan.h"

#include "core/files/SettingsFile.h"

#include <QRegularExpression>

namespace {

struct KindName {
    RoundPlan::Kind kind;
    const char16_t* name;
};
// A new kind needs a row here: without one its name comes out empty and no line can name it.
constexpr KindName kKindNames[] = {
    {RoundPlan::Kind::InTurn, u"必答"}, {RoundPlan::Kind::BuzzIn, u"抢答"}, {RoundPlan::Kind::Stakes, u"风险"},
    {RoundPlan::Kind::Board, u"选答"},  {RoundPlan::Kind::Judges, u"评委"},
};

const QString kLineForm = QStringLiteral("环节名=组别,类型,题数,答题时间,计分，例如 第一环节=必答题,必答,每队2题,30秒,10,0");

// The hint for a fault in the points alone; faults in the shape of the whole line get kLineForm
// instead. Judges' rounds return before this is called.
QString ruleExample(RoundPlan::Kind kind)
{
    switch (kind) {
    case RoundPlan::Kind::BuzzIn:
        return QStringLiteral("答对,答错,犯规三个分数，例如 10,-10,-10");
    case RoundPlan::Kind::Stakes:
        return QStringLiteral("用 / 隔开的押分，例如 10/20/30");
    default:
        return QStringLiteral("答对,答错两个分数，例如 10,0");
    }
}

} // namespace

QString roundKindName(RoundPlan::Kind kind)
{
    for (const KindName& known : kKindNames)
        if (known.kind == kind)
            return QString::fromUtf16(known.name);
    return {};
}

std::optional<RoundPlan::Kind> roundKindNamed(const QString& name)
{
    // One trailing 题 is dropped before the lookup. No name in the table ends in 题, so the plain
    // names pass through unchanged.
    QString text = name.trimmed();
    // "必答题" reads as "必答": presenters name the kind by its questions as often as not.
    if (text.endsWith(u'题'))
        text.chop(1);
    for (const KindName& known : kKindNames)
        if (text == QString::fromUtf16(known.name))
            return known.kind;
    return std::nullopt;
}

// The form of points each kind of round must have. InTurn and Board share the plain right and
// wrong pair, and Judges falls in with them though its rule is unused.
GroupRule::Kind ruleKindFor(RoundPlan::Kind kind)
{
    switch (kind) {
    case RoundPlan::Kind::BuzzIn:
        return GroupRule::Kind::BuzzIn;
    case RoundPlan::Kind::Stakes:
        return GroupRule::Kind::Stakes;
    default:
        return GroupRule::Kind::Plain;
    }
}

// Writes *problem only on failure, so it must point to a valid object even when the line is
// expected to be good.
std::optional<RoundPlan> parseRoundLine(const QString& name, const QString& rawValue, RoundLineProblem* problem)
{
    auto fail = [&](const QString& what, const QString& write) {
        *problem = {what, write};
        return std::nullopt;
    };
    RoundPlan round;
    round.name = name.trimmed();
    if (round.name.isEmpty())
        return fail(QStringLiteral("环节名是空的"), kLineForm);
    if (round.name.size() > kMaxGroupNameChars)
        return fail(QStringLiteral("环节名“%1”超过了 %2 个字").arg(excerpt(round.name)).arg(kMaxGroupNameChars), kLineForm);
    // Punctuation is made plain before the split, so a line typed with full-width commas falls
    // into the same fields.
    QStringList fields = ContestRulesLines::plainPunctuation(rawValue).split(u',');
    for (QString& field : fields)
        field = field.trimmed();
    // 分步 and 淘汰=N close the line when they are there, in either order.
    if (!fields.isEmpty() && fields.last() == QStringLiteral("分步")) {
        round.stepwise = true;
        fields.removeLast();
    }
    // At most three digits, so toInt cannot overflow; "淘汰=2" and "淘汰=2队" both give 2, and 0 is
    // refused below.
    static const QRegularExpression eliminateForm(QStringLiteral("^淘汰\\s*=\\s*(\\d{1,3})(\\s*队)?$"));
    if (!fields.isEmpty() && fields.last().startsWith(QStringLiteral("淘汰"))) {
        const QRegularExpressionMatch match = eliminateForm.match(fields.last());
        if (!match.hasMatch() || match.captured(1).toInt() < 1)
            return fail(QStringLiteral("“%1”看不懂").arg(excerpt(fields.last())),
                        QStringLiteral("行末写 淘汰=2 这样的正整数（这个环节结束时分数最低的 2 队出局）"));
        round.eliminate = match.captured(1).toInt();
        fields.removeLast();
    }
    // For "分步,淘汰=2" the first check saw 淘汰=2 at the end, so 分步 comes last only now. A repeated 分步
    // is not taken a second time and stays among the points.
    if (!fields.isEmpty() && fields.last() == QStringLiteral("分步") && !round.stepwise) {
        round.stepwise = true;
        fields.removeLast();
    }
    // Group, kind, count and time are required of every round. Whether points must follow depends
    // on the kind and is checked further down.
    if (fields.size() < 4)
        return fail(QStringLiteral("“%1”少了几项").arg(excerpt(rawValue.trimmed())), kLineForm);

    round.group = fields[0];
    if (round.group.isEmpty())
        return fail(QStringLiteral("组别是空的"), kLineForm);
    const std::optional<RoundPlan::Kind> kind = roundKindNamed(fields[1]);
    if (!kind)
        return fail(QStringLiteral("环节类型“%1”不认识").arg(excerpt(fields[1])), QStringLiteral("必答、抢答、风险、选答或评委"));
    round.kind = *kind;

    // "每队2题" gives perTeam and 2, "共10题" gives a total of 10. The prefix is required, since a bare
    // number would not say which is meant.
    static const QRegularExpression countForm(QStringLiteral("^(每队|共)\\s*(\\d{1,4})\\s*题?$"));
    const QRegularExpressionMatch count = countForm.match(fields[2]);
    if (!count.hasMatch() || count.captured(2).toInt() < 1 || count.captured(2).toInt() > kMaxRoundQuestions)
        return fail(QStringLiteral("题数“%1”看不懂").arg(excerpt(fields[2])),
                    QStringLiteral("每队2题（每队各答 2 题）或 共10题（整个环节 10 题），最多 %1 题").arg(kMaxRoundQuestions));
    round.perTeam = count.captured(1) == QStringLiteral("每队");
    round.count = count.captured(2).toInt();

    static const QRegularExpression secondsForm(QStringLiteral("^(\\d{1,5})\\s*(秒)?$"));
    const QRegularExpressionMatch seconds = secondsForm.match(fields[3]);
    // Zero is stored only for the words 不计时; "0秒" is refused, so a mistyped time cannot silently
    // turn the clock off.
    if (fields[3] == QStringLiteral("不计时")) {
        round.seconds = 0;
    } else if (seconds.hasMatch() && seconds.captured(1).toInt() >= 1 && seconds.captured(1).toInt() <= kMaxRoundSeconds) {
        round.seconds = seconds.captured(1).toInt();
    } else {
        return fail(QStringLiteral("答题时间“%1”看不懂").arg(excerpt(fields[3])),
                    QStringLiteral("30秒 这样的秒数（1 到 %1），或 不计时").arg(kMaxRoundSeconds));
    }

    // The split also cut the points at their commas, so they are joined again: "10", "-10", "-10"
    // become "10,-10,-10". With exactly four fields the result is empty.
    const QString points = fields.mid(4).join(u',');
    if (round.kind == RoundPlan::Kind::Judges) {
        if (!points.isEmpty())
            return fail(QStringLiteral("评委环节后面多了“%1”").arg(excerpt(points)),
                        QStringLiteral("评委环节不写计分（评委打的分就是得分），例如 第五环节=评委题,评委,每队1题,120秒"));
        round.rule = GroupRule{};
        return round;
    }
    if (points.isEmpty())
        return fail(QStringLiteral("%1环节没有写计分").arg(roundKindName(round.kind)), ruleExample(round.kind));
    QString what;
    bool stakes = false;
    const std::optional<GroupRule> rule = ContestRulesLines::parseRuleValue(points, &what, &stakes);
    if (!rule)
        return fail(what, ruleExample(round.kind));
    // The rule parser sees only the value, not the kind of round, so a well-formed value can still
    // be the wrong sort: "10/20/30" is refused for a 必答 round.
    if (rule->kind != ruleKindFor(round.kind))
        return fail(QStringLiteral("%1环节的计分不能写成“%2”").arg(roundKindName(round.kind), excerpt(points)),
                    ruleExample(round.kind));
    round.rule = *rule;
    return round;
}

// The inverse of parseRoundLine, with fields in the order it reads them, for example
// "第一环节=必答题,必答,每队2题,30秒,10,0".
QString roundLineText(const RoundPlan& round)
{
    QStringList fields{
        round.group, roundKindName(round.kind),
        QStringLiteral("%1%2题").arg(round.perTeam ? QStringLiteral("每队") : QStringLiteral("共")).arg(round.count),
        round.seconds > 0 ? QStringLiteral("%1秒").arg(round.seconds) : QStringLiteral("不计时")};
    // The form of the points follows rule.kind, not the round's kind. The two must agree as
    // ruleKindFor says, or the line will be refused when read back.
    if (round.kind != RoundPlan::Kind::Judges) {
        if (round.rule.kind == GroupRule::Kind::Stakes) {
            QStringList stakes;
            for (const qint64 stake : round.rule.stakes)
                stakes << QString::number(stake);
            // A single stake of 20 is written "20/": without the slash nothing would mark the
            // number as a stake.
            fields << (stakes.size() == 1 ? stakes.first() + u'/' : stakes.join(u'/'));
        } else {
            fields << QString::number(round.rule.right) << QString::number(round.rule.wrong);
            if (round.rule.kind == GroupRule::Kind::BuzzIn)
                fields << QString::number(round.rule.foul);
        }
    }
    // The closing marks go after the points because the parser takes them off the end, and each is
    // left out when it is not set.
    if (round.eliminate > 0)
        fields << QStringLiteral("淘汰=%1").arg(round.eliminate);
    if (round.stepwise)
        fields << QStringLiteral("分步");
    return round.name + u'=' + fields.join(u',');
}

QString roundRuleSummary(const RoundPlan& round)
{
    QString text = roundKindName(round.kind) + u' '
                 + QStringLiteral("%1%2题").arg(round.perTeam ? QStringLiteral("每队") : QStringLiteral("共")).arg(round.count);
    if (round.seconds > 0)
        text += QStringLiteral("，每题%1秒").arg(round.seconds);
    // Chosen by the round's kind, unlike the written line, so a judges' round never shows the
    // default points its unused rule holds.
    switch (round.kind) {
    case RoundPlan::Kind::Judges:
        text += QStringLiteral("；评委打分");
        break;
    case RoundPlan::Kind::Stakes: {
        QStringList stakes;
        for (const qint64 stake : round.rule.stakes)
            stakes << QString::number(stake);
        text += QStringLiteral("；押 %1 分，答对加、答错扣，可以弃权").arg(stakes.join(u'、'));
        break;
    }
    case RoundPlan::Kind::BuzzIn:
        text += QStringLiteral("；答对 %1 分，答错 %2 分，犯规 %3 分")
                    .arg(round.rule.right)
                    .arg(round.rule.wrong)
                    .arg(round.rule.foul);
        break;
    default:
        text += QStringLiteral("；答对 %1 分，答错 %2 分").arg(round.rule.right).arg(round.rule.wrong);
    }
    if (round.eliminate > 0)
        text += QStringLiteral("；结束时淘汰 %1 队").arg(round.eliminate);
    if (round.stepwise)
        text += QStringLiteral("；先出题面，再出选项，最后出答案");
    return text;
}
