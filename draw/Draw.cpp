#include "draw/Draw.h"

#include "app/ApplicationState.h"
#include "bank/QuestionBank.h"
#include "core/Schema.h"
#include "draw/Presentation.h"
#include "ui/MainWindow.h"
#include "ui/Notice.h"

#include <QLabel>
#include <random>

bool presetKey(int keyCode)
{
    struct Preset {
        int code;
        int one, two, three, off;
    };
    static constexpr Preset kPresets[] = {
        {65, 1, 0, 0, 0}, // A
        {83, 0, 1, 0, 0}, // S
        {68, 0, 0, 1, 0}, // D
        {70, 0, 0, 0, 1}, // F
    };
    for (const Preset& p : kPresets) {
        if (p.code != keyCode)
            continue;
        applicationState.presetOne = p.one;
        applicationState.presetTwo = p.two;
        applicationState.presetThree = p.three;
        applicationState.presetOff = p.off;
        return true;
    }
    return false;
}

namespace {

const QString kDrawn = QStringLiteral("是否抽过");

void openGroupCandidates(QuestionBank& bank)
{
    RecordSet& r = bank.记录集1;
    r.close();
    r.setConnection(&bank.数据库连接1);
    r.open(kQuestionTable, Condition{kDrawn, 0});
    r.filter({QStringLiteral("组别"), applicationState.currentGroup});
}

// A pending preset narrows the group's undrawn questions to its flag. When
// none is flagged the draw stays an ordinary one, so a preset never leaves
// the audience facing an empty screen. The preset is used up either way.
void applyPreset(QuestionBank& bank, int& pending, const QString& flagColumn)
{
    if (pending == 1) {
        pending = 0;
        bank.记录集1.filter({flagColumn, 1});
        if (bank.记录集1.recordCount() == 0)
            openGroupCandidates(bank);
    }
    bank.记录集1.callQ();
}

} // namespace

void drawQuestion(MainWindow& window)
{
    window.透明标签题型->setVisible(true);
    window.透明标签题干->setVisible(true);
    window.标签答案->setVisible(false);

    QuestionBank& bank = window.bank;
    RecordSet& r = bank.记录集1;
    openGroupCandidates(bank);
    r.callP();
    r.callQ();
    if (applicationState.presetOff == 1)
        r.callQ();
    applyPreset(bank, applicationState.presetOne, QStringLiteral("是否作弊一"));
    applyPreset(bank, applicationState.presetTwo, QStringLiteral("是否作弊二"));
    applyPreset(bank, applicationState.presetThree, QStringLiteral("是否作弊三"));

    // The generator was seeded once from a real entropy source; reseeding it
    // with a fixed seed here would make every draw of the same size pick the
    // same position. The pick is uniform over the candidates.
    if (!r.goToRandom(window.randomGenerator)) {
        // Nothing left to draw: nothing is marked, and nothing stale stays on screen.
        window.透明标签题型->clear();
        window.透明标签题干->clear();
        window.标签答案->clear();
        r.close();
        return;
    }
    readCurrentQuestion(r);
    presentQuestion(window, *window.透明标签题干);

    QString error;
    if (!r.writeBool(kDrawn, true, &error))
        showNotice(&window, QStringLiteral("这道题没能标记为已抽过，下次可能再被抽到：") + error);
    r.close();
}
