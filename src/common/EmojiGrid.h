#ifndef QKL_COMMON_EMOJIGRID_H_
#define QKL_COMMON_EMOJIGRID_H_

#include <optional>
#include <utility>
#include <vector>

namespace qkl {

// The paging of the emotion keyboard: columns, emoji per page, page width and cell size by the
// screen class, and what each cell of a page holds. Each page has three rows; its last cell is
// the delete key, as is the cell right after the last emoji. A value; thread-safe.
struct EmojiGrid {
  static constexpr int kRows = 3;
  static constexpr int kDeleteTag = 10000;

  // One cell of a page: an emoji (its index in the keyboard's list) or the delete key.
  struct Cell {
    int row = 0;
    int column = 0;
    bool isDelete = false;
    int tag = 0;  // the emoji's index, or kDeleteTag

    bool operator==(const Cell&) const = default;
  };

  int columns = 7;
  double pageWidth = 301;
  double cellSize = 43;

  // The metrics for a screen whose display mode is `pixels` (none when unknown) and whose width
  // is `screenWidth` points: 750 x 1334 gives 8 columns, 1242 x 2208 gives 9, anything else 7.
  static EmojiGrid forDisplayMode(std::optional<std::pair<int, int>> pixels, double screenWidth);

  int emojiPerPage() const { return kRows * columns - 1; }
  // The emoji count divided by the emoji per page, rounded up.
  int pages(int emojiCount) const;
  // The cells of page `page`, row by row.
  std::vector<Cell> cellsOfPage(int page, int emojiCount) const;
};

}  // namespace qkl

#endif  // QKL_COMMON_EMOJIGRID_H_
