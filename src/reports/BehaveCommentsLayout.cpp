/*
 * Lays out teacher comments from top to bottom as measured rectangles, without drawing anything. A
 * running y passes through each comment: a line with author, dot and date, then the wrapped
 * content, then a separator if another comment follows. Where y ends up is the total height, so a
 * change to any gap moves everything below it and the height too.
 */
#include "reports/BehaveCommentsLayout.h"

#include <unordered_map>

#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

const Font BehaveCommentsLayout::kAuthorFont{"", 12, false, false};
const Font BehaveCommentsLayout::kContentFont{"", 14, false, false};

const DateFormatter& BehaveCommentsLayout::sharedDateFormatter() {
  static const DateFormatter formatter("yyyy/MM/dd HH:mm", "", "");
  return formatter;
}

BehaveCommentsLayout BehaveCommentsLayout::make(const std::vector<std::shared_ptr<QKLPerformanceReportComment>>* comments,
                                                double width, const TextMeasurer& measurer, const DateFormatter& dates) {
  BehaveCommentsLayout layout;
  // No list gives the same result as an empty one: no comments and a height of kTop.
  if (!comments) return layout;
  double y = kTop;
  const double contentWidth = width - 2 * kInset;
  // The dot is the same for every comment, and a report's comments come from a few teachers.
  const Size dot = measurer.sizeOfText(kDot, kAuthorFont, 0);
  // Sizes by author text, kept for this call, so a repeated author is measured once.
  std::unordered_map<std::string, Size> authors;
  for (size_t i = 0; i < comments->size(); ++i) {
    const auto& source = (*comments)[i];
    Comment comment;
    if (source && source->createrInfo()) {
      comment.author = source->createrInfo()->nickName().value_or("") + source->createrInfo()->tag().value_or("");
    }
    auto known = authors.find(comment.author);
    if (known == authors.end()) known = authors.emplace(comment.author, measurer.sizeOfText(comment.author, kAuthorFont, 0)).first;
    const Size author = known->second;
    comment.authorRect = {kInset, y, author.width, author.height};
    comment.dotRect = {kInset + author.width + 3, y, dot.width, dot.height};
    // A null entry still takes a slot, with empty author and content and the date of second 0, so
    // positions match the input list.
    const int64_t seconds = source ? source->timestamp() : 0;
    comment.date = dates.stringFromDate(Clock::TimePoint(std::chrono::seconds(seconds)));
    const Size date = measurer.sizeOfText(comment.date, kAuthorFont, 0);
    comment.dateRect = {comment.dotRect.x + dot.width + 3, y, date.width, date.height};
    // With a line height of 14 and a content height of 17, the first content starts at 22 and y
    // reaches 52; the separator sits there and the next comment starts at 65.5.
    y += date.height + 3;
    comment.content = source ? source->content().value_or("") : std::string();
    const Size content = measurer.sizeOfText(comment.content, kContentFont, contentWidth);
    comment.contentRect = {kInset, y, contentWidth, content.height};
    y += content.height + 13;
    if (i + 1 < comments->size()) {
      comment.separator = true;
      comment.separatorRect = {kInset, y, contentWidth, 0.5};
      y += 0.5 + 13;
    }
    layout.comments.push_back(std::move(comment));
  }
  layout.height = y;
  return layout;
}

}  // namespace qkl
