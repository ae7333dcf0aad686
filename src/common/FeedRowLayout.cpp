/*
 * Turns a post's fields into an ordered list of rows, each with a cell identifier, a height and
 * its content. The like and comment texts are made first, because the action and footer heights
 * depend on whether they exist; layoutWithMetrics() then runs the steps in order, each appending
 * to `containers`. The head step may place the first photos, and `photoOffset_` tells the photo
 * step where to go on. A repeated layout reuses text heights from the memos and the previous rows
 * while the metrics they depend on stay equal.
 */
#include "common/FeedRowLayout.h"

#include <algorithm>
#include <cmath>

#include "common/AttributedTextSize.h"
#include "common/FeedLikeLine.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/Utf16.h"

namespace qkl {
namespace {

bool hasText(const std::shared_ptr<QKLLinkText>& text) { return text && text->text() && !text->text()->empty(); }

double nearest(double x) { return std::floor(x + 0.5); }

double measure(const FeedLayoutMetrics& metrics, const AttributedText& text, double width, int lines = 0,
               bool* cut = nullptr) {
  return sizeThatFitsAttributedString(*metrics.measurer, text, {width, 0}, lines, cut).height;
}

// `prefix` must be given in lower case, since only the ASCII letters of `text` are folded.
bool startsWithNoCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != prefix[i]) return false;
  }
  return true;
}

// Equal strings count as the same text even when the objects or their links differ, so a text made
// anew can keep its measured height.
bool sameText(const std::shared_ptr<QKLLinkText>& a, const std::shared_ptr<QKLLinkText>& b) {
  if (a == b) return true;
  return a && b && a->text() == b->text();
}

}  // namespace

// Leaves out the padding and the like margin because they are added afresh to the remembered
// heights. The comment margin is compared because a reused comment row keeps its whole height,
// margins included.
bool FeedRowLayout::sameMetrics(const FeedLayoutMetrics& m) const {
  const auto& w = measuredWith_;
  return w.measurer == m.measurer && w.width == m.width && w.leftMargin == m.leftMargin &&
         w.rightMargin == m.rightMargin && w.likeLabelInset == m.likeLabelInset &&
         w.commentLabelInset == m.commentLabelInset && w.commentMargin == m.commentMargin;
}

// Neither the width nor the style is compared with the memo, so each memo must be used with one
// width and one style: the title with the full width, the summary inside the margins, the likes
// less their inset. The line limit is compared because unfolding the summary changes it.
double FeedRowLayout::measureOnce(MeasuredText& memo, const FeedLayoutMetrics& metrics,
                                  const std::shared_ptr<QKLLinkText>& text, bool body, double width, int lines,
                                  bool* cut) {
  // The memo holds for the metrics of the last layout only (layoutWithMetrics clears it).
  if (memo.text && memo.lines == lines && sameText(memo.text, text)) {
    memo.text = text;
    if (cut) *cut = memo.cut;
    return memo.height;
  }
  bool wasCut = false;
  const double height =
      measure(metrics, body ? bodyAttributeString(*text) : subheadAttributeString(*text), width, lines, &wasCut);
  memo = {text, height, lines, wasCut};
  if (cut) *cut = wasCut;
  return height;
}

void FeedRowLayout::createLikeLayout() {
  const auto& likers = feed ? feed->likeList() : nullptr;
  likeList = feedLikeLine(likers.get(), showAllLikes, maxShowlikeCount, canViewUserInfo);
}

