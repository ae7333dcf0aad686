#ifndef QKL_NEWS_QKLNEWSLISTCELLHEIGHT_H_
#define QKL_NEWS_QKLNEWSLISTCELLHEIGHT_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class QKLNews;

namespace qkl {

class TextMeasurer;

// The texts of a news row and its height, without Qt. The title is followed by the "vote" mark
// (an inline picture one character wide) for an article of type 1; the cover's room is counted
// whether or not the article has a cover.
struct QKLNewsListCellHeight {
  static constexpr double kTitleFont = 16;
  static constexpr double kSummaryFont = 14;
  // The room the inline "vote" mark takes, as text.
  static constexpr const char* kVoteMark = "\u3000";

  // The title as measured: the title, and the mark for a vote.
  static std::string titleText(const QKLNews& news);
  // ceil(title + summary heights at width - 24 + the cover (width - 24) x 154 / 393 + 70.5); a
  // missing measurer measures texts as 0 high.
  static double heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer);
  static double coverHeight(double width) { return (width - 24) * 154 / 393; }
};

// The heights of a list's rows, kept per article and width while the article's title, summary
// and type stay the same: a table measures every row when it reloads, and a list grown page by
// page would otherwise measure all its rows again for each page.
// Not thread-safe; one per list screen.
class QKLNewsListHeights {
 public:
  double heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer);
  size_t measured() const { return measured_; }

 private:
  struct Kept {
    std::string title;
    std::string summary;
    double height = 0;
  };
  std::map<std::pair<int64_t, double>, Kept> kept_;
  size_t measured_ = 0;  // measurements made, for tests
};

}  // namespace qkl

#endif  // QKL_NEWS_QKLNEWSLISTCELLHEIGHT_H_
