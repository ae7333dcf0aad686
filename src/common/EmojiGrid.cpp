/*
 * Computes the emotion keyboard's grid metrics for a display mode and, from them, the page count
 * and the cells of one page.
 */
#include "common/EmojiGrid.h"

namespace qkl {

EmojiGrid EmojiGrid::forDisplayMode(std::optional<std::pair<int, int>> pixels, double screenWidth) {
  EmojiGrid grid;
  if (pixels == std::pair{750, 1334}) {
    grid.columns = 8;
    grid.pageWidth = 344;
  } else if (pixels == std::pair{1242, 2208}) {
    grid.columns = 9;
    grid.pageWidth = 387;
  } else {
    grid.columns = 7;
    grid.pageWidth = 301;
    grid.cellSize = screenWidth * 0.134375;
  }
  return grid;
}

int EmojiGrid::pages(int emojiCount) const {
  const int perPage = emojiPerPage();
  return emojiCount <= 0 ? 0 : (emojiCount + perPage - 1) / perPage;
}

// With 87 emoji and 7 columns a page holds 20, so page 4 starts at index 80: seven emoji, then the
// delete key where `k` reaches 87, and the next cell ends the page early.
std::vector<EmojiGrid::Cell> EmojiGrid::cellsOfPage(int page, int emojiCount) const {
  std::vector<Cell> cells;
  const int perPage = emojiPerPage();
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int position = r * columns + c;
      const int k = page * perPage + position;
      if (k > emojiCount) return cells;
      const bool isDelete = position == perPage || k == emojiCount;
      cells.push_back({r, c, isDelete, isDelete ? kDeleteTag : k});
    }
  }
  return cells;
}

}  // namespace qkl
