/*
 * Keeps the receivers a form can address and the ones chosen, and turns the choice and the form's
 * data into publish and modify requests. Without a cover the info goes straight to post or modify;
 * with one, the upload runs first and its URL is written into the info. Both then take the class
 * list from the current selection and, on a reply, broadcast through the manager. Callbacks that
 * capture this also hold a weak reference to alive_ and must test it before they touch the model.
 */
#include "activity/QKLActivityEditModel.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "activity/QKLActivityManager.h"
#include "common/DateFormatter.h"
#include "common/DateFormatters.h"
#include "foundation/Utf16.h"
#include "platform/JpegScaler.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {
namespace {

constexpr int32_t kStaff = 3;

// Receivers come in two record types, and the class id sits in a different field of each. A null
// or other record gives none, which selectedIds skips.
std::optional<int64_t> idOf(const std::shared_ptr<ProtocolStruct>& receiver) {
  if (auto info = std::dynamic_pointer_cast<QKLClassInfo>(receiver)) return info->classId();
  if (auto member = std::dynamic_pointer_cast<QKLMember>(receiver)) return member->userId();
  return std::nullopt;
}

std::optional<std::string> nameOf(const std::shared_ptr<ProtocolStruct>& receiver) {
  if (auto info = std::dynamic_pointer_cast<QKLClassInfo>(receiver)) return info->className_();
  if (auto member = std::dynamic_pointer_cast<QKLMember>(receiver)) return member->name();
  return std::nullopt;
}

std::optional<std::string> textOf(const std::shared_ptr<QKLLinkText>& content) {
  return content ? std::optional<std::string>(content->text()) : std::nullopt;
}

}  // namespace

QKLActivityEditModel::QKLActivityEditModel(ActivityServices services) : services_(std::move(services)) {}

QKLActivityEditModel::~QKLActivityEditModel() { *alive_ = false; }

std::vector<int64_t> QKLActivityEditModel::selectedIds() const {
  std::vector<int64_t> ids;
  if (const auto& chosen = selected_.value()) {
    for (const auto& receiver : *chosen) {
      if (auto id = idOf(receiver)) ids.push_back(*id);
    }
  }
  return ids;
}

Signal<std::shared_ptr<QKLShare>> QKLActivityEditModel::submitActivity(std::shared_ptr<QKLAmusementInfo> info,
                                                                       const RgbImage* cover) {
  using Result = std::shared_ptr<QKLShare>;
  if (!cover || cover->empty()) return post(std::move(info));
  ActivityServices services = services_;
  // The picture is copied because the caller's pointer need not outlive this call, while the
  // upload starts only on subscription. The services are copied too, so starting it reads nothing
  // from the model.
  RgbImage image = *cover;
  std::weak_ptr<bool> alive = alive_;
  return Signal<Result>::create([this, alive, services, image, info](const Subscriber<Result>& subscriber) {
    return services.uploadImage(image)
        .take(1)
        .flattenMap([this, alive, info](const std::string& url) {
          // The upload can outlast the model. This test must come before post, which reads the
          // selection and services through this; a model that is gone ends the signal without a
          // value and no publish request is sent.
          if (alive.expired()) return Signal<Result>::empty();
          info->setPhotoURL(url);
          return post(info);
        })
        .subscribe(subscriber);
  });
}

Signal<std::shared_ptr<QKLShare>> QKLActivityEditModel::post(std::shared_ptr<QKLAmusementInfo> info) {
  using Result = std::shared_ptr<QKLShare>;
  // Overwrites whatever class list the caller's info carried. After a cover upload this runs when
  // the URL arrives, so a choice changed in the meantime is the one sent.
  info->setClassList(std::make_shared<std::vector<int64_t>>(selectedIds()));
  auto request = std::make_shared<QKLPostAmusementReq>();
  request->setBase(info);
  std::shared_ptr<QKLActivityManager> manager = services_.manager;
  std::weak_ptr<bool> alive = alive_;
  return services_.request<QKLPostAmusementRsp>(request).flattenMap([manager, alive](const std::shared_ptr<QKLPostAmusementRsp>& reply) {
    if (alive.expired()) return Signal<Result>::empty();
    // The broadcast goes out before the result is passed on, so screens listening to the manager
    // hear of the new activity before the submitter does.
    if (manager) manager->createActivitySubject().sendNext(reply->share());
    return Signal<Result>::just(reply->share());
  });
}