void FeedRowLayout::createCommentLayout() {
  const auto& comments = feed ? feed->commentList() : nullptr;
  if (!comments || comments->empty()) {
    commentList.reset();
    commentsMade_.clear();
    return;
  }
  // A like or a collection leaves the comments as they were: their texts (a link search each)
  // are not made again.
  if (commentList && commentsMadeViewing_ == canViewUserInfo && commentsMade_ == *comments) return;
  commentsMade_ = *comments;
  commentsMadeViewing_ = canViewUserInfo;
  commentList.emplace();
  for (const auto& comment : *comments) {
    // A null comment still gets a text, so entry i of `commentList` stands for comment i of the
    // feed.
    auto text = feedUserName(comment ? comment->user().get() : nullptr, canViewUserInfo);
    if (comment && comment->reply()) {
      appendText(*text, *linkTextWithString("回复"));
      appendText(*text, *feedUserName(comment->reply().get(), canViewUserInfo));
    }
    appendText(*text, *linkTextWithString("："));
    if (comment && comment->content()) {
      // A comment's links are found again in its text, as a post's are, so that a link opens
      // what it shows rather than a target the server put under it.
      auto content = linkTextWithString(comment->content()->text());
      auto links = detectLinks(*content);
      if (links && !links->empty()) content->setLinks(std::move(links));
      appendText(*text, *content);
    }
    commentList->push_back(std::move(text));
  }
}

// The text is copied unchanged, so the kept links' locations and lengths still fit it. A link
// without a target is dropped like one with another scheme.
std::shared_ptr<QKLLinkText> FeedRowLayout::safeScope(const QKLLinkText* scope) {
  if (scope == nullptr) return nullptr;
  auto safe = linkTextWithString(scope->text());
  if (scope->links()) {
    auto kept = std::make_shared<std::vector<std::shared_ptr<QKLLink>>>();
    for (const auto& link : *scope->links()) {
      if (!link || !link->link()) continue;
      const std::string& target = *link->link();
      if (startsWithNoCase(target, "http://") || startsWithNoCase(target, "https://") ||
          startsWithNoCase(target, "qkl://")) {
        kept->push_back(QKLLink::initWithLocation(link->location(), link->length(), target));
      }
    }
    if (!kept->empty()) safe->setLinks(std::move(kept));
  }
  return safe;
}

// With a width of 320, margins of 10 and a padding of 6 the side is (320 - 20 - 12) / 3 = 96.
double FeedRowLayout::photoSide(const FeedLayoutMetrics& m) {
  return (m.width - m.leftMargin - m.rightMargin - 2 * m.padding) / 3;
}

void FeedRowLayout::layoutWithMetrics(const FeedLayoutMetrics& metrics) {
  if (hasLayout) return;
  hasLayout = true;
  // The rows of the last layout give the heights of the comments that stayed, when the metrics
  // did too.
  const std::vector<LayoutContainer> previous = std::move(containers);
  containers.clear();
  if (sameMetrics(metrics)) {
    // Points at a local, so it holds only during this call and is reset at the end. The old
    // comment offset is saved now because layoutComment() overwrites it.
    previousRows_ = &previous;
    previousCommentOffset_ = commentOffset;
  } else {
    title_ = summary_ = likes_ = MeasuredText();
    measuredWith_ = {metrics.measurer,         metrics.width,          metrics.leftMargin,   metrics.rightMargin,
                     metrics.likeLabelInset, metrics.commentLabelInset, metrics.commentMargin};
    previousRows_ = nullptr;
  }
  // Starts again at the first photo; without this a second layout would take the photos as already
  // placed.
  photoOffset_ = 0;
  layoutRows(metrics);
  previousRows_ = nullptr;
}

void FeedRowLayout::layoutRows(const FeedLayoutMetrics& metrics) {
  layoutHeadRows(metrics);
  layoutPhotos(metrics);
  if (feed && feed->feedType() == 1) layoutShare(metrics);
  layoutAction(metrics);
  layoutLikeList(metrics);
  layoutComment(metrics);
  layoutFooter(metrics);
}

// With a scope line the author gets a row alone and the photos are left to layoutPhotos().
// Otherwise a text wins over photos, and a post with neither still gets the text head row.
void FeedRowLayout::layoutHeadRows(const FeedLayoutMetrics& metrics) {
  if (hasText(subTitle)) {
    layoutUserInfo(metrics);
    if (hasText(summary)) layoutSummary(metrics);
  } else if (hasText(summary)) {
    layoutSummaryFeed(metrics);
  } else if (photos.size() == 1) {
    layoutSinglePhotoFeed(metrics);
  } else if (photos.size() >= 2) {
    layoutMutiPhotoFeed(metrics);
  } else {
    layoutSummaryFeed(metrics);
  }
}

