#include "activity/screens/QKLActivityFeedLayoutManager.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "activity/screens/ActivityFeedCell.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/QtTextMeasurer.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

constexpr double kCommentMargin = 15;
constexpr double kCommentFont = 14;
constexpr double kCommentSpacing = 8;
constexpr double kMoreCommentHeight = 32;

std::string activityCommentName(const std::shared_ptr<QKLUserInfo>& user) {
  if (!user) return "";
  return user->nickName().value_or("") + user->tag().value_or("");
}

}  // namespace

QKLActivityCommentCell::QKLActivityCommentCell()
    : TableViewCell(TableViewCellStyle::kDefault, kIdentifier), RowEditMenuCell(this) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setBackgroundColor(colorWithRGB(0xF7F7F7));
  label_.setFont(systemFont(kCommentFont));
  label_.setColor(colorWithRGB(0x333333));
  label_.setNumberOfLines(0);
}

void QKLActivityCommentCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  label_.draw(painter, labelFrame_);
}

std::string QKLActivityCommentCell::textOf(const QKLComment& comment) {
  std::string text = activityCommentName(comment.user());
  if (comment.reply() && !activityCommentName(comment.reply()).empty()) {
    text += " 回复 " + activityCommentName(comment.reply());
  }
  text += "：";
  if (comment.content()) text += comment.content()->text().value_or("");
  return text;
}

// Measured as the comment label lays its text out (a word longer than the line breaks inside), so
// the row is as high as what it draws.
double QKLActivityCommentCell::heightFor(const QKLComment& comment, double width) {
  static const QtTextMeasurer measurer;
  const double lines =
      measurer.sizeOfText(textOf(comment), Font{{}, kCommentFont, false, false}, std::max(1.0, width - 2 * kCommentMargin)).height;
  return lines + kCommentSpacing;
}

void QKLActivityCommentCell::configWithComment(const QKLComment& comment, double width, double rowHeight) {
  const std::string text = textOf(comment);
  label_.setText(QString::fromStdString(text));
  labelFrame_ = QRect(static_cast<int>(kCommentMargin), static_cast<int>(kCommentSpacing / 2),
                      static_cast<int>(width - 2 * kCommentMargin),
                      static_cast<int>((rowHeight >= 0 ? rowHeight : heightFor(comment, width)) - kCommentSpacing));
  update();
  setAccessibleName(QString::fromStdString(text));
}

void QKLActivityCommentCell::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  showMenu();
}

void QKLActivityCommentCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  resetMenu();
}

QKLActivityMoreCommentCell::QKLActivityMoreCommentCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  setBackgroundColor(colorWithRGB(0xF7F7F7));
  label_.setFont(systemFont(13));
  label_.setColor(colorWithRGB(0x39B54A));
}

void QKLActivityMoreCommentCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  label_.draw(painter, labelFrame_);
}

void QKLActivityMoreCommentCell::configWith(bool showAll, size_t total, double width) {
  const std::string text = showAll ? std::string("收起评论") : "查看全部" + std::to_string(total) + "条评论";
  label_.setText(QString::fromStdString(text));
  labelFrame_ = QRect(static_cast<int>(kCommentMargin), 0, static_cast<int>(width - 2 * kCommentMargin),
                      static_cast<int>(kMoreCommentHeight));
  update();
  setAccessibleName(QString::fromStdString(text));
}

size_t QKLActivityFeedLayoutManager::commentTotal() const {
  if (!row_.feed || !row_.feed->commentList()) return 0;
  return row_.feed->commentList()->size();
}

size_t QKLActivityFeedLayoutManager::shownComments() const {
  const size_t total = commentTotal();
  return showAllComment_ ? total : std::min<size_t>(total, kMaxShowCommentCount);
}

int64_t QKLActivityFeedLayoutManager::rowCount() const {
  const bool more = commentTotal() > static_cast<size_t>(kMaxShowCommentCount);
  return 1 + static_cast<int64_t>(shownComments()) + (more ? 1 : 0);
}

bool QKLActivityFeedLayoutManager::isMoreCommentRow(int64_t row) const {
  return row == commentOffset() + static_cast<int64_t>(shownComments()) && row < rowCount();
}

