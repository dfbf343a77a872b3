// The tool record of a backup image, as the tool windows' backup views read it.
#include "ToolBackupView.h"
#include "ToolTestSupport.h"
#include "WinComms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(ToolBackupView, TheRecordComesFromTheToolBlockAndTheMotorWordsOfTheImage)
{
    STTOOLDATA sample = SampleToolRecord("BACKUP-TOOL");
    STTOOLDATA unitForm = sample;
    ASSERT_TRUE(TWinComms::ConvertToolRecord(&unitForm, &unitForm, TOOL_GROUP_ALL, 1));
    auto image = std::make_unique<STBACKUPIMAGE>();
    std::memset(image.get(), 0xA5, sizeof *image);   // words beside the blocks must not leak in
    std::memcpy(image->Words + 200, &unitForm, 280);
    std::memcpy(image->Words + 660, reinterpret_cast<const uint8_t *>(&unitForm) + 280, 40);

    const STTOOLDATA t = ToolBackupView::ToolRecordOf(*image);
    EXPECT_FLOAT_EQ(t.Full_scale, 200.5f);
    EXPECT_EQ(t.Override_rate, 1000);
    EXPECT_EQ(t.OverrideUuseFlag, 1);
    EXPECT_EQ(t.ZERO_alowance, 3);
    EXPECT_EQ(t.CAL_alowance, 5);
    EXPECT_EQ(t.TDKind, 3);
    EXPECT_EQ(ToolName(t.Tool_type_name), QStringLiteral("BACKUP-TOOL"));
    EXPECT_EQ(t.enc_base_reso, 2500);   // from R000660 on
    EXPECT_NEAR(t.La_Q16, sample.La_Q16, 1.0 / 65536);   // 16.16 in the unit
}

TEST(ToolBackupView, OpeningKeepsACopyOfTheImageOnlyWhenTheWindowsAreThere)
{
    ToolBackupView::SetImage(nullptr);
    ToolBackupView::OpenerSeam() = nullptr;
    auto image = std::make_unique<STBACKUPIMAGE>();
    image->Words[200] = 7;
    EXPECT_FALSE(ToolBackupView::Available());
    EXPECT_EQ(ToolBackupView::Open(nullptr, *image), nullptr);
    EXPECT_EQ(ToolBackupView::Image(), nullptr);

    int opened = 0;
    ToolBackupView::OpenerSeam() = [&](QWidget *, const STBACKUPIMAGE &seen) -> QWidget * {
        EXPECT_EQ(seen.Words[200], 7);
        ++opened;
        return nullptr;
    };
    ToolBackupView::Open(nullptr, *image);
    image->Words[200] = 8;   // the backup window's image changes later: the view keeps its copy
    ASSERT_NE(ToolBackupView::Image(), nullptr);
    EXPECT_EQ(ToolBackupView::Image()->Words[200], 7);
    EXPECT_EQ(opened, 1);
    ToolBackupView::OpenerSeam() = nullptr;
    ToolBackupView::SetImage(nullptr);
}