Signal<bool> QKLActivityEditModel::updateActivity(std::shared_ptr<QKLAmusementInfo> info, const RgbImage* cover,
                                                  int64_t actId) {
  if (!cover || cover->empty()) return modify(std::move(info), actId);
  ActivityServices services = services_;
  RgbImage image = *cover;
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive, services, image, info, actId](const Subscriber<bool>& subscriber) {
    return services.uploadImage(image)
        .take(1)
        .flattenMap([this, alive, info, actId](const std::string& url) {
          // As in submitActivity, modify must not be reached once the model is gone.
          if (alive.expired()) return Signal<bool>::empty();
          info->setPhotoURL(url);
          return modify(info, actId);
        })
        .subscribe(subscriber);
  });
}

// The modify counterpart of post: success is a completion without a value, so callers must act on
// completion and not wait for a true. The broadcast carries the id from the reply, not actId.
Signal<bool> QKLActivityEditModel::modify(std::shared_ptr<QKLAmusementInfo> info, int64_t actId) {
  info->setClassList(std::make_shared<std::vector<int64_t>>(selectedIds()));
  auto request = std::make_shared<QKLModifyAmusementReq>();
  request->setActId(actId);
  request->setBase(info);
  std::shared_ptr<QKLActivityManager> manager = services_.manager;
  std::weak_ptr<bool> alive = alive_;
  return services_.request<QKLModifyAmusementRsp>(request).flattenMap([manager, alive](const std::shared_ptr<QKLModifyAmusementRsp>& reply) {
    if (alive.expired()) return Signal<bool>::empty();
    if (manager) manager->updateActivitySubject().sendNext(reply->actId());
    return Signal<bool>::empty();
  });
}

Signal<bool> QKLActivityEditModel::fetchReciverList() {
  hasGraguateClasses_ = false;
  std::weak_ptr<bool> alive = alive_;
  // Staff get members from the school's list and others get class records. With nobody signed in
  // the role is -1, which takes the second path.
  if (services_.role() == kStaff) {
    // The staff list is emptied at the call, before the answer, so a failed fetch leaves it empty.
    // The other path replaces the list only when the answer arrives and keeps the old one on
    // failure.
    reciverList_.clear();
    if (!services_.fetchSchoolClasses) return Signal<bool>::empty();
    // The first answer is the list: a source that stays open (a cached list) still completes here.
    return services_.fetchSchoolClasses().take(1).flattenMap([this, alive](const ActivityServices::MemberList& members) {
      if (!alive.expired()) {
        for (const auto& member : members) {
          if (member) reciverList_.push_back(member);
        }
      }
      return Signal<bool>::empty();
    });
  }
  if (!services_.fetchClasses) return Signal<bool>::empty();
  return services_.fetchClasses().take(1).flattenMap([this, alive](const ActivityServices::ClassList& classes) {
    if (alive.expired()) return Signal<bool>::empty();
    Receivers open;
    for (const auto& info : classes) {
      if (!info) continue;
      // The list holds its own copies, so later changes to the fetched records do not show in the
      // form.
      auto copy = std::make_shared<QKLClassInfo>(*info);
      // Graduated classes are left out of the list but remembered in the flag, so the form can
      // tell that some exist.
      if (copy->isGraduate()) {
        hasGraguateClasses_ = true;
      } else {
        open.push_back(copy);
      }
    }
    reciverList_ = std::move(open);
    return Signal<bool>::empty();
  });
}

std::string QKLActivityEditModel::selectedReciverNames() const {
  std::string summary;
  if (const auto& chosen = selected_.value()) {
    for (const auto& receiver : *chosen) {
      auto name = nameOf(receiver);
      if (!name) continue;
      if (!summary.empty()) summary += "、";
      summary += *name;
    }
  }
  return summary.empty() ? kNoClass : summary;
}

bool QKLActivityEditModel::summaryIsWarning() const { return selectedReciverNames() == kNoClass; }

