// The buttons under another user's particulars, drawn offscreen.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "contacts/screens/PersonalFooterView.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// The blue picture behind "发消息" is drawn in nine parts: at the width of a phone its small round
// corners keep their size, where a picture scaled whole rounds each end over a seventh of the width.
TEST(PersonalFooterViewTest, TheChatButtonsPictureKeepsItsCornersWhenStretched) {
  test::ApplicationScope app;
  PersonalFooterView footer(true, true);
  footer.resize(375, footer.preferredHeight());
  footer.show();
  test::settle();
  ASSERT_NE(footer.chatButton(), nullptr);
  ASSERT_EQ(footer.chatButton()->width(), 345);
  const QImage image = footer.chatButton()->grab().toImage();
  const double scale = image.devicePixelRatio();
  auto isBlue = [&](int x, int y) {
    const QColor c = image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
    return std::abs(c.red() - 0x42) < 8 && std::abs(c.green() - 0x73) < 8 && std::abs(c.blue() - 0x9a) < 8;
  };
  for (auto [x, y] : {std::pair{6, 1}, std::pair{338, 1}, std::pair{6, 42}, std::pair{338, 42}, std::pair{20, 22}}) {
    EXPECT_TRUE(isBlue(x, y)) << x << "," << y << " " << image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale)).name().toStdString();
  }
}

}  // namespace
}  // namespace qkl
