/*
 * Sorts the feedback on one homework into pupils who have looked at it and pupils who have not,
 * one class at a time. Choosing a class sets classId_, and split() rebuilds both lists from the
 * reply cached in lists_; a first request fills that cache and splits again. Counts and row texts
 * read only the two lists, so they follow the class chosen last.
 */
#include "homework/QKLHomeworkReadStatusModel.h"

namespace qkl {

// The private constructor is out of reach of std::make_shared, hence the plain new. The model must
// be owned by a shared_ptr, or weak_from_this() in the fetch gives an empty pointer and replies
// are dropped.
std::shared_ptr<QKLHomeworkReadStatusModel> QKLHomeworkReadStatusModel::initWithHomework(
    std::shared_ptr<QKLHomework> homework, HomeworkServices services) {
  return std::shared_ptr<QKLHomeworkReadStatusModel>(new QKLHomeworkReadStatusModel(std::move(homework), std::move(services)));
}

QKLHomeworkReadStatusModel::QKLHomeworkReadStatusModel(std::shared_ptr<QKLHomework> homework, HomeworkServices services)
    : homework_(std::move(homework)), services_(std::move(services)) {}

std::shared_ptr<QKLReadStatusModelProtocol::ClassList> QKLHomeworkReadStatusModel::getClassList() const {
  return homework_ ? homework_->classInfos() : nullptr;
}

Signal<bool> QKLHomeworkReadStatusModel::fetchReadStatusListWithClassId(int64_t classId) {
  classId_ = classId;
  split();
  if (lists_.count(classId)) return Signal<bool>::empty();
  auto request = std::make_shared<QKLGetHomeworkCheckFeedbackReq>();
  request->setHomeworkId(homework_ ? homework_->homeworkId() : 0);
  request->setClassId(classId);
  std::weak_ptr<QKLHomeworkReadStatusModel> weak = weak_from_this();
  return services_.request<QKLGetHomeworkCheckFeedbackRsp>(request)
      .doNext([weak, classId](const std::shared_ptr<QKLGetHomeworkCheckFeedbackRsp>& reply) {
        auto self = weak.lock();
        if (!self) return;
        // A missing list is stored as an empty one, so split() can dereference it and the class
        // counts as loaded. A failed request stores nothing, so choosing the class again asks
        // again.
        self->lists_[classId] = reply->feedbackList() ? reply->feedbackList() : std::make_shared<FeedbackList>();
        // Splits by the current classId_, not the captured one: if class 8 is chosen while class 7
        // is being asked, the reply is kept under 7 and the lists stay those of 8.
        self->split();
      })
      .map([](const std::shared_ptr<QKLGetHomeworkCheckFeedbackRsp>&) { return true; })
      .ignoreValues();
}

void QKLHomeworkReadStatusModel::split() {
  read_.clear();
  unread_.clear();
  auto list = lists_.find(classId_);
  if (list == lists_.end()) return;
  for (const auto& entry : *list->second) {
    if (!entry) continue;
    // Confirming is not looking: a family that confirmed without opening the homework is unread.
    (entry->isView() ? read_ : unread_).push_back(entry);
  }
}

int64_t QKLHomeworkReadStatusModel::totalStatusCount() const { return alreadyReadStatusCount() + unreadStatusCount(); }

namespace {

const QKLHomeworkFeedback* at(const QKLHomeworkReadStatusModel::FeedbackList& list, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(list.size())) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

std::optional<std::string> nameOf(const QKLHomeworkFeedback* entry) {
  if (!entry || !entry->student()) return std::nullopt;
  return entry->student()->studentName();
}

}  // namespace

std::optional<std::string> QKLHomeworkReadStatusModel::alreadyReadNameWithIndex(int64_t index) const {
  return nameOf(at(read_, index));
}

std::optional<std::string> QKLHomeworkReadStatusModel::alreadyReadTagWithIndex(int64_t index) const {
  const auto* entry = at(read_, index);
  if (!entry || !entry->finished()) return std::nullopt;
  return std::string("确认完成");
}

std::optional<std::string> QKLHomeworkReadStatusModel::unreadNameWithIndex(int64_t index) const {
  return nameOf(at(unread_, index));
}

std::optional<std::string> QKLHomeworkReadStatusModel::unreadTagWithIndex(int64_t) const { return std::nullopt; }

}  // namespace qkl
