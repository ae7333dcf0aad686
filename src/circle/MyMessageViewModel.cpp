/*
 * Loads the messages page by page into messages_ and empties that list once the server has cleared
 * it. Both requests remember the user store at the call and compare it when the answer comes; a
 * page must also match its paging ticket. The returned signals send no value: they complete or
 * fail, and the results are read from messageList() and hasMore().
 */
#include "circle/MyMessageViewModel.h"

#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

std::shared_ptr<MyMessageViewModel> MyMessageViewModel::create(CircleServices services) {
  // The constructor is private, which rules out make_shared; the shared owner is needed because
  // both requests call weak_from_this().
  return std::shared_ptr<MyMessageViewModel>(new MyMessageViewModel(std::move(services)));
}

Signal<bool> MyMessageViewModel::fetchMessages() {
  if (!services_.send) return Signal<bool>::error(::errorWithCode(-1, std::string("网络错误")));
  auto request = std::make_shared<QKLGetMyFeedListReq>();
  const FeedPaging::Ticket ticket = paging_.begin(*request);
  std::weak_ptr<MyMessageViewModel> weak = weak_from_this();
  auto send = services_.send;
  auto store = services_.currentStore();
  return Signal<bool>::create([=](const Subscriber<bool>& subscriber) {
    return send(request).subscribe(
        [weak, store, ticket](const std::shared_ptr<ProtocolStruct>& reply) {
          auto self = weak.lock();
          auto page = std::dynamic_pointer_cast<QKLGetMyFeedListRsp>(reply);
          // A dropped page leaves list, context and hasMore untouched, but the signal still
          // completes.
          if (!self || !page || self->services_.currentStore() != store || !self->paging_.isCurrent(ticket)) return;
          // The old messages stay until the first page is here, so a failed refresh does not empty
          // the list.
          if (!ticket.loadMore) self->messages_.clear();
          if (page->feedList()) {
            for (const auto& message : *page->feedList()) {
              // Messages without an origin post are skipped, so a page can add fewer rows than it
              // holds.
              if (message && message->origin()) self->messages_.push_back(message);
            }
          }
          // Set before hasMore_, so a listener that asks for the next page at once continues from
          // this page.
          self->paging_.setContext(page->context());
          self->hasMore_.setValue(page->hasMore());
        },
        [weak, subscriber](const Error& error) {
          if (auto self = weak.lock()) self->hasMore_.setValue(false);
          subscriber.sendError(error);
        },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

Signal<bool> MyMessageViewModel::clearMessages() {
  if (!services_.send) return Signal<bool>::error(::errorWithCode(-1, std::string("网络错误")));
  auto request = std::make_shared<QKLPostFeedActionReq>();
  request->setActionType(6);
  // For type 6 the action id is the signed-in user's id, not that of a post.
  request->setActionId(services_.loginUserId());
  std::weak_ptr<MyMessageViewModel> weak = weak_from_this();
  auto send = services_.send;
  auto store = services_.currentStore();
  return Signal<bool>::create([=](const Subscriber<bool>& subscriber) {
    return send(request).subscribe(
        [weak, store](const std::shared_ptr<ProtocolStruct>&) {
          auto self = weak.lock();
          // Without the store test, a late answer for the previous user would empty the list of
          // the next one.
          if (!self || self->services_.currentStore() != store) return;
          self->messages_.clear();
          self->hasMore_.setValue(false);
        },
        [subscriber](const Error& error) { subscriber.sendError(error); }, [subscriber] { subscriber.sendCompleted(); });
  });
}

std::string MyMessageViewModel::messageLine(const QKLMiniFeed& message) {
  switch (message.type()) {
    case 2:
      return "赞了你的动态";
    case 3:
      return "收藏了你的动态";
    case 1:
      return message.content() && message.content()->text() ? *message.content()->text() : std::string();
    default:
      return {};
  }
}

std::string MyMessageViewModel::actionWord(const QKLMiniFeed& message) {
  // Type 1 alone is not enough: without a reply user there is no second name, and the word stays
  // empty.
  return message.type() == 1 && message.reply() ? "回复" : std::string();
}

}  // namespace qkl
