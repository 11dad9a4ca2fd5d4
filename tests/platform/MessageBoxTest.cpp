#include "platform/MessageBox.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxTest, TextAlwaysGoesToStandardError)
{
    // The tests run with the dummy video driver: no dialog, only the text.
    testing::internal::CaptureStderr();
    platform::showMessageBox("The Halvane Runtime Package is not present or not registered.", "Halvane");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Halvane: The Halvane Runtime Package is not present or not registered.\n");
}

TEST(MessageBoxTest, LineBreaksAndCodePages)
{
    struct {
        std::string in, out;
    } cases[] = {
        {"DirectDraw Error\r(no mode)", "DirectDraw Error\n(no mode)"},
        {"a\r\nb", "a\nb"},
        {"plain", "plain"},
        {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},  // UTF-8 stays
        {"\x83\x65\x83\x58\x83\x67", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},  // CP932 is converted
    };
    for (auto& c : cases) EXPECT_EQ(platform::messageText(c.in), c.out) << c.in;
}

}  // namespace
