#include "activity/screens/QKLActivityFeedLayoutManager.h"

#include <utility>

#include "common/screens/FeedCells.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/TableViewCell.h"

namespace qkl {

QKLActivityFeedLayoutManager::QKLActivityFeedLayoutManager(std::shared_ptr<const FeedRowServices> services, ActivityFeedRow row)
    : FeedLayoutManager(std::move(services)), row_(std::move(row)), measured_(measuredOf(row_)) {
  fill();
}

void QKLActivityFeedLayoutManager::fill() {
  canEditFeed = row_.canEditFeed;
  canViewUserInfo = false;
  showAllLikes = false;
  maxShowCommentCount = kMaxShowCommentCount;
  fillWithFeed(row_.feed, true);
  isMine = row_.isMine;
  timeString = row_.timeString;
  sendFailed = row_.sendFailed;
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
  // Most reloads change nothing the heights come from (the screen edits posts in place, so the
  // same row may hold other comments): the rows measured stand.
  const bool measuredStands = row.feed == row_.feed && measured_.matches(row) && row.sendFailed == row_.sendFailed;
  if (measuredStands && row == row_) return;
  row_ = std::move(row);
  if (measuredStands) {
    // The rows made again for every post (a like elsewhere in the list): only the flags are
    // taken, the texts and heights stand.
    canEditFeed = row_.canEditFeed;
    isMine = row_.isMine;
    timeString = row_.timeString;
    if (feed) {
      isLiked = feed->isLiked();
      isCollected = feed->isCollected();
    }
    return;
  }
  fill();
  measured_ = measuredOf(row_);
}

void QKLActivityFeedLayoutManager::keepRow(const ActivityFeedRow& row) {
  if (row == row_) return;
  row_ = row;
  canEditFeed = row_.canEditFeed;
}

std::shared_ptr<QKLComment> QKLActivityFeedLayoutManager::commentForRow(int64_t row) const {
  if (identifierForRow(row) != "QKLCommentCell" || !feed || !feed->commentList()) return nullptr;
  const int64_t index = row - commentOffset;
  const auto& comments = *feed->commentList();
  if (index < 0 || index >= static_cast<int64_t>(comments.size())) return nullptr;
  return comments[static_cast<size_t>(index)];
}

void QKLActivityFeedLayoutManager::layoutHeadRows(const FeedLayoutMetrics& metrics) {
  ++measureCount_;
  photoPadding_ = metrics.padding;
  // Unlike the class circle's rows, the author's line has a row of its own and the text
  // follows it for every post; photos never share the author's row.
  layoutUserInfo(metrics);
  layoutSummary(metrics);
}

void QKLActivityFeedLayoutManager::layoutPhotos(const FeedLayoutMetrics& metrics) {
  // Across the table's whole width: the side margins are not taken off.
  for (ActivityPhotoRow& row : activityPhotoRows(photos, metrics.width, metrics.padding)) {
    if (row.urls.size() == 1 && row.identifier == "QKLSinglePhotoCell") {
      containers.push_back({row.identifier, row.height, row.urls.front(), 0});
    } else {
      containers.push_back({row.identifier, row.height, std::move(row.urls), 0});
    }
  }
  photoOffset_ = static_cast<int64_t>(photos.size());
}

void QKLActivityFeedLayoutManager::configCell(TableViewCell* cell, int64_t row, TableView* tableView) {
  FeedLayoutManager::configCell(cell, row, tableView);
  if (auto* photos = dynamic_cast<QKLPhotoRowCell*>(cell)) photos->setAcrossWholeWidth(photoPadding_);
}

}  // namespace qkl
