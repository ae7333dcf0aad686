/*
 * Turns one post into the rows of a table and carries out the taps on them. fillWithFeed copies
 * the post's values and marks the rows as unmeasured, layoutWithContainer measures them for a
 * width, and configCell fills a cell from the container of its row. The like, collect and comment
 * actions change the post first, then send the request through the parent screen's view model,
 * then announce the post on the shared update channel. Cells and alerts can outlive the manager,
 * so their actions hold it weakly or copy what they need. rowLooks describes each row as a string,
 * so that two states of the list can be compared.
 */
#include "common/screens/FeedLayoutManager.h"

#include <QApplication>
#include <QClipboard>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>

#include "common/FeedPhotoPolicy.h"
#include "common/screens/FeedCells.h"
#include "common/screens/LayoutTableView.h"
#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/PathParameters.h"
#include "common/QKLLinkTextAddition.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QKLAvatar.h"
#include "common/screens/QKLControl.h"
#include "common/screens/StatusOverlay.h"
#include "storage/DraftManager.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ViewController.h"

namespace qkl {
namespace {

constexpr const char* kRefusal = "您不在活动范围内，不可以参与活动";

bool hasText(const std::shared_ptr<QKLLinkText>& text) { return text && text->text() && !text->text()->empty(); }

// The old links are cleared between the new text and its own links, so that a reused label keeps
// no link at a range that belonged to its earlier text.
void setLabel(QKLAttributedLabel& label, const AttributedText& text, const QKLLinkText& linkText) {
  label.setAttributedText(text);
  label.clearLinks();
  label.setLinkText(linkText);
}

// Built at first use and never destroyed before program exit, so the plain pointer that
// metricsForWidth hands out stays valid.
const TextMeasurer& defaultMeasurer() {
  static const QtTextMeasurer measurer;
  return measurer;
}

// The address comes with the post, so shareAction opens only these schemes; a "file" address, for
// example, does nothing.
bool openableShareLink(const std::string& url) {
  const std::string scheme = urlScheme(url);
  return scheme == "http" || scheme == "https" || scheme == "qkl";
}

// The text with spaces and tabs trimmed from both ends (line breaks stay).
std::string trimSpacesAndTabs(const std::string& text) {
  // For a tab, a space, "hi" and a space, begin is 2 and the last kept character is at 3, so 3 - 2
  // + 1 = 2 characters remain. The early return covers empty and blank text, so the second search
  // always finds something.
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace

// A null argument becomes an empty set of services, so services_ itself is never null and the
// methods test only its members.
FeedLayoutManager::FeedLayoutManager(std::shared_ptr<const FeedRowServices> services)
    : services_(services ? std::move(services) : std::make_shared<FeedRowServices>()) {}

// Call again whenever the post changes: the rows are drawn from the copies made here, not from the
// post alone. A null post replaces only `feed`; the other values stay as they were.
void FeedLayoutManager::fillWithFeed(std::shared_ptr<QKLFeed> value, bool withScope) {
  feed = std::move(value);
  if (!feed) return;
  const QKLUserInfo* author = feed->user().get();
  // canViewUserInfo is read here, so it must be set before the post is filled in.
  title = canViewUserInfo ? linkTextWithUser(author) : fakeLinkTextWithUser(author);
  if (!title) title = linkTextWithString(author ? author->nickName() : std::nullopt);
  subTitle = withScope ? safeScope(feed->scope().get()) : nullptr;
  summary = feed->content();
  photos = feed->photoList() ? *feed->photoList() : std::vector<std::string>();
  avatarURL = author ? author->avatarURL() : std::nullopt;
  feedId = feed->feedId();
  isLiked = feed->isLiked();
  isCollected = feed->isCollected();
  const int64_t me = services_->loginUserId ? services_->loginUserId() : 0;
  // The test for 0 keeps an author whose id is 0 from passing as the user when nobody is logged
  // in.
  isMine = author && me != 0 && author->userId() == me;
  // The wording is fixed at this moment and does not move on until the post is filled in again.
  timeString = qklTimeAgo(Clock::TimePoint(std::chrono::seconds(feed->createTime())));
  showAllSummary = feed->showAllSummary;
  createLikeLayout();
  createCommentLayout();
  // The next layoutWithContainer measures the rows anew, now that the texts of the likes and
  // comments are made.
  hasLayout = false;
}

// The measuring must use the same numbers as the cells' own layout, or texts would be cut off or
// leave gaps. With the constants, the avatar ends at 10 + 40 = 50, and a like or comment label is
// 60 + 10 + 16 = 86 narrower than the table, so 234 wide in a table of 320.
FeedLayoutMetrics FeedLayoutManager::metricsForWidth(double width, double padding, double leftMargin,
                                                     double rightMargin) const {
  FeedLayoutMetrics m;
  m.measurer = services_->measurer ? services_->measurer.get() : &defaultMeasurer();
  m.width = width;
  m.padding = padding;
  m.leftMargin = leftMargin;
  m.rightMargin = rightMargin;
  m.summaryTitleFontSize = feedcell::kTitleFontSize;
  m.summaryTitleY = feedcell::kTitleY;
  m.singlePhotoTitleY = feedcell::kTitleY;
  m.treblePhotoTitleY = feedcell::kTitleY;
  m.treblePhotoAvatarBottom = feedcell::kPadding + feedcell::kAvatarSide;
  m.likeMargin = feedcell::kLikeMargin;
  m.likeLabelInset = feedcell::kLabelInset;
  m.commentMargin = feedcell::kCommentMargin;
  m.commentLabelInset = feedcell::kLabelInset;
  return m;
}

// Returns at once when the rows are already measured, even if the container's width has changed
// since: clear hasLayout first to measure again. A LayoutTableView brings its own padding and
// margins; other containers get the feed cells' defaults.
void FeedLayoutManager::layoutWithContainer(QWidget* container) {
  if (hasLayout || container == nullptr) return;
  measuredWidth = container->width();
  const auto* table = dynamic_cast<const LayoutTableView*>(container);
  layoutWithMetrics(table ? metricsForWidth(container->width(), table->padding, table->leftMargin, table->rightMargin)
                          : metricsForWidth(container->width(), feedcell::kPadding, feedcell::kLeftMargin,
                                            feedcell::kRightMargin));
}

// The screen is held weakly, so the manager doesn't keep it alive. The controller must be owned by
// a shared_ptr, otherwise weak_from_this gives an empty pointer and the manager has no parent.
void FeedLayoutManager::setParentController(ViewController* controller) {
  parent_ = controller ? controller->weak_from_this() : std::weak_ptr<ViewController>();
}

// Null when the screen has gone or is no FeedActionHost. The callers then skip the request but
// keep their change to the post.
FeedActionViewModel* FeedLayoutManager::viewModel() const {
  auto* host = dynamic_cast<FeedActionHost*>(parentController());
  return host ? host->feedActionViewModel() : nullptr;
}

// Fills what the three head cells share. An avatar that is absent or not allowed by the photo
// policy is replaced by the default picture, so a reused cell doesn't show the previous author.
void FeedLayoutManager::fillHead(QKLFeedHeadCell& cell) {
  if (avatarURL && feedPhotoUrlAllowed(*avatarURL, services_->trustedPhotoHosts, {}, false)) {
    qkl_setImageWithURL(*cell.avatar(), thumbnailUrlWithOriginUrl(*cell.avatar(), *avatarURL).value_or(*avatarURL),
                        Image::named("avatar_default"));
  } else {
    cell.avatar()->setImage(Image::named("avatar_default"));
  }
  if (title) {
    setLabel(*cell.title(), bodyAttributeString(*title), *title);
    // A tap on the avatar leads where the first link of the title leads. Without the right to view
    // user info the avatar gets no link.
    if (canViewUserInfo && title->links() && !title->links()->empty()) cell.avatar()->setUserLink(title->links()->front()->link());
  }
  cell.setTime(timeString);
  const QKLUserInfo* author = feed ? feed->user().get() : nullptr;
  const std::string tag = author && author->tag() ? *author->tag() : std::string();
  // Set even when empty, which takes away the tag of the cell's previous post.
  cell.setRoleTag(tag);
}

// The view receives all photos of the post, not just its own, because a tap opens the browser over
// the whole post. `keepImage` leaves the present picture up while the new one loads, so that
// filling a visible row again doesn't make it blink.
void FeedLayoutManager::fillPhoto(QKLFeedImageView& view, const std::string& url, bool keepImage) {
  view.setPhotoUrls(photos);
  view.show();
  // The user's own post with id 0 is marked for the policy, which gets the staging folder as well;
  // avatars and share covers are checked without either.
  const bool ownPlaceholder = feed && feed->feedId() == 0 && isMine;
  if (url.empty() || !feedPhotoUrlAllowed(url, services_->trustedPhotoHosts, services_->stagingFolder, ownPlaceholder)) {
    // The running load is stopped first; otherwise its picture could arrive later and fill the
    // view just emptied.
    view.cancelImageLoad();
    view.setImage(Image());
    return;
  }
  const std::string address = thumbnailUrlWithOriginUrl(view, url).value_or(url);
  if (keepImage) {
    qkl_setImageWithURL(view, address, view.image());
  } else {
    qkl_setImageWithURL(view, address);
  }
}

// The identifier of the row's container picks the branch and the static_cast, so `cell` must be of
// the class registered under that name; nothing checks it here. The values a branch sets only
// under a condition rely on the cell having been reset before reuse.
void FeedLayoutManager::configCell(TableViewCell* cell, int64_t row, TableView*) {
  if (cell == nullptr || row < 0 || row >= rowCount()) return;
  const LayoutContainer& container = containers[static_cast<size_t>(row)];
  const std::string& id = container.identifer;
  if (auto* head = dynamic_cast<QKLFeedHeadCell*>(cell)) fillHead(*head);
  if (id == "QKLUserInfoFeedCell") {
    auto* c = static_cast<QKLUserInfoFeedCell*>(cell);
    if (hasText(subTitle)) setLabel(*c->subTitle(), scopeAttributeString(*subTitle), *subTitle);
  } else if (id == "QKLSummaryFeedCell" || id == "QKLSummaryCell") {
    QKLAttributedLabel* label = id == "QKLSummaryCell" ? static_cast<QKLSummaryCell*>(cell)->summary()
                                                       : static_cast<QKLSummaryFeedCell*>(cell)->summary();
    // 0 means no limit on the lines.
    label->setNumberOfLines(showAllSummary ? 0 : kFoldedSummaryLines);
    if (hasText(summary)) setLabel(*label, bodyAttributeString(*summary), *summary);
  } else if (id == "QKLSinglePhotoFeedCell") {
    // The pointer form of any_cast gives null for a content of another type instead of throwing.
    // The empty address then makes fillPhoto blank the view.
    const auto* url = std::any_cast<std::string>(&container.content);
    fillPhoto(*static_cast<QKLSinglePhotoFeedCell*>(cell)->photo(), url ? *url : std::string(), true);
  } else if (id == "QKLTreblePhotoFeedCell" || id == "QKLTreblePhotoCell" || id == "QKLDoublePhotoCell") {
    const auto* urls = std::any_cast<std::vector<std::string>>(&container.content);
    const size_t count = urls ? urls->size() : 0;
    // photosFor makes or deletes views to match the count, so a cell for three that gets two
    // addresses shows two views.
    const auto& views = id == "QKLTreblePhotoFeedCell" ? static_cast<QKLPhotoFeedCell*>(cell)->photosFor(count)
                                                      : static_cast<QKLPhotoRowCell*>(cell)->photosFor(count);
    for (size_t i = 0; urls && i < std::min(urls->size(), views.size()); ++i) fillPhoto(*views[i], (*urls)[i], true);
  } else if (id == "QKLSinglePhotoCell") {
    const auto* url = std::any_cast<std::string>(&container.content);
    fillPhoto(*static_cast<QKLSinglePhotoCell*>(cell)->photo(), url ? *url : std::string(), false);
  } else if (id == "QKLFeedActionCell") {
    auto* c = static_cast<QKLFeedActionCell*>(cell);
    const int64_t likes = feed ? feed->likeCount() : 0;
    c->likeButton()->setTitle(likes == 0 ? std::string("赞") : std::to_string(likes));
    c->likeButton()->setSelected(isLiked);
    // Requests are made by the post's id, so a post without a positive one can't be liked or
    // commented on yet.
    c->likeButton()->setEnabled(feedId > 0);
    c->likeButton()->setVisible(!sendFailed);
    const size_t comments = commentList ? commentList->size() : 0;
    c->commentButton()->setTitle(comments == 0 ? std::string("评论") : std::to_string(comments));
    c->commentButton()->setEnabled(feedId > 0);
    c->commentButton()->setVisible(!sendFailed);
    // Must come before the calls of collectButton() and deleteButton(): one button plays both
    // parts, and each of the two returns null while the other part is shown.
    c->setOwnPost(isMine);
    if (!isMine) c->collectButton()->setSelected(isCollected);
    const int64_t collected = feed ? feed->collectedCount() : 0;
    c->setCollectCount(collected >= 1 ? std::to_string(collected) : std::string(), !isMine);
    // resendButton() creates the button when asked, so it is called only for a failed post or a
    // cell that already has one; other cells never get it.
    if (sendFailed || c->hasResendButton()) c->resendButton()->setVisible(sendFailed);
    std::weak_ptr<FeedLayoutManager> self = weak_from_this();
    // Set again at each fill, which replaces the action of the cell's previous post. The captured
    // button owns this action, so the plain pointer is valid whenever it runs.
    c->likeButton()->setTapAction([self, button = c->likeButton()] {
      if (auto manager = self.lock()) manager->likeAction(button);
    });
    c->commentButton()->setTapAction([self] {
      if (auto manager = self.lock()) manager->commentAction();
    });
    if (Button* collect = c->collectButton()) {
      collect->setTapAction([self, collect] {
        if (auto manager = self.lock()) manager->collectAction(collect);
      });
    }
    if (Button* remove = c->deleteButton()) {
      remove->setTapAction([self] {
        if (auto manager = self.lock()) manager->deleteAction();
      });
    }
    if (c->hasResendButton()) {
      c->resendButton()->setTapAction([self, c] {
        if (auto manager = self.lock()) manager->resendAction(c);
      });
    }
  } else if (id == "QKLLikeListCell") {
    if (likeList) static_cast<QKLLikeListCell*>(cell)->setText(subheadAttributeString(*likeList), *likeList);
  } else if (id == "QKLCommentCell") {
    auto* c = static_cast<QKLCommentCell*>(cell);
    const auto* content = std::any_cast<FeedCommentRow>(&container.content);
    // Set for each comment row, also to false, so a reused cell loses the mark of an earlier first
    // comment.
    c->setIconShown(content && content->showIcon);
    if (content && content->text) c->setText(subheadAttributeString(*content->text), *content->text);
    const int64_t index = row - commentOffset;
    const int64_t me = services_->loginUserId ? services_->loginUserId() : 0;
    const auto& comments = feed ? feed->commentList() : nullptr;
    const std::shared_ptr<QKLComment> comment = comments && index >= 0 && index < static_cast<int64_t>(comments->size())
                                                    ? (*comments)[static_cast<size_t>(index)]
                                                    : nullptr;
    // Decides whether the menu offers deletion: a comment without a user, or nobody logged in,
    // gives false.
    c->setCanDeleted(comment && comment->user() && me != 0 && comment->user()->userId() == me);
    // The menu acts on this comment, wherever the rows have moved meanwhile.
    c->setMenuAction([self = weak_from_this(), comment](RowEditAction action) {
      auto manager = self.lock();
      if (!manager || !comment) return;
      if (action == RowEditAction::kCopy) {
        if (comment->content() && comment->content()->text() && !comment->content()->text()->empty()) {
          QApplication::clipboard()->setText(QString::fromStdString(*comment->content()->text()));
        }
        return;
      }
      manager->deleteComment(comment);
    });
  } else if (id == "QKLFullSummaryCell") {
    auto* c = static_cast<QKLFullSummaryCell*>(cell);
    c->expandButton()->setSelected(showAllSummary);
    c->expandButton()->setTapAction([self = weak_from_this()] {
      if (auto manager = self.lock()) manager->fullSummaryAction();
    });
  } else if (id == "QKLShareDefaultCell" || id == "QKLShareDetailCell") {
    // The detail cell derives from the default one, so this cast fits both and only the detail
    // line needs its own.
    auto* c = static_cast<QKLShareDefaultCell*>(cell);
    const auto& share = feed ? feed->share() : nullptr;
    c->title()->setText(share && share->title() ? *share->title() : std::string());
    if (id == "QKLShareDetailCell") {
      static_cast<QKLShareDetailCell*>(cell)->detail()->setText(share && share->summary() ? *share->summary() : std::string());
    }
    if (share && share->coverURL() && feedPhotoUrlAllowed(*share->coverURL(), services_->trustedPhotoHosts, {}, false)) {
      qkl_setImageWithURL(*c->cover(), thumbnailUrlWithOriginUrl(*c->cover(), *share->coverURL()).value_or(*share->coverURL()));
    }
    c->control()->setTapAction([self = weak_from_this()] {
      if (auto manager = self.lock()) manager->shareAction();
    });
  }
}

namespace {

// A height in its shortest exact form (std::to_string of a double goes through printf).
void appendHeight(std::string& look, double height) {
  // The longest shortest-form double has 24 characters, so 32 always suffice and the result needs
  // no error check. 44.5 becomes "44.5" and 30.0 becomes "30".
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, height).ptr;
  look.append(digits, end);
}

// The length in front keeps neighbouring pieces apart: "ab" and "c" give "2:ab1:c", while "a" and
// "bc" give "1:a2:bc". Without it both would read "abc", and a change would go unseen.
void appendLook(std::string& look, const std::string& piece) {
  look += std::to_string(piece.size());
  look += ':';
  look += piece;
}

// A missing text gives "-" and an empty one without links "0:;", so the two differ. Positions and
// targets of the links go in as well, since a link can change while the text stays the same.
void appendLook(std::string& look, const std::shared_ptr<QKLLinkText>& text) {
  if (!text) {
    look += '-';
    return;
  }
  appendLook(look, text->text().value_or(""));
  if (text->links()) {
    for (const auto& link : *text->links()) {
      if (!link) continue;
      look += std::to_string(link->location()) + ',' + std::to_string(link->length()) + ',';
      appendLook(look, link->link().value_or(""));
    }
  }
  look += ';';
}

}  // namespace

// Gives one string per row with what configCell shows there, so a row whose string is unchanged
// needs no new filling. Whatever configCell newly shows must be added here too, or its change
// won't be noticed. A folded expand row 30 high reads "QKLFullSummaryCell|30|f".
std::vector<std::string> FeedLayoutManager::rowLooks() const {
  std::vector<std::string> looks;
  looks.reserve(containers.size());
  const int64_t me = services_->loginUserId ? services_->loginUserId() : 0;
  const QKLUserInfo* author = feed ? feed->user().get() : nullptr;
  std::string head;
  appendLook(head, avatarURL.value_or(""));
  appendLook(head, title);
  appendLook(head, timeString);
  appendLook(head, author && author->tag() ? *author->tag() : std::string());
  head += canViewUserInfo ? 'v' : 'f';
  // Goes into every photo row, because each photo view holds the whole list: a photo added in
  // another row changes this one too.
  std::string photoList;
  for (const std::string& url : photos) appendLook(photoList, url);
  // The same condition as in fillPhoto, where it affects which addresses may be loaded.
  photoList += feed && feed->feedId() == 0 && isMine ? 'o' : 'p';
  for (size_t row = 0; row < containers.size(); ++row) {
    const LayoutContainer& container = containers[row];
    const std::string& id = container.identifer;
    std::string look = id + '|';
    appendHeight(look, container.itemHeight);
    look += '|';
    if (id == "QKLFeedActionCell") {
      // Never the same as before: filled again on every change.
      static uint64_t serial = 0;
      // The count is shared by all managers and has no lock, so rowLooks must stay on one thread.
      look += std::to_string(++serial);
    } else if (id == "QKLUserInfoFeedCell") {
      look += head;
      appendLook(look, subTitle);
    } else if (id == "QKLSummaryFeedCell" || id == "QKLSummaryCell") {
      if (id == "QKLSummaryFeedCell") look += head;
      look += showAllSummary ? 'a' : 'f';
      appendLook(look, summary);
    } else if (id == "QKLSinglePhotoFeedCell" || id == "QKLTreblePhotoFeedCell" || id == "QKLTreblePhotoCell" ||
               id == "QKLDoublePhotoCell" || id == "QKLSinglePhotoCell") {
      if (id == "QKLSinglePhotoFeedCell" || id == "QKLTreblePhotoFeedCell") look += head;
      look += photoList + '|';
      if (const auto* url = std::any_cast<std::string>(&container.content)) appendLook(look, *url);
      if (const auto* urls = std::any_cast<std::vector<std::string>>(&container.content)) {
        for (const std::string& url : *urls) appendLook(look, url);
      }
    } else if (id == "QKLLikeListCell") {
      appendLook(look, likeList);
    } else if (id == "QKLCommentCell") {
      const auto* content = std::any_cast<FeedCommentRow>(&container.content);
      look += content && content->showIcon ? 'i' : 'n';
      if (content) appendLook(look, content->text);
      const int64_t index = static_cast<int64_t>(row) - commentOffset;
      const auto& comments = feed ? feed->commentList() : nullptr;
      const bool mine = comments && index >= 0 && index < static_cast<int64_t>(comments->size()) &&
                        (*comments)[static_cast<size_t>(index)] && (*comments)[static_cast<size_t>(index)]->user() &&
                        me != 0 && (*comments)[static_cast<size_t>(index)]->user()->userId() == me;
      // Being the user's own comment changes the menu but not the text, so it needs a mark of its
      // own.
      look += mine ? 'm' : 'o';
    } else if (id == "QKLFullSummaryCell") {
      look += showAllSummary ? 'a' : 'f';
    } else if (id == "QKLShareDefaultCell" || id == "QKLShareDetailCell") {
      const auto& share = feed ? feed->share() : nullptr;
      appendLook(look, share && share->title() ? *share->title() : std::string());
      if (id == "QKLShareDetailCell") appendLook(look, share && share->summary() ? *share->summary() : std::string());
      appendLook(look, share && share->coverURL() ? *share->coverURL() : std::string());
    }
    looks.push_back(std::move(look));
  }
  return looks;
}

// True for rows where configCell overwrites everything the cell shows, so nothing of its previous
// row can remain. Likes and comments qualify only with a text, as configCell otherwise leaves the
// old one in place. Head and photo rows have parts that are set only when present.
bool FeedLayoutManager::fillsWholeCell(int64_t row) const {
  if (row < 0 || row >= rowCount()) return false;
  const LayoutContainer& container = containers[static_cast<size_t>(row)];
  const std::string& id = container.identifer;
  if (id == "QKLFeedActionCell") return true;
  if (id == "QKLLikeListCell") return likeList != nullptr;
  if (id == "QKLCommentCell") {
    const auto* content = std::any_cast<FeedCommentRow>(&container.content);
    return content && content->text;
  }
  return false;
}

// Not a silent test: when the user may not take part it also shows the message. Call it once, at
// the start of an action.
bool FeedLayoutManager::refused() {
  if (canEditFeed) return false;
  StatusOverlay::showInfo(QString::fromUtf8(kRefusal));
  return true;
}

// Does nothing without a feed manager or a post. deleteAction sends on the delete channel by
// itself, since its alert may outlast this manager.
void FeedLayoutManager::announce(bool deleted) {
  if (!services_->feeds || !feed) return;
  (deleted ? services_->feeds->deleteChannel() : services_->feeds->updateChannel()).leadingTerminal().sendNext(feed);
}

void FeedLayoutManager::likeAction(Button* likeButton) {
  if (refused()) return;
  // The post changes before the request goes: a refusal answered at once changes it back.
  const bool liked = !isLiked;
  isLiked = liked;
  if (likeButton) likeButton->setSelected(liked);
  if (feed) {
    if (services_->loginUser) {
      // With a logged-in user at hand the post is updated in that user's name; the other overload
      // gets only the new state.
      FeedProvdier::udpateFeed(feed, liked, services_->loginUser());
    } else {
      FeedProvdier::udpateFeed(feed, liked);
    }
  }
  if (auto* model = viewModel()) model->likeFeed(feedId, liked);
  announce(false);
  if (auto listener = delegate.lock()) listener->feedLike(liked);
}

void FeedLayoutManager::commentAction() {
  if (refused()) return;
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();
  // A tap on the button during editing just closes the bar, and the delegate isn't told.
  if (bar.textView()->isFirstResponder()) {
    bar.dismissInputBar();
    return;
  }
  // Copied for the draft handler, which doesn't hold the manager: a draft is still stored under
  // the right post once the manager has gone.
  const int64_t id = feedId;
  const std::optional<std::string> draft = services_->drafts ? services_->drafts->getDraftOfFeedCommentWithFeedId(id)
                                                             : std::nullopt;
  if (draft && !draft->empty()) {
    bar.setText(*draft);
    bar.setPlaceholderString(std::string());
  } else {
    bar.setText(std::string());
    bar.setPlaceholderString("评论");
  }
  bar.setMaxTextLength(500);
  bar.showInputBarWithCompleteHandler(
      [self = weak_from_this()](const std::string& text) {
        auto manager = self.lock();
        // Trimming serves only this test; the comment is sent as typed, with its outer spaces.
        if (!manager || trimSpacesAndTabs(text).empty() || !manager->feed) return;
        // The new comment is the last of the list, so a folded list could hide it from the user
        // who just wrote it.
        manager->showAllComment = true;
        auto comment = addOwnComment(*manager->services_, manager->feed, text, nullptr);
        if (auto* model = manager->viewModel()) model->commentFeed(manager->feedId, comment, nullptr);
        manager->announce(false);
      },
      [drafts = services_->drafts, id](const std::string& text) {
        if (!drafts) return;
        if (!text.empty()) {
          drafts->setDraftOfFeedCommentWithContent(text, id);
        } else if (drafts->getDraftOfFeedCommentWithFeedId(id)) {
          drafts->removeDraftOfFeedCommentWithFeedId(id);
        }
      });
  if (auto listener = delegate.lock()) listener->feedComment();
}

void FeedLayoutManager::collectAction(Button* collectButton) {
  if (refused()) return;
  // Runs before isCollected changes, and only when the tap will collect the post, not when it
  // takes the collection back.
  if (!isCollected && services_->collectionGuide) {
    if (ViewController* host = parentController()) services_->collectionGuide(*host);
  }
  const bool collected = !isCollected;
  isCollected = collected;
  if (collectButton) collectButton->setSelected(collected);
  // Mind the spelling: updateFeed with a bool sets the collected state, while udpateFeed with a
  // bool, as in likeAction, sets the liked state. The compiler accepts either.
  if (feed) FeedProvdier::updateFeed(feed, collected);
  if (auto* model = viewModel()) model->collectFeed(feedId, collected);
  announce(false);
}

// Needs a parent screen to show the alert on. canEditFeed isn't asked here, so a post can be
// deleted even where likes and comments are refused.
void FeedLayoutManager::deleteAction() {
  ViewController* host = parentController();
  if (host == nullptr) return;
  auto alert = AlertController::alertController("确定删除吗？", std::string(), AlertControllerStyle::kAlert);
  alert->addAction({"取消", AlertActionStyle::kCancel, {}});
  std::weak_ptr<ViewController> parent = parent_;
  // The rows may be rebuilt while the alert shows; the action keeps what it deletes.
  const std::shared_ptr<QKLFeed> target = feed;
  const int64_t id = feedId;
  auto services = services_;
  std::weak_ptr<FeedLayoutManagerDelegate> listener = delegate;
  alert->addAction({"确定", AlertActionStyle::kDefault, [parent, target, id, services, listener] {
                      // The request and the announcement need the screen, but the delegate is told
                      // and the post's task removed even if the screen has closed meanwhile.
                      if (auto screen = parent.lock()) {
                        if (auto* hostModel = dynamic_cast<FeedActionHost*>(screen.get())) {
                          if (auto* model = hostModel->feedActionViewModel()) model->deleteFeed(id);
                        }
                        if (services->feeds && target) services->feeds->deleteChannel().leadingTerminal().sendNext(target);
                      }
                      if (auto told = listener.lock()) told->deleteFeed();
                      if (services->removePostFeedTask && target && target->uuid()) services->removePostFeedTask(*target->uuid());
                    }});
  host->presentViewController(alert, true);
}

// `cell` may be null, and then only the state changes and the post is sent again.
void FeedLayoutManager::resendAction(QKLFeedActionCell* cell) {
  sendFailed = false;
  if (cell) {
    // Asked first, because resendButton() would otherwise create a button just to hide it.
    if (cell->hasResendButton()) cell->resendButton()->hide();
    // configCell hid these two while the sending had failed. They return disabled, and a later
    // fill enables them once the post has a positive id.
    for (Button* button : {cell->likeButton(), cell->commentButton()}) {
      button->show();
      button->setEnabled(false);
    }
  }
  if (services_->resendFakeFeed && feed && feed->uuid()) services_->resendFakeFeed(*feed->uuid());
}

// Relies on udpateFeed putting the new comment at the end of the list, whose last entry is
// returned. `feed` must not be null; both callers test it first. `reply` is the user being
// answered, or null for a comment on the post itself.
std::shared_ptr<QKLComment> FeedLayoutManager::addOwnComment(const FeedRowServices& services,
                                                             const std::shared_ptr<QKLFeed>& feed, const std::string& text,
                                                             std::shared_ptr<QKLUserInfo> reply) {
  if (services.loginUser) {
    FeedProvdier::udpateFeed(feed, text, std::move(reply), services.loginUser());
  } else {
    FeedProvdier::udpateFeed(feed, text, std::move(reply));
  }
  return feed->commentList()->back();
}

void FeedLayoutManager::deleteComment(const std::shared_ptr<QKLComment>& comment) {
  // A comment not stored yet (0) or whose sending failed (-1) is not deleted.
  if (!comment || comment->commentId() <= 0 || !feed) return;
  // The request goes out before the comment leaves the post, the other way round from likeAction;
  // the announcement comes last so that listeners see the shortened list.
  if (auto* model = viewModel()) model->deleteComment(comment->commentId());
  FeedProvdier::udpateFeed(feed, comment);
  announce(false);
}

void FeedLayoutManager::fullSummaryAction() {
  showAllSummary = !showAllSummary;
  // Kept in the post too, because fillWithFeed reads it back and would otherwise fold the summary
  // again.
  if (feed) feed->showAllSummary = showAllSummary;
  // Takes the expand row out at once, so rowCount() drops by one until the rows are laid out
  // again. Rows below it, comments included, move up meanwhile.
  std::erase_if(containers, [](const LayoutContainer& row) { return row.identifer == "QKLFullSummaryCell"; });
  announce(false);
}

void FeedLayoutManager::shareAction() {
  const auto& share = feed ? feed->share() : nullptr;
  if (!share || !share->jumpUrl() || !openableShareLink(*share->jumpUrl()) || !services_->openURL) return;
  // The title and cover go along as parameters of the address, each only if present; with neither,
  // the address is opened unchanged.
  std::map<std::string, std::string> values;
  if (share->title()) values["newsTitle"] = *share->title();
  if (share->coverURL()) values["bannerUrl"] = *share->coverURL();
  services_->openURL(values.empty() ? *share->jumpUrl() : URLByAppendingParameters(*share->jumpUrl(), values));
}

}  // namespace qkl
