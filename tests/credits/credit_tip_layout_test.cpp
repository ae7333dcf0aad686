// Where the credit tip stands: the strip over hosts of several sizes, the text and the flower.

#include <gtest/gtest.h>

#include "credits/CreditTipLayout.h"

namespace qkl {
namespace {

TEST(CreditTipLayoutTest, StripIsInsetAndAboveTheMiddle) {
  using Rect = CreditTipLayout::Rect;
  struct Case {
    double width, height;
    Rect strip;
  };
  for (const Case& c : {Case{375, 667, Rect{16, 279.5, 343, 48}}, Case{1280, 1024, Rect{16, 458, 1248, 48}},
                        Case{20, 100, Rect{10, -4, 0, 48}}}) {
    EXPECT_EQ(CreditTipLayout::strip(c.width, c.height), c.strip) << c.width;
  }
  const Rect text = CreditTipLayout::text(343, 48, 100, 20);
  EXPECT_EQ(text, (Rect{133.5, 14, 100, 20})) << "12 right of the middle";
  EXPECT_EQ(CreditTipLayout::icon(text, 48), (Rect{104.5, 12, 24, 24})) << "5 left of the text";
}

}  // namespace
}  // namespace qkl