void QKLActivityEditModel::setSelectedReciverWithAmusement(const std::shared_ptr<QKLAmusement>& amusement) {
  // No activity leaves the present choice untouched, while an activity without classes sets an
  // empty choice.
  if (!amusement) return;
  Receivers chosen;
  const bool staff = services_.role() == kStaff;
  if (amusement->classList()) {
    for (const auto& info : *amusement->classList()) {
      if (!info) continue;
      // Staff choices are rebuilt as members with the class id as userId, the same shape
      // fetchReciverList gives them. The chosen and listed receivers thus stay of one type for
      // each role.
      if (staff) {
        auto member = std::make_shared<QKLMember>();
        member->setUserId(info->classId());
        member->setName(info->className_());
        chosen.push_back(member);
      } else {
        chosen.push_back(std::make_shared<QKLClassInfo>(*info));
      }
    }
  }
  setSelectedRecivers(std::move(chosen));
}

bool QKLActivityEditModel::hasUnSavedTheme(const std::string& theme, const std::string& start, const std::string& end,
                                           const std::string& content, bool hasCover) const {
  const auto& chosen = selected_.value();
  // The start counts as untouched while it equals today's day string. With today 2024-05-01, a
  // form holding only that start has nothing unsaved, but a start of 2024-05-02 alone counts as
  // input.
  const bool none = theme.empty() && start == dateChangToString(services_.nowSeconds()) && end.empty() && content.empty() &&
                    (!chosen || chosen->empty()) && !hasCover;
  return !none;
}

bool QKLActivityEditModel::hasContentChanged(const QKLAmusementInfo& form, bool coverIsChanged,
                                             const QKLAmusement& amusement) const {
  std::vector<int64_t> formIds;
  // The form's own class list wins when it is set; otherwise the current choice stands in, as it
  // would when the request is sent.
  if (form.classList()) {
    formIds = *form.classList();
  } else {
    formIds = selectedIds();
  }
  std::vector<int64_t> activityIds;
  if (amusement.classList()) {
    for (const auto& info : *amusement.classList()) activityIds.push_back(info ? info->classId() : 0);
  }
  // The id lists are compared in order, so {1, 2} against {2, 1} counts as a change. Contents are
  // compared by text, not by pointer, and a missing content is handled as none.
  if (form.actName() != amusement.actName() || form.startTime() != amusement.startTime() ||
      form.endTime() != amusement.endTime() || formIds != activityIds ||
      textOf(form.content()) != textOf(amusement.content())) {
    return true;
  }
  return coverIsChanged || form.photoURL() != amusement.photoURL();
}

std::string QKLActivityEditModel::dateChangToString(int64_t seconds) {
  return DateFormatters::shared().birthdayFormatter().stringFromDate(Clock::TimePoint(std::chrono::seconds(seconds)));
}

std::optional<int64_t> QKLActivityEditModel::changToDate(const std::string& day) {
  int year = 0, month = 0, date = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "2024-05-01" converts 3 fields and passes, "2024-05-01x"
  // converts 4 and is refused. Single digits such as "2024-5-1" are accepted.
  if (std::sscanf(day.c_str(), "%d-%d-%d%c", &year, &month, &date, &tail) != 3) return std::nullopt;
  if (month < 1 || month > 12 || date < 1 || date > 31) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = date;
  // -1 lets mktime work out whether daylight saving applies on that day. A fixed 0 would shift
  // summer dates by an hour in zones that use it.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(t);
}

// Relies on the day string beginning with a four-digit year.
std::string QKLActivityEditModel::getYearString() const { return dateChangToString(services_.nowSeconds()).substr(0, 4); }

// Local midnight of 31 December of the current year, by the same clock as nowSeconds; 0 if that
// day cannot be converted.
int64_t QKLActivityEditModel::getMinimumDate() const { return changToDate(getYearString() + "-12-31").value_or(0); }

std::string QKLActivityEditModel::limitTheme(const std::string& text) { return cutToUtf16Limit(text, kThemeLimit); }
std::string QKLActivityEditModel::limitText(const std::string& text) { return cutToUtf16Limit(text, kTextLimit); }

}  // namespace qkl
