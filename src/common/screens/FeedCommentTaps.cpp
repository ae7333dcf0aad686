/*
 * Decides what a tap on a row of a post does and carries it out. feedRowTapped goes by the row's
 * identifier: it folds or unfolds the comment list, asks before deleting the user's own comment,
 * or opens the shared input bar through replyToComment. The handlers given to the bar and the
 * alert run later, so they hold the layout and the model weakly and look again at what is left.
 * Adding or deleting a comment ends with the post being sent on the update channel, if there is a
 * feed manager.
 */
#include "common/screens/FeedCommentTaps.h"

#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/screens/GrowingTextView.h"
#include "common/screens/JSMessageInputView.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/DraftManager.h"
#include "ui/AlertController.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace qkl {
namespace {

// An empty text is blank too, since nothing is found in it; a line break counts as content.
bool blankReply(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

void replyToComment(const std::shared_ptr<FeedLayoutManager>& layout, const std::shared_ptr<QKLComment>& comment,
                    const FeedRowServices& services, std::weak_ptr<FeedActionViewModel> model) {
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();
  DraftManager* drafts = services.drafts;
  const int64_t feedId = layout->feedId;
  const int64_t commentId = comment->commentId();
  const std::optional<std::string> draft =
      drafts ? drafts->getDraftOfFeedCommentReplyWithFeedId(feedId, commentId) : std::nullopt;
  if (draft && !draft->empty()) {
    bar.setText(*draft);
    bar.setPlaceholderString(std::string());
  } else if (const auto& author = comment->user()) {
    bar.setText(std::string());
    std::string placeholder = "回复:" + author->nickName().value_or("");
    if (author->tag() && !author->tag()->empty()) placeholder += *author->tag();
    bar.setPlaceholderString(placeholder);
  }
  bar.setMaxTextLength(500);
  std::weak_ptr<FeedLayoutManager> weakLayout = layout;
  bar.showInputBarWithCompleteHandler(
      [weakLayout, model, services, comment](const std::string& text) {
        auto live = weakLayout.lock();
        if (!live || !live->feed || blankReply(text)) return;
        // The comment joins the post first, because commentFeed needs the new comment object that
        // addOwnComment returns.
        auto answer = FeedLayoutManager::addOwnComment(services, live->feed, text, comment->user());
        if (auto sender = model.lock()) sender->commentFeed(live->feedId, answer, comment->user());
        if (services.feeds) services.feeds->updateChannel().leadingTerminal().sendNext(live->feed);
      },
      [drafts, feedId, commentId](const std::string& text) {
        // This handler holds a plain pointer, so the draft store must outlive the bar's use of it.
        // Text left over is stored under the post and comment ids; empty text removes an earlier
        // draft.
        if (!drafts) return;
        if (!text.empty()) {
          drafts->setDraftOfFeedCommentReplyWithContent(text, feedId, commentId);
        } else if (auto kept = drafts->getDraftOfFeedCommentReplyWithFeedId(feedId, commentId); kept && !kept->empty()) {
          drafts->removeDraftOfFeedCommentReplyWithFeedId(feedId, commentId);
        }
      });
}

}  // namespace

void deleteFeedComment(FeedLayoutManager& layout, const std::shared_ptr<QKLComment>& comment,
                       const FeedRowServices& services, FeedActionViewModel* model) {
  if (!comment || comment->commentId() <= 0 || !layout.feed) return;
  // The model may be null, as when the screen has gone; the post is then still changed and
  // announced, without a request.
  if (model) model->deleteComment(comment->commentId());
  FeedProvdier::udpateFeed(layout.feed, comment);
  if (services.feeds) services.feeds->updateChannel().leadingTerminal().sendNext(layout.feed);
}

void feedRowTapped(ViewController& host, TableView& table, const std::shared_ptr<FeedLayoutManager>& layout, int64_t row,
                   const FeedRowServices& services, std::weak_ptr<FeedActionViewModel> model) {
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();
  // Tested before the layout, so a tap closes the bar even on a row that has no post.
  if (bar.textView()->isFirstResponder()) {
    bar.dismissInputBar();
    return;
  }
  if (!layout || !layout->feed) return;
  const std::string identifier = layout->identifierForRow(row);
  if (identifier == "QKLMoreCommentCell") {
    layout->showAllComment = !layout->showAllComment;
    // With hasLayout still true, layoutWithContainer would return early and keep the old rows.
    // Both this and the new comment texts must be in place before the table reloads.
    layout->hasLayout = false;
    layout->createCommentLayout();
    table.reloadData();
    return;
  }
  if (identifier != "QKLCommentCell") return;
  const auto& comments = layout->feed->commentList();
  // commentOffset is the row of the first comment: with an offset of 4, row 6 is comment 2. Rows
  // above the comments give a negative index and are dropped below.
  const int64_t index = row - layout->commentOffset;
  if (!comments || index < 0 || index >= static_cast<int64_t>(comments->size())) return;
  const std::shared_ptr<QKLComment> comment = (*comments)[static_cast<size_t>(index)];
  if (!comment || comment->commentId() == 0) return;
  // 0 stands for no logged-in user, and then no comment counts as the user's own.
  const int64_t me = services.loginUserId ? services.loginUserId() : 0;
  if (comment->user() && me != 0 && comment->user()->userId() == me) {
    auto alert = AlertController::alertController(std::string(), "确定删除吗？", AlertControllerStyle::kAlert);
    alert->addAction({"取消", AlertActionStyle::kCancel, {}});
    std::weak_ptr<FeedLayoutManager> weakLayout = layout;
    alert->addAction({"确定", AlertActionStyle::kDefault, [weakLayout, comment, services, model] {
                        auto live = weakLayout.lock();
                        auto sender = model.lock();
                        if (live && comment->commentId() > 0) deleteFeedComment(*live, comment, services, sender.get());
                      }});
    host.presentViewController(alert, true);
    return;
  }
  // Asked only for replies, so a user who may not take part can still delete a comment of their
  // own. refused() shows the message itself.
  if (layout->refused()) return;
  replyToComment(layout, comment, services, std::move(model));
}

}  // namespace qkl