// A row out of range gives an empty identifier, as it gives height 0 in heightForRow().
std::string FeedRowLayout::identifierForRow(int64_t row) const {
  if (row < 0 || row >= rowCount()) return {};
  return containers[static_cast<size_t>(row)].identifer;
}

double FeedRowLayout::heightForRow(int64_t row) const {
  if (row < 0 || row >= rowCount()) return 0;
  return containers[static_cast<size_t>(row)].itemHeight;
}

void FeedRowLayout::layoutUserInfo(const FeedLayoutMetrics&) {
  containers.push_back({"QKLUserInfoFeedCell", 60, subTitle, 0});
}

double FeedRowLayout::measureSummary(const FeedLayoutMetrics& metrics, double width) {
  bool cut = false;
  const double height = measureOnce(summary_, metrics, summary, true, width, showAllSummary ? 0 : kFoldedSummaryLines, &cut);
  // Remembered for appendFullSummaryRow(), which must follow to use and clear it.
  summaryCut_ = !showAllSummary && cut;
  return height;
}

// The feed's mark is set here and not cleared, so the extra row stays after the summary is
// unfolded, when nothing is cut any more.
void FeedRowLayout::appendFullSummaryRow() {
  if (feed && summaryCut_) feed->showMoreSummary = true;
  summaryCut_ = false;
  if (feed && feed->showMoreSummary) containers.push_back({"QKLFullSummaryCell", 22, {}, 0});
}

void FeedRowLayout::layoutSummaryFeed(const FeedLayoutMetrics& metrics) {
  const double p = metrics.padding;
  const double titleHeight = title ? measureOnce(title_, metrics, title, true, metrics.width) : 0;
  // With padding 10, font size 15, title height 18 and title top 8 this is 10 + 18 + 8 + 3 = 39;
  // without a summary the minimum below raises it to 56.
  double h = p + std::max(metrics.summaryTitleFontSize, titleHeight) + metrics.summaryTitleY + 3;
  if (hasText(summary)) h += measureSummary(metrics, metrics.width - metrics.leftMargin - metrics.rightMargin) + p;
  h = std::max(h, p + 46);
  containers.push_back({"QKLSummaryFeedCell", h, summary, 0});
  appendFullSummaryRow();
}

void FeedRowLayout::layoutSummary(const FeedLayoutMetrics& metrics) {
  double h = 0;
  if (hasText(summary)) {
    h = measureSummary(metrics, metrics.width - metrics.leftMargin - metrics.rightMargin) + 2 + metrics.padding;
  }
  containers.push_back({"QKLSummaryCell", h, summary, 0});
  appendFullSummaryRow();
}

void FeedRowLayout::layoutSinglePhotoFeed(const FeedLayoutMetrics& metrics) {
  const double p = metrics.padding;
  const double titleHeight = title ? measureOnce(title_, metrics, title, true, metrics.width) : 0;
  double h = metrics.singlePhotoTitleY + titleHeight + p + 3 + photoSide(metrics) + p;
  h = std::max(h, p + 46);
  // Marks the only photo as placed, so layoutPhotos() adds no row for it.
  photoOffset_ = 1;
  containers.push_back({"QKLSinglePhotoFeedCell", h, photos.front(), 0});
}

void FeedRowLayout::layoutMutiPhotoFeed(const FeedLayoutMetrics& metrics) {
  const double p = metrics.padding;
  const double titleHeight = title ? measureOnce(title_, metrics, title, true, metrics.width) : 0;
  double h = metrics.treblePhotoTitleY + titleHeight + p + 3 + photoSide(metrics) + p;
  std::vector<std::string> row = nextPhotoRow();
  h = std::max(h, metrics.treblePhotoAvatarBottom + p);
  containers.push_back({"QKLTreblePhotoFeedCell", h, std::move(row), 0});
}

