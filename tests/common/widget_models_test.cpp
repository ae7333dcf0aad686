// The Qt-free models of the input, photo, container, popover and picker views.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "common/AddImageGrid.h"
#include "common/CropGeometry.h"
#include "common/DataPickerSelection.h"
#include "common/EmojiGrid.h"
#include "common/EmotionsModule.h"
#include "common/FreeCropBox.h"
#include "common/PageSwipeLayout.h"
#include "common/PopoverLayout.h"
#include "platform/JpegScaler.h"

namespace qkl {
namespace {

// Checks plain value models against worked numbers, with no application or window. Literal sizes,
// rectangles and texts go in, and the results are compared with literals, so a changed margin or
// rounding shows up here. The emoji grid is fed the count of 87 that the first test pins for the
// emoji list. Crop boxes and picker selections keep state between calls, so there the order of
// calls is part of what is checked.
TEST(EmotionsModuleTest, KeyboardOrderAndLengths) {
  const EmotionsModule& module = EmotionsModule::shareInstance();
  ASSERT_EQ(module.emotions().size(), 87u);
  EXPECT_EQ(module.emotions().front(), "😊");
  EXPECT_EQ(module.emotions()[30], "❤");
  EXPECT_EQ(module.emotions().back(), "👂");
  // Lengths count UTF-16 units: ❤ lies below U+10000 and takes one, 😊 lies above it and takes two.
  // Nine of the 87 entries take one, so deleting a fixed two units would also remove the character
  // before a ❤.
  EXPECT_EQ(module.emotionLength().at("❤"), 1);
  EXPECT_EQ(module.emotionLength().at("😊"), 2);
  EXPECT_EQ(module.emotionLength().count("a"), 0u);
  int single = 0;
  for (const auto& [emoji, length] : module.emotionLength()) single += length == 1;
  EXPECT_EQ(single, 9);
}

TEST(EmojiGridTest, PagesPerScreenClassEndWithTheDeleteKey) {
  struct Case {
    std::optional<std::pair<int, int>> mode;
    double width;
    std::vector<int> emojiPerPage;
  };
  // Each full page has three rows and gives its last cell to the delete key: 8 columns leave 24 -
  // 1 = 23 emoji, 9 leave 26, 7 leave 20. The last page holds the rest, 87 - 3 * 23 = 18. With no
  // display mode, a width of 320 gives the same pages as 640 x 1136.
  for (const Case& c : {Case{std::pair{750, 1334}, 375, {23, 23, 23, 18}},
                        Case{std::pair{1242, 2208}, 414, {26, 26, 26, 9}},
                        Case{std::pair{640, 1136}, 320, {20, 20, 20, 20, 7}},
                        Case{std::nullopt, 320, {20, 20, 20, 20, 7}}}) {
    const EmojiGrid grid = EmojiGrid::forDisplayMode(c.mode, c.width);
    ASSERT_EQ(grid.pages(87), static_cast<int>(c.emojiPerPage.size()));
    int next = 0;
    for (int page = 0; page < grid.pages(87); ++page) {
      const auto cells = grid.cellsOfPage(page, 87);
      ASSERT_FALSE(cells.empty());
      EXPECT_TRUE(cells.back().isDelete);
      EXPECT_EQ(cells.back().tag, EmojiGrid::kDeleteTag);
      ASSERT_EQ(static_cast<int>(cells.size()) - 1, c.emojiPerPage[static_cast<size_t>(page)]) << page;
      // Tags run on from page to page, so a tag is the emoji's index in the whole list, not its
      // place on the page. The loop stops before the delete key, which has a tag of its own.
      for (size_t i = 0; i + 1 < cells.size(); ++i) EXPECT_EQ(cells[i].tag, next++);
    }
    EXPECT_EQ(next, 87);
  }
  EXPECT_DOUBLE_EQ(EmojiGrid::forDisplayMode(std::nullopt, 320).cellSize, 43);
  // Page 4 of 8 columns: the delete key is the 19th cell, in row 2, column 2.
  const auto last = EmojiGrid::forDisplayMode(std::pair{750, 1334}, 375).cellsOfPage(3, 87);
  EXPECT_EQ(last[18], (EmojiGrid::Cell{2, 2, true, EmojiGrid::kDeleteTag}));
}

TEST(AddImageGridTest, TilesRowsAndHeight) {
  // Both sides fit four tiles to a row with 32 points left for margins and gaps: (320 - 32) / 4 =
  // 72, and (375 - 32) / 4 = 85.75, rounded to 86.
  EXPECT_EQ(AddImageGrid::tileSide(320), 72);
  EXPECT_EQ(AddImageGrid::tileSide(375), 86);
  const double side = 86;
  // Below the limit one tile more than the photos is counted, so an empty grid still has one. At
  // the limit of 9 the extra tile goes and the count stays 9.
  EXPECT_EQ(AddImageGrid::tileCount(0, 9), 1);
  EXPECT_EQ(AddImageGrid::height(0, 9, side), side + 20);
  EXPECT_EQ(AddImageGrid::tileCount(3, 9), 4);
  EXPECT_EQ(AddImageGrid::rows(3, 9), 1);
  // Rows follow from tiles, not photos: 4 photos make 5 tiles, one more than a row holds. The
  // height is then 2 * 86 + 4 + 20 = 196, with one gap of 4 between the rows and 20 around them.
  EXPECT_EQ(AddImageGrid::rows(4, 9), 2);
  EXPECT_EQ(AddImageGrid::height(4, 9, side), 2 * side + 4 + 20);
  EXPECT_EQ(AddImageGrid::tileCount(9, 9), 9);
  EXPECT_EQ(AddImageGrid::rows(9, 9), 3);
  // More photos than room: the first ones up to the limit.
  EXPECT_EQ(AddImageGrid::room(7, 5, 9), 2);
  EXPECT_EQ(AddImageGrid::room(9, 5, 9), 0);
  EXPECT_EQ(AddImageGrid::room(0, 3, 9), 3);
}

TEST(CropGeometryTest, WindowMasksAndInsetsOfARatio) {
  // The window is as wide as the screen: 375 / 2.7 = 138.89 high. The masks share the rest evenly,
  // (667 - 138.89) / 2 = 264.06, and the top inset is 20 less than its mask.
  const CropGeometry g = CropGeometry::make(375, 667, 2.7, 1000, 750);
  EXPECT_NEAR(g.cropHeight, 138.89, 0.01);
  EXPECT_NEAR(g.maskHeight, 264.06, 0.01);
  EXPECT_NEAR(g.insetTop, 244.06, 0.01);
  EXPECT_NEAR(g.insetBottom, 264.06, 0.01);
  // The image covers the window in both directions.
  EXPECT_GE(g.imageWidth, 375 - 1e-9);
  EXPECT_GE(g.imageHeight, g.cropHeight - 1e-9);
  // The larger of the two fits wins: 375 / 1000 = 0.375 by width against 138.89 / 750 = 0.185 by
  // height. The smaller one would leave part of the window uncovered.
  EXPECT_NEAR(g.scale, 0.375, 1e-9);
}

TEST(CropGeometryTest, CropTakesWhatLiesUnderTheWindow) {
  // A photo whose left half is red and right half blue, 200 x 100 pixels.
  RgbImage photo{200, 100, {}};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      // Three bytes a pixel, row after row with no padding. The lookup further down counts on the
      // same layout in the cropped image.
      photo.pixels.insert(photo.pixels.end(), {static_cast<uint8_t>(x < 100 ? 255 : 0), 0, static_cast<uint8_t>(x < 100 ? 0 : 255)});
    }
  }
  // Window 100 x 50 points, image frame twice as large as the photo's halves: the window shows
  // the right quarter and a black strip where the photo ends.
  const RgbImage out = cropPhoto(photo, {-150, 0, 200, 100}, 100, 50, 2);
  ASSERT_EQ(out.width, 200);
  ASSERT_EQ(out.height, 100);
  auto at = [&](int x, int y) {
    const uint8_t* p = out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // Pixel 10 is point 5 at scale 2. The frame starts at -150, so that is photo column 155, in the
  // blue half. Pixel 150 is point 75, past the frame's right edge at -150 + 200 = 50, and stays
  // black.
  EXPECT_EQ(at(10, 10), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(at(150, 10), (std::array<int, 3>{0, 0, 0}));
  // An empty photo gives a black window of the right size, and it encodes.
  const RgbImage black = cropPhoto(RgbImage{}, {0, 0, 10, 10}, 375, 138.89, 2);
  EXPECT_EQ(black.width, 750);
  // 138.89 * 2 = 277.78 is rounded to whole pixels, not cut off to 277.
  EXPECT_EQ(black.height, 278);
  const auto jpeg = encodeCroppedPhoto(black, 375, 375, 0.8);
  ASSERT_TRUE(jpeg.has_value());
  const auto decoded = JpegScaler::decode(*jpeg);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 375);
  // The 375 x 375 passed to the encoder is a box to fit into, not the size of the result: 750 x
  // 278 is halved to 375 x 139 and keeps its proportions.
  EXPECT_EQ(decoded->height, 139);
  EXPECT_FALSE(encodeCroppedPhoto(RgbImage{}, 10, 10, 0.8).has_value());
}

TEST(FreeCropBoxTest, DragsStayInsideThePhotoAndAboveTheSmallestSide) {
  using R = FreeCropBox::Rect;
  constexpr unsigned kTopLeft = FreeCropBox::kTop | FreeCropBox::kLeft;
  const R start{100, 100, 200, 100};
  struct Case {
    unsigned handle;
    double dx, dy;
    R want;
  };
  // An edge that is not held stays where it is. With the right edge at 300, pulling the left one
  // by 190 would leave a width of 10, so it stops at 300 - 40 = 260. A move keeps the size and
  // stops the origin at 400 - 200 = 200.
  const Case cases[] = {
      {FreeCropBox::kMove, 50, 20, {150, 120, 200, 100}},
      {FreeCropBox::kMove, 500, -500, {200, 0, 200, 100}},  // stops at the photo's edges
      {kTopLeft, -30, -40, {70, 60, 230, 140}},
      {kTopLeft, -500, -500, {0, 0, 300, 200}},
      {FreeCropBox::kRight, -190, 0, {100, 100, 40, 100}},  // no narrower than the smallest side
      {FreeCropBox::kBottom, 0, 500, {100, 100, 200, 200}},
      {FreeCropBox::kLeft, 190, 0, {260, 100, 40, 100}},
  };
  for (const Case& c : cases) {
    FreeCropBox box(400, 300);
    // The offsets count from the rectangle at the start of the drag, not from the last step, so a
    // drag that ran past an edge does not lose its place when it comes back.
    box.drag(start, c.handle, c.dx, c.dy, 40);
    EXPECT_EQ(box.rect(), c.want) << c.handle << " " << c.dx << " " << c.dy;
  }
}

TEST(FreeCropBoxTest, HandlesUnderAPoint) {
  FreeCropBox box(400, 300);
  box.setRect({100, 100, 200, 100});
  // The reach counts on both sides of an edge: (102, 98) lies 2 above the top edge and still takes
  // the corner. The two handles are bits, joined with a bitwise or.
  EXPECT_EQ(box.handleAt(102, 98, 10), FreeCropBox::kLeft | FreeCropBox::kTop);
  EXPECT_EQ(box.handleAt(305, 150, 10), FreeCropBox::kRight);
  EXPECT_EQ(box.handleAt(200, 199, 10), FreeCropBox::kBottom);
  EXPECT_EQ(box.handleAt(200, 150, 10), FreeCropBox::kMove);
  EXPECT_EQ(box.handleAt(50, 150, 10), FreeCropBox::kNone);
  // A rectangle narrower than two reaches: the nearer edge.
  box.setRect({100, 100, 10, 100});
  // The edges lie at 100 and 110, both within reach of 108. The distances are 8 and 2, so the
  // right one is taken.
  EXPECT_EQ(box.handleAt(108, 150, 10), FreeCropBox::kRight);
}

TEST(FreeCropBoxTest, TurnsKeepWhatTheRectangleCovers) {
  FreeCropBox box(400, 300);
  box.setRect({10, 20, 100, 50});
  box.rotate();
  EXPECT_EQ(box.width(), 300);
  EXPECT_EQ(box.height(), 400);
  EXPECT_EQ(box.angle(), 90);
  // The photo's top left corner is now top right.
  EXPECT_EQ(box.rect(), (FreeCropBox::Rect{230, 10, 50, 100}));
  // One turn maps x to 300 - (20 + 50) = 230 and y to the old x, 10, and swaps the sides. Three
  // more turns must bring back the same numbers, with the angle at 0 and not 360.
  for (int i = 0; i < 3; ++i) box.rotate();
  EXPECT_EQ(box.angle(), 0);
  EXPECT_EQ(box.rect(), (FreeCropBox::Rect{10, 20, 100, 50}));

  // Whole pixels, inside the photo, never empty.
  box.setRect({0.4, 0.6, 0.2, 0.1});
  EXPECT_EQ(box.pixelRect(), (FreeCropBox::Rect{0, 1, 1, 1}));
  FreeCropBox tiny(0, 0);
  // A photo without size still gives one pixel, so a caller must not take the result as proof that
  // there is a pixel to read.
  EXPECT_EQ(tiny.pixelRect(), (FreeCropBox::Rect{0, 0, 1, 1}));
}

TEST(PageSwipeLayoutTest, TitleWidthsStretchAndIndicatorFollowsTheDrag) {
  const PageSwipeLayout stretched = PageSwipeLayout::make({40.0, 60.0, 50.0}, 320);
  ASSERT_EQ(stretched.widths.size(), 3u);
  // Each title gets 20 points of padding before the stretch: 60 + 80 + 70 = 210, and 60 * 320 /
  // 210 = 91.4. Titles that already overflow the bar keep their padded widths, and a missing title
  // counts as zero wide.
  EXPECT_NEAR(stretched.widths[0], 91.4, 0.05);
  EXPECT_NEAR(stretched.widths[1], 121.9, 0.05);
  EXPECT_NEAR(stretched.widths[2], 106.7, 0.05);
  const PageSwipeLayout wide = PageSwipeLayout::make({200.0, 200.0}, 320);
  EXPECT_EQ(wide.widths, (std::vector<double>{220, 220}));
  const PageSwipeLayout untitled = PageSwipeLayout::make({std::nullopt, 80.0}, 50);
  EXPECT_EQ(untitled.widths, (std::vector<double>{20, 100}));

  const PageSwipeLayout two = PageSwipeLayout::make({40.0, 60.0}, 100);
  const auto half = two.dragging(0, 160, 320);
  ASSERT_TRUE(half.has_value());
  // The padded widths are 60 and 80. Halfway, the indicator has gone half of the first width, 30,
  // and its own width is midway between the two, 70.
  EXPECT_DOUBLE_EQ(half->x, 30);
  EXPECT_DOUBLE_EQ(half->width, 70);
  // No value means there is nothing to move: the offset is still that of the starting page, or, in
  // the next line, the starting page does not exist.
  EXPECT_FALSE(two.dragging(0, 0, 320).has_value());
  EXPECT_FALSE(two.dragging(2, 10, 320).has_value());
  // Back from page 1 halfway to page 0.
  const auto back = two.dragging(1, 160, 320);
  ASSERT_TRUE(back.has_value());
  EXPECT_DOUBLE_EQ(back->width, 70);
  EXPECT_DOUBLE_EQ(back->x, 60 - 0.5 * 70);
  EXPECT_DOUBLE_EQ(two.resting(1)->x, 60);
  // The page is rounded down: 959 / 320 is just under 3 and still gives page 2.
  EXPECT_EQ(PageSwipeLayout::pageAt(959, 320), 2);
}

TEST(PopoverLayoutTest, SizeAndPositionKeepTheBubbleOnScreen) {
  EXPECT_EQ(PopoverLayout::width({20}), 200);
  // The text gets 72 points more, 150 + 72 = 222, but the bubble is never narrower than 200.
  // Heights are 44 a row plus 12, with at least one row; five rows get 224 instead of 232.
  EXPECT_EQ(PopoverLayout::width({150}), 222);
  EXPECT_EQ(PopoverLayout::height(0), 56);
  EXPECT_EQ(PopoverLayout::height(1), 56);
  EXPECT_EQ(PopoverLayout::height(4), 188);
  EXPECT_EQ(PopoverLayout::height(5), 224);

  const PopoverLayout left = PopoverLayout::make({10, 40, 20, 20}, 320, 568, 200, 56);
  // The bubble would be centred under the source at x = 20, but keeps 5 points from the screen's
  // edge, so its centre is 5 + 100. The arrow is measured inside the bubble: 20 - 5 = 15.
  EXPECT_DOUBLE_EQ(left.frame.x + left.frame.width / 2, 105);
  EXPECT_DOUBLE_EQ(left.arrowRect.x + left.arrowRect.width / 2, 15);
  EXPECT_DOUBLE_EQ(left.frame.y, 60);
  const PopoverLayout edge = PopoverLayout::make({0, 40, 12, 20}, 320, 568, 200, 56);
  // The source's centre, 6, would put the arrow at 1 inside the bubble; it is held at 8.
  EXPECT_DOUBLE_EQ(edge.arrowRect.x + edge.arrowRect.width / 2, 8);
  const PopoverLayout right = PopoverLayout::make({290, 40, 20, 20}, 320, 568, 200, 56);
  EXPECT_DOUBLE_EQ(right.frame.x + right.frame.width / 2, 215);
  // Near the bottom the bubble moves up.
  const PopoverLayout low = PopoverLayout::make({100, 540, 20, 20}, 320, 568, 200, 56);
  // Below the source the bubble would end at 560 + 56 = 616. It ends 5 points above the screen's
  // bottom instead.
  EXPECT_DOUBLE_EQ(low.frame.y + low.frame.height, 563);
  // The body excludes the arrow.
  EXPECT_FALSE(left.contentRect.contains(left.arrowRect.x + 5, 3));
  EXPECT_TRUE(left.contentRect.contains(1, 7));
}

TEST(DataPickerSelectionTest, ChosenTextPositionAndDone) {
  std::vector<std::pair<int, int>> turns;
  DataPickerSelection selection({{"语文", "数学", "英语", "数学"}, {"上", "下"}});
  selection.setTurnWheel([&](int section, int row) { turns.emplace_back(section, row); });
  selection.setSelecedContent("数学");
  // A text that occurs twice turns the wheel to both rows in order, so the wheel is left at the
  // last one, row 3.
  EXPECT_EQ(turns, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
  turns.clear();
  selection.prepareDone();  // a chosen text: kept
  EXPECT_EQ(selection.selecedContent(), "数学");
  EXPECT_FALSE(selection.selectedIndexPath().has_value());

  selection.setSelectedIndexPath(DataPickerSelection::Position{1, 5});
  // Section 1 has two rows, so row 5 turns no wheel, yet the position is stored as given. Code
  // that reads it back must check the range itself.
  EXPECT_TRUE(turns.empty());
  EXPECT_EQ(selection.selectedIndexPath(), (DataPickerSelection::Position{1, 5}));

  // The vector type is spelled out because a lone braced pair of string literals also fits
  // constructors that take two iterators.
  DataPickerSelection fresh(std::vector<std::vector<std::string>>{{"语文", "数学"}});
  fresh.prepareDone();
  // With nothing chosen, finishing takes the first row of the first section, as text and as
  // position. Without sections both stay empty.
  EXPECT_EQ(fresh.selecedContent(), "语文");
  EXPECT_EQ(fresh.selectedIndexPath(), (DataPickerSelection::Position{0, 0}));

  DataPickerSelection empty;
  empty.prepareDone();
  EXPECT_FALSE(empty.selecedContent().has_value());
  EXPECT_FALSE(empty.selectedIndexPath().has_value());

  DataPickerSelection turned(std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d"}});
  turned.didSelect(1, 1);
  EXPECT_EQ(turned.selecedContent(), "d");
  EXPECT_EQ(turned.selectedIndexPath(), (DataPickerSelection::Position{1, 1}));
}

}  // namespace
}  // namespace qkl
