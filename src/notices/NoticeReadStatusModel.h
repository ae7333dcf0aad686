#ifndef QKL_NOTICES_NOTICEREADSTATUSMODEL_H_
#define QKL_NOTICES_NOTICEREADSTATUSMODEL_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/QKLReadStatusModelProtocol.h"
#include "common/ReactiveViewModel.h"
#include "foundation/ErrorReason.h"
#include "foundation/Signal.h"
#include "notices/NoticeServices.h"

namespace qkl {

// What the class-notice and school-notice read-status models share: the feedback lists fetched
// per notice and class, kept in memory as long as the model, and the current class's list split
// into those who viewed the notice and those who did not. `Feedback` is the service's entry of
// one person (isView, finished).
// Main thread only.
template <class Feedback>
class NoticeReadStatusModel : public QKLReadStatusModelProtocol, public ReactiveViewModel {
 public:
  using FeedbackList = std::vector<std::shared_ptr<Feedback>>;
  // notice id -> class id -> the list the service returned for that class.
  using FeedbackDict = std::map<int64_t, std::map<int64_t, std::shared_ptr<FeedbackList>>>;

  int64_t classId() const { return classId_; }
  const std::optional<FeedbackDict>& feedbackDict() const { return feedbackDict_; }
  const FeedbackList& currentAlreadyReadStatusArray() const { return currentAlreadyReadStatusArray_; }
  const FeedbackList& currentUnreadStatusArray() const { return currentUnreadStatusArray_; }

  // The cached list of that notice and class, or null; makes the empty cache when there is none.
  std::shared_ptr<FeedbackList> loadReadStatusLisWithClassId(int64_t classId, int64_t noticeId) {
    if (!feedbackDict_) feedbackDict_.emplace();
    auto notice = feedbackDict_->find(noticeId);
    if (notice == feedbackDict_->end()) return nullptr;
    auto list = notice->second.find(classId);
    return list == notice->second.end() ? nullptr : list->second;
  }

  void splitLoadReadyStatusList() {
    currentAlreadyReadStatusArray_.clear();
    currentUnreadStatusArray_.clear();
    auto list = loadReadStatusLisWithClassId(classId_, noticeId());
    if (!list) return;
    for (const auto& entry : *list) {
      if (!entry) continue;
      (entry->isView() ? currentAlreadyReadStatusArray_ : currentUnreadStatusArray_).push_back(entry);
    }
  }

  int64_t totalStatusCount() const override {
    auto list = cachedList(classId_);
    return list ? static_cast<int64_t>(list->size()) : 0;
  }
  int64_t alreadyReadStatusCount() const override { return static_cast<int64_t>(currentAlreadyReadStatusArray_.size()); }
  int64_t unreadStatusCount() const override { return static_cast<int64_t>(currentUnreadStatusArray_.size()); }
  std::optional<std::string> alreadyReadNameWithIndex(int64_t index) const override {
    const auto* entry = at(currentAlreadyReadStatusArray_, index);
    return entry ? nameOf(*entry) : std::nullopt;
  }
  std::optional<std::string> alreadyReadTagWithIndex(int64_t index) const override {
    const auto* entry = at(currentAlreadyReadStatusArray_, index);
    if (!entry || !entry->finished()) return std::nullopt;
    return std::string("确认已读");
  }
  std::optional<std::string> unreadNameWithIndex(int64_t index) const override {
    const auto* entry = at(currentUnreadStatusArray_, index);
    return entry ? nameOf(*entry) : std::nullopt;
  }
  std::optional<std::string> unreadTagWithIndex(int64_t) const override { return std::nullopt; }

 protected:
  explicit NoticeReadStatusModel(NoticeServices services) : services_(std::move(services)) {}

  virtual int64_t noticeId() const = 0;
  virtual std::optional<std::string> nameOf(const Feedback& entry) const = 0;

  // Stores a reply's list under (notice, class): a notice seen for the first time gets its
  // class table with the list (empty when the reply had none); otherwise a reply without a list
  // takes that class out, so the next visit asks again.
  void storeList(int64_t classId, const std::shared_ptr<FeedbackList>& list) {
    if (!feedbackDict_) feedbackDict_.emplace();
    auto notice = feedbackDict_->find(noticeId());
    if (notice == feedbackDict_->end()) {
      (*feedbackDict_)[noticeId()][classId] = list ? list : std::make_shared<FeedbackList>();
    } else if (list) {
      notice->second[classId] = list;
    } else {
      notice->second.erase(classId);
    }
  }

  // The fetch both models run: the cached list when there is one, else `request` and, on its
  // reply, `store` (which files the reply) and the split. A reply after the model went is dropped.
  template <class Self, class Reply>
  Signal<bool> fetch(std::shared_ptr<Self> self, int64_t classId, std::shared_ptr<ProtocolStruct> request,
                     std::function<void(Self&, int64_t classId, const Reply&)> store) {
    classId_ = classId;
    std::weak_ptr<Self> weak = self;
    auto send = services_.send;
    return Signal<bool>::create([weak, classId, request, store, send](const Subscriber<bool>& subscriber) -> Disposable {
      auto model = weak.lock();
      if (!model) {
        subscriber.sendCompleted();
        return Disposable();
      }
      NoticeReadStatusModel& base = *model;
      if (base.loadReadStatusLisWithClassId(classId, base.noticeId())) {
        base.splitLoadReadyStatusList();
        subscriber.sendCompleted();
        return Disposable();
      }
      if (!send) {
        subscriber.sendError(::errorWithCode(-1, std::string("网络错误")));
        return Disposable();
      }
      model.reset();
      return send(request).subscribe(
          [weak, classId, store](const std::shared_ptr<ProtocolStruct>& reply) {
            auto live = weak.lock();
            auto typed = std::dynamic_pointer_cast<Reply>(reply);
            if (!live || !typed) return;
            store(*live, classId, *typed);
            live->splitLoadReadyStatusList();
          },
          [subscriber](const Error& error) { subscriber.sendError(error); },
          [subscriber] { subscriber.sendCompleted(); });
    });
  }

  std::shared_ptr<FeedbackList> cachedList(int64_t classId) const {
    if (!feedbackDict_) return nullptr;
    auto notice = feedbackDict_->find(noticeId());
    if (notice == feedbackDict_->end()) return nullptr;
    auto list = notice->second.find(classId);
    return list == notice->second.end() ? nullptr : list->second;
  }

  const NoticeServices services_;
  int64_t classId_ = 0;

 private:
  static const Feedback* at(const FeedbackList& list, int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].get();
  }

  std::optional<FeedbackDict> feedbackDict_;
  FeedbackList currentAlreadyReadStatusArray_;
  FeedbackList currentUnreadStatusArray_;
};

}  // namespace qkl

#endif  // QKL_NOTICES_NOTICEREADSTATUSMODEL_H_