// Four photos make rows of 2 and 2, five make 3 and 2, seven make 3, 3 and 1. Each call moves
// `photoOffset_` on, which ends the loop in layoutPhotos().
std::vector<std::string> FeedRowLayout::nextPhotoRow() {
  const size_t perRow = photos.size() == 4 ? 2 : 3;
  const size_t begin = std::min(static_cast<size_t>(photoOffset_), photos.size());
  const size_t end = std::min(begin + perRow, photos.size());
  photoOffset_ = static_cast<int64_t>(end);
  return {photos.begin() + static_cast<std::ptrdiff_t>(begin), photos.begin() + static_cast<std::ptrdiff_t>(end)};
}

void FeedRowLayout::layoutPhotos(const FeedLayoutMetrics& metrics) {
  if (photos.empty() || static_cast<size_t>(photoOffset_) >= photos.size()) return;
  const double h = nearest(photoSide(metrics) + metrics.padding);
  if (photos.size() == 1) {
    photoOffset_ = 1;
    containers.push_back({"QKLSinglePhotoCell", h, photos.front(), 0});
    return;
  }
  while (static_cast<size_t>(photoOffset_) < photos.size()) {
    containers.push_back({"QKLTreblePhotoCell", h, nextPhotoRow(), 0});
  }
}

void FeedRowLayout::layoutShare(const FeedLayoutMetrics&) {
  if (!feed || !feed->share()) return;
  containers.push_back({"QKLShareDefaultCell", 56, {}, 0});
}

// Tests the texts, not the rows, so layoutAction() can ask before the like and comment rows are
// laid out.
bool FeedRowLayout::hasLikesOrComments() const { return likeList || (commentList && !commentList->empty()); }

void FeedRowLayout::layoutAction(const FeedLayoutMetrics&) {
  containers.push_back({"QKLFeedActionCell", hasLikesOrComments() ? 36.0 : 25.0, {}, 0});
}

void FeedRowLayout::layoutLikeList(const FeedLayoutMetrics& metrics) {
  if (!hasText(likeList)) return;
  const double h = 2 * metrics.likeMargin + measureOnce(likes_, metrics, likeList, false, metrics.width - metrics.likeLabelInset);
  containers.push_back({"QKLLikeListCell", h, likeList, 0});
}

void FeedRowLayout::layoutComment(const FeedLayoutMetrics& metrics) {
  const size_t count = commentList ? commentList->size() : 0;
  // With 25 comments and a limit of 20 the first 20 are shown and a row for more follows. A
  // negative limit casts to a huge number and shows them all.
  const size_t shown =
      (count <= static_cast<uint64_t>(maxShowCommentCount) || showAllComment) ? count : static_cast<size_t>(maxShowCommentCount);
  if (shown > 0) {
    commentOffset = rowCount();
    for (size_t i = 0; i < shown; ++i) {
      const auto& text = (*commentList)[i];
      // The same comment in the same place as in the last layout keeps its height.
      const LayoutContainer* before = nullptr;
      if (previousRows_ && previousCommentOffset_ + static_cast<int64_t>(i) < static_cast<int64_t>(previousRows_->size())) {
        before = &(*previousRows_)[static_cast<size_t>(previousCommentOffset_) + i];
      }
      // The place looked up may hold another row, as `commentOffset` keeps its old value when no
      // comment is shown; the identifier test and the pointer form of any_cast then give null
      // instead of throwing.
      const auto* was = before && before->identifer == "QKLCommentCell" ? std::any_cast<FeedCommentRow>(&before->content) : nullptr;
      double h = 2 * metrics.commentMargin;
      if (was && sameText(was->text, text)) {
        // The old height already includes both margins, so it replaces `h`.
        h = before->itemHeight;
      } else if (hasText(text)) {
        h += measure(metrics, subheadAttributeString(*text), metrics.width - metrics.commentLabelInset);
      }
      containers.push_back({"QKLCommentCell", h, FeedCommentRow{i == 0, text}, 0});
    }
  }
  if (shown < count) containers.push_back({"QKLMoreCommentCell", 22, {}, 0});
}

void FeedRowLayout::layoutFooter(const FeedLayoutMetrics&) {
  containers.push_back({"QKLFooterCell", hasLikesOrComments() ? 24.0 : 20.0, {}, 0});
}

}  // namespace qkl
