/*
 * Builds the lines a notice composer shows and runs its sending as a chain of signals that do
 * nothing until subscribed. A caller sets the kind, loads the receivers, stores a choice and then
 * calls one of the send methods. With photos, the send first goes through uploadThen, which
 * gathers one URL per photo, writes them into the item and hands it to the overload without
 * photos. That overload builds a request and passes it to publish, whose reply callback changes
 * the item, counts it and announces it. Callbacks hold the model weakly, so a pending upload or
 * request does not keep it alive.
 */
#include "notices/QKLSendNotificationViewModel.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <set>

#include "addressbook/QKLReceiverListManager.h"
#include "channels/QKLChannelCenter.h"
#include "common/DateFormatters.h"
#include "foundation/Clock.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "protocol/vq/VqTypes.h"
#include "storage/QKLStorageManager.h"
#include "taskqueue/QKLUploadTask.h"

namespace {

using SentReply = qkl::ProtocolStruct;

// Wraps a list in the shared pointer the request setters take. An empty vector gives a non-null
// pointer to an empty list, which differs from leaving the field unset.
template <class T>
std::shared_ptr<std::vector<T>> listOf(std::vector<T> items) {
  return std::make_shared<std::vector<T>>(std::move(items));
}

// A null list gives an empty list rather than null, and null entries are skipped. Repeated classes
// are kept, unlike in scopeOf.
std::shared_ptr<std::vector<int64_t>> classIdsOf(const std::shared_ptr<std::vector<std::shared_ptr<QKLClassInfo>>>& classes) {
  std::vector<int64_t> ids;
  if (classes) {
    for (const auto& info : *classes) {
      if (info) ids.push_back(info->classId());
    }
  }
  return listOf(std::move(ids));
}

// The chosen members of a school notice: class ids and staff ids, each once, in order.
struct Scope {
  std::vector<int64_t> classes;
  std::vector<int64_t> staff;
};

// Splits the choice by isGroup and keeps the first occurrence of each id. Classes and staff have
// separate seen-sets because their ids may coincide: class 5, staff 9, class 5, staff 5 gives
// classes {5} and staff {9, 5}. Receivers that are not QKLMember are passed over, and a null
// choice gives two empty lists.
Scope scopeOf(const std::shared_ptr<QKLSendNotificationViewModel::Receivers>& chosen) {
  Scope scope;
  std::set<int64_t> seenClasses;
  std::set<int64_t> seenStaff;
  if (!chosen) return scope;
  for (const auto& receiver : *chosen) {
    auto member = std::dynamic_pointer_cast<QKLMember>(receiver);
    if (!member) continue;
    if (member->isGroup()) {
      if (seenClasses.insert(member->userId()).second) scope.classes.push_back(member->userId());
    } else if (seenStaff.insert(member->userId()).second) {
      scope.staff.push_back(member->userId());
    }
  }
  return scope;
}

// Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "、" takes
// three bytes but counts as 1, so size() would not do for the length checks in
// selectedReciverNames.
size_t characters(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::shared_ptr<QKLSendNotificationViewModel> QKLSendNotificationViewModel::init(qkl::NoticeServices services) {
  return std::shared_ptr<QKLSendNotificationViewModel>(new QKLSendNotificationViewModel(std::move(services)));
}

QKLSendNotificationViewModel::~QKLSendNotificationViewModel() = default;

// The kind is read on subscription, not when the signal is made, so setNotificationType must come
// before subscribing. The signal sends no values; callers wait for completion and then read
// reciverList().
qkl::Signal<bool> QKLSendNotificationViewModel::fetchReciverList() {
  std::weak_ptr<QKLSendNotificationViewModel> weak = weak_from_this();
  return qkl::Signal<bool>::create([weak](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    auto self = weak.lock();
    if (!self) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // Reset on each load, since the class branch below can just raise it. A school notice
    // therefore leaves it false.
    self->hasGraguateClasses_ = false;
    if (self->notificationType_ == kSchoolNotice) {
      // fill appends, so it needs this fresh list; without it a second load would list each member
      // twice. After a failed fetch the list stays empty.
      self->reciverList_ = std::make_shared<Receivers>();
      auto manager = self->services_.receiverList;
      if (!manager) {
        subscriber.sendError(::errorWithCode(-1, std::string("网络错误")));
        return qkl::Disposable();
      }
      // Flattens the groups into one list, organizations before classes, skipping null groups and
      // groups without members. The model is a parameter rather than a capture so that the later
      // callback can pass the one it has just locked.
      auto fill = [](QKLSendNotificationViewModel& model, const QKLReceiverListManager& lists) {
        for (const auto* groups : {&lists.organizations(), &lists.classes()}) {
          if (!*groups) continue;
          for (const auto& group : **groups) {
            if (!group || !group->memberList()) continue;
            for (const auto& member : *group->memberList()) model.reciverList_->push_back(member);
          }
        }
      };
      // Both lists must be present and non-empty to skip the request; if either is missing, both
      // are fetched again.
      if (manager->organizations() && !manager->organizations()->empty() && manager->classes() &&
          !manager->classes()->empty()) {
        fill(*self, *manager);
        subscriber.sendCompleted();
        return qkl::Disposable();
      }
      // The reply value is ignored: on completion the members are read from the manager's own
      // lists. Capturing manager keeps it alive until then.
      return manager->asyncFetchReceiverList().subscribe(
          [](const std::shared_ptr<QKLGetReceiverListRsp>&) {},
          [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
          [weak, manager, fill, subscriber] {
            if (auto model = weak.lock()) fill(*model, *manager);
            subscriber.sendCompleted();
          });
    }
    if (!self->services_.fetchClassList) {
      subscriber.sendError(::errorWithCode(-1, std::string("网络错误")));
      return qkl::Disposable();
    }
    // Shared by the value and completion callbacks. The first class list completes the subscriber,
    // so later lists are ignored and the source's own completion is not passed on a second time. A
    // source that ends without a list still completes through the last callback.
    auto done = std::make_shared<bool>(false);
    return self->services_.fetchClassList().subscribe(
        [weak, subscriber, done](const std::shared_ptr<qkl::NoticeServices::ClassList>& classes) {
          if (*done) return;
          *done = true;
          if (auto model = weak.lock()) {
            auto list = std::make_shared<Receivers>();
            // A null reply counts as an empty list. The conditional yields a temporary copy, which
            // the range-for keeps alive for the whole loop.
            for (const auto& info : classes ? *classes : qkl::NoticeServices::ClassList{}) {
              if (!info) continue;
              auto copy = QKLClassInfoExtension::classInfoExtesionWithClassInfo(info);
              if (copy->isGraduate()) {
                model->hasGraguateClasses_ = true;
              } else {
                list->push_back(copy);
              }
            }
            // Replaced in one step once the new list is built, so a failed fetch leaves the
            // previous receivers in place.
            model->reciverList_ = std::move(list);
          }
          subscriber.sendCompleted();
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber, done] {
          if (!*done) subscriber.sendCompleted();
        });
  });
}

// Stores a copy of the vector, so later changes to the caller's list do not reach the selection.
// The receiver records themselves are shared.
void QKLSendNotificationViewModel::setSelectedRecivers(const Receivers& receivers) {
  selected_.setValue(std::make_shared<Receivers>(receivers));
}

// Call this before reading classColor(), which is updated here and not when the selection changes.
std::string QKLSendNotificationViewModel::selectedReciverNames() {
  std::string line;
  std::string placeholder = "尚未选择班级";
  const auto chosen = selected_.value();
  if (notificationType_ == kHomework || notificationType_ == kClassNotice) {
    if (chosen) {
      for (const auto& receiver : *chosen) {
        auto info = std::dynamic_pointer_cast<QKLClassInfo>(receiver);
        if (!info) continue;
        // Each name brings its own separator in front, and the leading one is cut after the loop:
        // "、一班、二班" becomes "一班、二班".
        line += "、" + info->className_().value_or("");
      }
    }
    // A single class without a name leaves just "、", one character, which stays as it is and falls
    // to the placeholder below.
    if (characters(line) >= 2) line.erase(0, std::string("、").size());
  } else if (notificationType_ == kSchoolNotice) {
    placeholder = "尚未选择收件人";
    const Scope scope = scopeOf(chosen);
    const size_t classes = scope.classes.size();
    const size_t staff = scope.staff.size();
    // The select-all flags outrank individual picks, so the case with both comes first. With all
    // staff and 3 classes the line is "全部教职工和3个班级"; picked staff are then not mentioned, as the
    // flag covers them. With neither flag, both counts are shown even if one is 0.
    if (isSelectStaffAll_ && isSelectClassAll_) {
      line = "全校师生";
    } else if (isSelectStaffAll_) {
      line = classes > 0 ? "全部教职工和" + std::to_string(classes) + "个班级" : "全部教职工";
    } else if (isSelectClassAll_) {
      line = staff > 0 ? "全部学生和" + std::to_string(staff) + "个教职工" : "全部学生和家长";
    } else if (chosen && !chosen->empty()) {
      line = std::to_string(staff) + "个教职工，" + std::to_string(classes) + "个班级";
    }
  }
  // A line of one character or none reads as nothing chosen.
  if (characters(line) < 2) {
    classColor_ = LineColor::kRed;
    return placeholder;
  }
  classColor_ = LineColor::kBlack;
  return line;
}

std::string QKLSendNotificationViewModel::dateString() const {
  return qkl::DateFormatters::shared().chineseDateWithWeedDayFormatter().stringFromDate(qkl::Clock::current().now());
}

// The course is added when the signed-in user has one: with "数学" the date is followed by ",数学作业：",
// otherwise directly by "作业：". Both end in a new line with a bullet.
std::string QKLSendNotificationViewModel::homeworkPlaceholderString() const {
  auto user = services_.loginUser();
  if (user && user->course()) return dateString() + "," + *user->course() + "作业：\n• ";
  return dateString() + "作业：\n• ";
}

// Null stays null, while text of nothing but blanks becomes an empty string, so callers can tell
// the two apart. For "  a b\n", first is 2 and last is 4, giving the 3 characters "a b". Just
// ASCII white space is cut; a full-width space stays.
std::optional<std::string> QKLSendNotificationViewModel::trimmingString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const char* space = " \t\n\r\f\v";
  const size_t first = text->find_first_not_of(space);
  if (first == std::string::npos) return std::string();
  const size_t last = text->find_last_not_of(space);
  return text->substr(first, last - first + 1);
}

// Uploads one photo at a time by recursion, carrying the URLs gathered so far. With two photos it
// runs step(0, {}), step(1, {u0}) and step(2, {u0, u1}), and the last one publishes. The URL order
// thus matches the photo order, and an error at any step ends the chain before publishWith is
// reached.
qkl::Signal<bool> QKLSendNotificationViewModel::uploadThen(Photos photos, Publish publishWith) {
  std::weak_ptr<QKLSendNotificationViewModel> weak = weak_from_this();
  // The function refers to itself through a weak pointer, because a strong capture would form a
  // cycle that never frees it. The signal returned below and each pending upload hold the strong
  // references.
  auto step = std::make_shared<std::function<qkl::Signal<bool>(size_t, std::vector<std::string>)>>();
  *step = [weak, photos, publishWith, stepWeak = std::weak_ptr(step)](size_t index, std::vector<std::string> urls) {
    if (index == photos.size()) return publishWith(std::move(urls));
    auto self = weak.lock();
    if (!self) return qkl::Signal<bool>::empty();
    // Each photo is read and staged only when its turn comes.
    std::shared_ptr<QKLTask> task = self->services_.makeUploadTask ? self->services_.makeUploadTask(photos[index])
                                                                   : QKLUploadTask::taskWithImageAssset(photos[index]);
    if (!task) return qkl::Signal<bool>::error(::errorWithCode(-1, std::string("上传的文件不存在")));
    // Recorded before it starts, so cleanUploadedFiles also reaches a task whose upload fails.
    self->tasks_.push_back(task);
    auto next = stepWeak.lock();
    // Takes one value per task, since each value would start another run of the remaining steps
    // and so another publish.
    return task->resume().take(1).flattenMap([next, index, urls](const std::any& value) {
      // The pointer form of any_cast gives null for a value that is not a string instead of
      // throwing, which turns it into an upload error here.
      const auto* url = std::any_cast<std::string>(&value);
      if (!url || !next) return qkl::Signal<bool>::error(::errorWithCode(-1, std::string("上传失败")));
      // Copied because the captured urls are const inside this lambda.
      auto more = urls;
      more.push_back(*url);
      return (*next)(index + 1, std::move(more));
    });
  };
  // Each subscription starts again from the first photo with no URLs.
  return qkl::Signal<bool>::create([step](const qkl::Subscriber<bool>& subscriber) {
    return (*step)(0, {}).subscribe(subscriber);
  });
}

// Sends on subscription, not when called. The subscriber gets completion or an error but no
// values, and published runs on the reply, ahead of the completion. Once the model is gone,
// neither its steps nor the subscriber are called.
qkl::Signal<bool> QKLSendNotificationViewModel::publish(
    std::shared_ptr<qkl::ProtocolStruct> request,
    std::function<void(QKLSendNotificationViewModel&, const qkl::ProtocolStruct&)> published) {
  std::weak_ptr<QKLSendNotificationViewModel> weak = weak_from_this();
  auto send = services_.send;
  return qkl::Signal<bool>::create([weak, send, request, published](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    if (!send) {
      subscriber.sendError(::errorWithCode(-1, std::string("网络错误")));
      return qkl::Disposable();
    }
    return send(request).subscribe(
        [weak, published, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& reply) {
          auto self = weak.lock();
          if (!self || !reply) return;
          published(*self, *reply);
        },
        [weak, subscriber](const qkl::Error& error) {
          if (weak.lock()) subscriber.sendError(error);
        },
        [weak, subscriber] {
          if (weak.lock()) subscriber.sendCompleted();
        });
  });
}

// The time is cut to whole seconds, so 1999 ms counts as 1.
void QKLSendNotificationViewModel::count(const std::string& key, const std::optional<std::string>& content, bool) {
  if (!services_.fakeRemoteNotice) return;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(qkl::Clock::current().now().time_since_epoch()).count();
  services_.fakeRemoteNotice(VQCount::initWithKey(key, 2, std::nullopt, content, now));
}

namespace {

// A photo-only item reads "[图片]" wherever it is shown after the publish.
template <class Item>
void nameThePhotos(Item& item) {
  // Must run after the reply, as the request was built earlier with the empty text. Text already
  // present is left alone, and an item with neither text nor photos stays unchanged.
  if ((!item.content() || item.content()->empty()) && item.photoURLs() && !item.photoURLs()->empty()) {
    item.setContent(std::string("[图片]"));
  }
}

}  // namespace

// Homework must not be null. Without photos, any URLs already on it are kept and sent.
qkl::Signal<bool> QKLSendNotificationViewModel::sendHomework(std::shared_ptr<QKLHomework> homework, const Photos& photos) {
  if (photos.empty()) return sendHomework(std::move(homework));
  std::weak_ptr<QKLSendNotificationViewModel> weak = weak_from_this();
  return uploadThen(photos, [weak, homework](std::vector<std::string> urls) {
    auto self = weak.lock();
    if (!self) return qkl::Signal<bool>::empty();
    // Written into the caller's own object, where the overload below picks the URLs up for the
    // request. They remain there if publishing then fails.
    homework->setPhotoURLs(listOf(std::move(urls)));
    return self->sendHomework(homework);
  });
}

qkl::Signal<bool> QKLSendNotificationViewModel::sendNotification(std::shared_ptr<QKLNoticeFeed> notice, const Photos& photos) {
  if (photos.empty()) return sendNotification(std::move(notice));
  std::weak_ptr<QKLSendNotificationViewModel> weak = weak_from_this();
  return uploadThen(photos, [weak, notice](std::vector<std::string> urls) {
    auto self = weak.lock();
    if (!self) return qkl::Signal<bool>::empty();
    notice->setPhotoURLs(listOf(std::move(urls)));
    return self->sendNotification(notice);
  });
}

qkl::Signal<bool> QKLSendNotificationViewModel::sendSchoolNotification(std::shared_ptr<QKLSchoolNoticeFeed> notice,
                                                                       const Photos& photos) {
  if (photos.empty()) return sendSchoolNotification(std::move(notice));
  std::weak_ptr<QKLSendNotificationViewModel> weak = weak_from_this();
  return uploadThen(photos, [weak, notice](std::vector<std::string> urls) {
    auto self = weak.lock();
    if (!self) return qkl::Signal<bool>::empty();
    notice->setPhotoURLs(listOf(std::move(urls)));
    return self->sendSchoolNotification(notice);
  });
}

// The request is filled when this is called, not on subscription, so a text edited in between is
// not sent.
qkl::Signal<bool> QKLSendNotificationViewModel::sendHomework(std::shared_ptr<QKLHomework> homework) {
  auto request = std::make_shared<QKLPublishHomeworkReq>();
  request->setContent(homework->content().value_or(""));
  if (homework->photoURLs()) request->setPhotoURLs(homework->photoURLs());
  request->setClassIds(classIdsOf(homework->classInfos()));
  request->setNeedCheck(homework->type() != 0);
  request->setInsteadOfUserId(0);
  request->setNeedSmsSyn(false);
  return publish(request, [homework](QKLSendNotificationViewModel& model, const SentReply& reply) {
    // Comes first because count passes the content on, and a photo-only item should carry its
    // label there.
    nameThePhotos(*homework);
    model.count("main.homework", homework->content(), true);
    model.updateLastPublishHomeworkDate();
    // A reply of another type gives null here: the homework is still counted and dated, but
    // nothing is announced.
    const auto* published = dynamic_cast<const QKLPublishHomeworkRsp*>(&reply);
    if (published && published->homework() && model.services_.channels) {
      model.services_.channels->postHomeworkChannel().leadingTerminal().sendNext(published->homework());
    }
  });
}

qkl::Signal<bool> QKLSendNotificationViewModel::sendNotification(std::shared_ptr<QKLNoticeFeed> notice) {
  auto request = std::make_shared<QKLPostNoticeFeedReq>();
  request->setContent(notice->content().value_or(""));
  if (notice->photoURLs()) request->setPhotoURLs(notice->photoURLs());
  request->setClassIds(classIdsOf(notice->classInfos()));
  // Any state other than 0 asks for a check, as type does for homework.
  request->setNeedCheck(notice->state() != 0);
  request->setInsteadOfUserId(0);
  request->setNeedSmsSyn(false);
  return publish(request, [notice](QKLSendNotificationViewModel& model, const SentReply& reply) {
    nameThePhotos(*notice);
    model.count("main.classNotice", notice->content(), true);
    const auto* published = dynamic_cast<const QKLPostNoticeFeedRsp*>(&reply);
    if (published && published->noticeFeed() && model.services_.channels) {
      // The notice channel carries both class and school notices, so each is wrapped with a type:
      // 1 goes with setClassNotice, 2 with setSchoolNotice.
      auto unified = std::make_shared<QKLUnifiedNotice>();
      unified->setType(1);
      unified->setClassNotice(published->noticeFeed());
      model.services_.channels->postNoticeChannel().leadingTerminal().sendNext(unified);
    }
  });
}

// The notice type tells which id lists go along. All classes plus picked staff {9} gives type 3
// with ids {9}; all staff plus classes {5} gives type 4 with class ids {5}. Picks already covered
// by a flag are dropped.
std::shared_ptr<QKLPostSchoolNoticeReq> QKLSendNotificationViewModel::schoolNoticeRequest(
    const QKLSchoolNoticeFeed& notice) const {
  auto request = std::make_shared<QKLPostSchoolNoticeReq>();
  request->setContent(notice.content().value_or(""));
  if (notice.photoURLs()) request->setPhotoURLs(notice.photoURLs());
  request->setNeedConfirm(notice.state() != 0);
  request->setMsgSync(false);
  const Scope scope = scopeOf(selected_.value());
  // The order of these tests matters: types 3 and 4 do not check for an empty list themselves but
  // rely on the two cases above having taken it. Type 0 sets no list at all.
  if (isSelectStaffAll_ && isSelectClassAll_) {
    request->setNoticeType(0);
  } else if (isSelectStaffAll_ && scope.classes.empty()) {
    request->setNoticeType(2);
    request->setClassIds(listOf(std::vector<int64_t>{}));
  } else if (isSelectClassAll_ && scope.staff.empty()) {
    request->setNoticeType(1);
    request->setIds(listOf(std::vector<int64_t>{}));
  } else if (isSelectClassAll_) {
    request->setNoticeType(3);
    request->setIds(listOf(scope.staff));
  } else if (isSelectStaffAll_) {
    request->setNoticeType(4);
    request->setClassIds(listOf(scope.classes));
  } else {
    // Without a flag both lists are set, even when one is empty.
    request->setNoticeType(7);
    request->setIds(listOf(scope.staff));
    request->setClassIds(listOf(scope.classes));
  }
  return request;
}

qkl::Signal<bool> QKLSendNotificationViewModel::sendSchoolNotification(std::shared_ptr<QKLSchoolNoticeFeed> notice) {
  // The selection and flags are read at this point, which with photos is after the last upload
  // rather than when sending began.
  return publish(schoolNoticeRequest(*notice), [notice](QKLSendNotificationViewModel& model, const SentReply& reply) {
    nameThePhotos(*notice);
    model.count("main.schoolNotice", notice->content(), true);
    const auto* published = dynamic_cast<const QKLPostSchoolNoticeRsp*>(&reply);
    if (published && published->notice() && model.services_.channels) {
      auto unified = std::make_shared<QKLUnifiedNotice>();
      unified->setType(2);
      unified->setSchoolNotice(published->notice());
      model.services_.channels->postNoticeChannel().leadingTerminal().sendNext(unified);
    }
  });
}

void QKLSendNotificationViewModel::updateLastPublishHomeworkDate() {
  if (services_.storage) services_.storage->updateLastPublishHomeworkDate(qkl::Clock::current().now());
}

// The tasks stay in the list, so a later call runs clean() on them again.
void QKLSendNotificationViewModel::cleanUploadedFiles() {
  for (const auto& task : tasks_) {
    if (task) task->clean();
  }
}
