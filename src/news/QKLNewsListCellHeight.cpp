/*
 * Computes the height of a news row from its wrapped title and summary, the cover's room and fixed
 * spacing. The second class keeps each result by article id and width and measures again only when
 * the texts differ.
 */
#include "news/QKLNewsListCellHeight.h"

#include <cmath>

#include "platform/TextMeasurer.h"
#include "protocol/news/NewsTypes.h"

namespace qkl {

std::string QKLNewsListCellHeight::titleText(const QKLNews& news) {
  std::string title = news.title().value_or("");
  if (news.type() == 1) title += kVoteMark;
  return title;
}

double QKLNewsListCellHeight::heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer) {
  const double textWidth = width - 24;
  double th = 0;
  double sh = 0;
  if (measurer) {
    th = measurer->sizeOfText(titleText(news), Font{"", kTitleFont, false}, textWidth).height;
    sh = measurer->sizeOfText(news.summary().value_or(""), Font{"", kSummaryFont, false}, textWidth).height;
  }
  // At width 417 the texts wrap at 393 and the cover takes 154; with no measurer the result is
  // ceil(154 + 70.5) = 225.
  return std::ceil(th + sh + coverHeight(width) + 70.5);
}

double QKLNewsListHeights::heightWithNews(const QKLNews& news, double width, const TextMeasurer* measurer) {
  std::string title = QKLNewsListCellHeight::titleText(news);
  std::string summary = news.summary().value_or("");
  auto [it, added] = kept_.try_emplace({news.newsId(), width});
  Kept& kept = it->second;
  // A new entry holds empty texts and height 0, so without added an article with no title or
  // summary would match it and get 0.
  if (added || kept.title != title || kept.summary != summary) {
    kept.height = QKLNewsListCellHeight::heightWithNews(news, width, measurer);
    kept.title = std::move(title);
    kept.summary = std::move(summary);
    ++measured_;
  }
  return kept.height;
}

}  // namespace qkl
