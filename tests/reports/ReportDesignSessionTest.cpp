/*
 * Drives ReportDesignSession directly, without widgets: edits go in by band and element index,
 * undo and redo walk a stack of steps, and a refused edit returns false. The tests use those
 * return values to tell whether a step was recorded.
 */
#include "reports/ReportDesignSession.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Builds an element with the given text and a fixed rect, so two labels differ only by their text
// and changeElement sees a change only when the text differs.
ReportElement label(const QString &text)
{
    ReportElement e;
    e.text = text;
    e.rect = QRectF(1, 1, 30, 6);
    return e;
}

} // namespace

TEST(ReportDesignSession, UndoAndRedoStepThroughEditsAndANewEditDropsTheRedoSteps)
{
    ReportDesignSession s;
    ASSERT_TRUE(s.insertElement(1, label("a")));
    // Typing into one property is one step.
    ASSERT_TRUE(s.changeElement(1, 0, label("ab"), "text:1:0"));
    // The same key "text:1:0" as the call before merges this edit into that step, so the first
    // undo below goes back to "a", not to "ab".
    ASSERT_TRUE(s.changeElement(1, 0, label("abc"), "text:1:0"));
    // An element equal to the current one returns false and records nothing.
    EXPECT_FALSE(s.changeElement(1, 0, label("abc"))) << "no change, no step";

    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.layout().bands[1].elements[0].text, "a");
    ASSERT_TRUE(s.undo());
    // The second undo removes the insert and leaves band 1 empty, so a third undo has nothing left
    // to undo.
    EXPECT_TRUE(s.layout().bands[1].elements.isEmpty());
    EXPECT_FALSE(s.undo());

    ASSERT_TRUE(s.redo());
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(s.layout().bands[1].elements[0].text, "abc");
    // After redo the selection is on band 1, where the redone edits are.
    EXPECT_EQ(s.selectedBand(), 1);
    EXPECT_FALSE(s.redo());

    ASSERT_TRUE(s.undo());
    // A new edit made after an undo discards the pending redo step.
    ASSERT_TRUE(s.deleteSelected());
    EXPECT_FALSE(s.canRedo());
    EXPECT_TRUE(s.isModified());
}

TEST(ReportDesignSession, BandsKeepPrintOrderAndEditsOutsideTheLayoutAreRefused)
{
    ReportDesignSession s;
    ASSERT_TRUE(s.setBandPresent(ReportBand::Summary, true));
    ASSERT_TRUE(s.setBandPresent(ReportBand::Title, true));
    ASSERT_TRUE(s.setBandPresent(ReportBand::GroupHeader, true));
    QList<ReportBand::Kind> kinds;
    for (const ReportBand &b : s.layout().bands)
        kinds << b.kind;
    EXPECT_EQ(kinds, (QList<ReportBand::Kind>{ReportBand::Title, ReportBand::Header, ReportBand::GroupHeader,
                                              ReportBand::Detail, ReportBand::Summary, ReportBand::Footer}));
    EXPECT_FALSE(s.setBandPresent(ReportBand::Title, true));

    EXPECT_FALSE(s.insertElement(99, label("x")));
    EXPECT_FALSE(s.changeElement(0, 5, label("x")));
    EXPECT_FALSE(s.changeBandHeight(-1, 5));
    EXPECT_FALSE(s.moveElementToBand(0, 0, 42, {}));
    s.select(42, 3);
    EXPECT_EQ(s.selectedBand(), -1);
    EXPECT_FALSE(s.deleteSelected());

    s.allowDataSettings = false;
    ReportDataSettings data;
    data.table = "YxTable";
    EXPECT_FALSE(s.setDataSettings(data));
}
