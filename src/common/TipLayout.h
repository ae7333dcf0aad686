#ifndef QKL_COMMON_TIPLAYOUT_H_
#define QKL_COMMON_TIPLAYOUT_H_

#include <optional>
#include <string_view>
#include <vector>

// The geometry of the tip overlay (loading, empty and failed states of a list) and the timing
// of the progress overlay's text tips, apart from the views that show them.
// Thread-safe (no state).

namespace qkl {

// Tops of the views stacked in a tip view `tipHeight` points high, in order. The group starts
// at min(90, (tipHeight - sum of heights - 18 x (n - 1)) / 2); each view follows the previous
// one 3 points lower, the action button (`buttonIndex`) 8 points lower.
std::vector<double> tipViewTops(double tipHeight, const std::vector<double>& heights,
                                std::optional<size_t> buttonIndex = std::nullopt);

// Where a tip goes on a table: right under the table header (`headerHeight`), as wide as the
// table, at least 200 points high. When the table is lower than that, a filler footer of
// `footerHeight` points lets the table scroll the tip into view; never negative.
struct TableTipPlacement {
  double y = 0;
  double height = 0;
  std::optional<double> footerHeight;  // none: no filler footer
};
TableTipPlacement tableTipPlacement(double tableHeight, double headerHeight, double contentHeight);

// Seconds a text tip stays: 0.7 x (1 + (n - 4) / 4) with n the UTF-16 length capped at 30,
// never below 0 (0.7 s for four units, 5.25 s from 30 on).
double textTipDuration(std::string_view text);

}  // namespace qkl

#endif  // QKL_COMMON_TIPLAYOUT_H_