std::shared_ptr<QKLComment> QKLActivityFeedLayoutManager::commentForRow(int64_t row) const {
  if (row < commentOffset() || row >= commentOffset() + static_cast<int64_t>(shownComments())) return nullptr;
  return (*row_.feed->commentList())[static_cast<size_t>(row - commentOffset())];
}

std::string QKLActivityFeedLayoutManager::identifierForRow(int64_t row) const {
  if (row == 0) return ActivityFeedCell::kIdentifier;
  if (isMoreCommentRow(row)) return QKLActivityMoreCommentCell::kIdentifier;
  return QKLActivityCommentCell::kIdentifier;
}

QKLActivityFeedLayoutManager::Measured QKLActivityFeedLayoutManager::measuredOf(const ActivityFeedRow& row) {
  Measured measured;
  if (!row.feed) return measured;
  const QKLFeed& feed = *row.feed;
  if (feed.content()) measured.text = feed.content()->text().value_or("");
  measured.photos = feed.photoList();
  if (feed.commentList()) measured.comments = *feed.commentList();
  if (feed.likeList()) measured.likers = *feed.likeList();
  measured.sharesLink = feed.feedType() == 1 && feed.share();
  return measured;
}

bool QKLActivityFeedLayoutManager::Measured::matches(const ActivityFeedRow& row) const {
  const auto none = [](const std::shared_ptr<std::vector<std::string>>& list) { return !list || list->empty(); };
  if (!row.feed) return text.empty() && none(photos) && comments.empty() && likers.empty() && !sharesLink;
  const QKLFeed& feed = *row.feed;
  const std::string* content = feed.content() && feed.content()->text() ? &*feed.content()->text() : nullptr;
  if (content ? *content != text : !text.empty()) return false;
  if (feed.photoList() != photos) {
    if (none(feed.photoList()) != none(photos)) return false;
    if (!none(photos) && *feed.photoList() != *photos) return false;
  }
  if (sharesLink != (feed.feedType() == 1 && feed.share())) return false;
  if (feed.likeList() ? *feed.likeList() != likers : !likers.empty()) return false;
  return feed.commentList() ? *feed.commentList() == comments : comments.empty();
}

void QKLActivityFeedLayoutManager::updateRow(ActivityFeedRow row) {
  // Most reloads change nothing: the measured values are taken again only when they differ.
  if (row.feed != row_.feed || !measured_.matches(row)) {
    hasLayout_ = false;
    measured_ = measuredOf(row);
  }
  row_ = std::move(row);
}

void QKLActivityFeedLayoutManager::layoutWithContainer(QWidget* container) {
  const double width = container ? container->width() : 375;
  if (hasLayout_ && width == width_) return;
  hasLayout_ = true;
  ++measureCount_;
  width_ = width;
  heights_.clear();
  heights_.push_back(ActivityFeedCell::heightForRow(row_, width));
  for (int64_t row = 1; row < rowCount(); ++row) {
    auto comment = commentForRow(row);
    heights_.push_back(comment ? QKLActivityCommentCell::heightFor(*comment, width) : kMoreCommentHeight);
  }
}

double QKLActivityFeedLayoutManager::heightForRow(int64_t row) const {
  if (row < 0 || static_cast<size_t>(row) >= heights_.size()) return 0;
  return heights_[static_cast<size_t>(row)];
}

void QKLActivityFeedLayoutManager::configCell(TableViewCell* cell, int64_t row, TableView* tableView) {
  const double width = tableView ? tableView->width() : width_;
  // The heights measured for this width give the texts' heights.
  const double measured = hasLayout_ && width == width_ && row >= 0 && static_cast<size_t>(row) < heights_.size()
                              ? heights_[static_cast<size_t>(row)]
                              : -1;
  if (row == 0) {
    if (auto* post = dynamic_cast<ActivityFeedCell*>(cell)) post->configCell(row_, width, measured);
    return;
  }
  if (auto comment = commentForRow(row)) {
    if (auto* each = dynamic_cast<QKLActivityCommentCell*>(cell)) each->configWithComment(*comment, width, measured);
    return;
  }
  if (auto* more = dynamic_cast<QKLActivityMoreCommentCell*>(cell)) more->configWith(showAllComment_, commentTotal(), width);
}

}  // namespace qkl
