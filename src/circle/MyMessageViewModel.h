#ifndef QKL_CIRCLE_MYMESSAGEVIEWMODEL_H_
#define QKL_CIRCLE_MYMESSAGEVIEWMODEL_H_

#include <memory>
#include <string>
#include <vector>

#include "circle/CircleServices.h"
#include "circle/FeedPaging.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

// What other users did to the signed-in user's posts (replies, likes, collections), page by
// page, and clearing them all on the server. Answers for another user store are dropped.
// Main thread only.
class MyMessageViewModel : public ReactiveViewModel, public std::enable_shared_from_this<MyMessageViewModel> {
 public:
  using Messages = std::vector<std::shared_ptr<QKLMiniFeed>>;

  static std::shared_ptr<MyMessageViewModel> create(CircleServices services);

  // One page (continuing the list when loadMore is set now); completes once merged.
  Signal<bool> fetchMessages();
  // Clears every message on the server; the list empties only when the server took it.
  Signal<bool> clearMessages();

  const Messages& messageList() const { return messages_; }
  bool loadMore() const { return paging_.loadMore(); }
  void setLoadMore(bool loadMore) { paging_.setLoadMore(loadMore); }
  std::optional<bool> hasMore() const { return hasMore_.value(); }
  Signal<std::optional<bool>> hasMoreSignal() const { return hasMore_.values(); }

  // The message line of a row: "赞了你的动态", "收藏了你的动态", or a reply's text.
  static std::string messageLine(const QKLMiniFeed& message);
  // The action word before the second name ("回复" for a reply to someone), or empty.
  static std::string actionWord(const QKLMiniFeed& message);

 private:
  explicit MyMessageViewModel(CircleServices services) : services_(std::move(services)) {}

  const CircleServices services_;
  Messages messages_;
  FeedPaging paging_;
  Property<std::optional<bool>> hasMore_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_MYMESSAGEVIEWMODEL_H_
