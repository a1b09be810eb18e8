/*
 * Replaces the screen reader with scripts that say whether one is active and record what is
 * spoken, then checks the accessible texts and focus policy given to a label.
 */
#include "common/screen_reader.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace tolvane;

TEST(ScreenReader, ScriptDecidesWhetherOneIsActiveAndRecordsWhatIsSpoken) {
    QLabel label("2.6");
    {
        ScreenReaderScript inactive(false);
        EXPECT_FALSE(ScreenReaderActive());
        SpeakText(&label, "not spoken");
        EXPECT_TRUE(inactive.spoken().isEmpty());
        {
            // The inner script takes over from the outer one while it lives; its end brings the
            // inactive state back.
            ScreenReaderScript reader;
            EXPECT_TRUE(ScreenReaderActive());
            SpeakText(&label, "This chart plots INR as a function of time.");
            // Empty text is not recorded, so the list below keeps one entry.
            SpeakText(&label, "");
            EXPECT_EQ(reader.spoken(), QStringList{"This chart plots INR as a function of time."});
        }
        EXPECT_FALSE(ScreenReaderActive());
    }
    SetSpokenText(&label, "Last INR", "last INR date");
    EXPECT_EQ(label.accessibleName(), "Last INR");
    EXPECT_EQ(label.accessibleDescription(), "last INR date");
    SetReaderTabStop(&label, true);
    EXPECT_EQ(label.focusPolicy(), Qt::TabFocus);
    SetReaderTabStop(&label, false);
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
}
