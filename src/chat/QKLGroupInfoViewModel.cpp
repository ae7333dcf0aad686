#include "chat/QKLGroupInfoViewModel.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/Error.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/UserLink.h"

namespace qkl {

QKLGroupInfoViewModel::QKLGroupInfoViewModel(Services services) : services_(std::move(services)) {}

QKLGroupInfoViewModel::~QKLGroupInfoViewModel() { *alive_ = false; }

void QKLGroupInfoViewModel::sortByPinyin(People& people) {
  // The comparison must be a strict weak order: "an empty pinyin equals everybody" is not one.
  std::stable_sort(people.begin(), people.end(), [](const std::shared_ptr<QKLPerson>& a, const std::shared_ptr<QKLPerson>& b) {
    const std::string left = a->pinyin().value_or("");
    const std::string right = b->pinyin().value_or("");
    if (left.empty() || right.empty()) return !left.empty() && right.empty();
    return left < right;
  });
}

Signal<bool> QKLGroupInfoViewModel::fetchMemberListWithGroupId(const std::string& groupId) {
  if (!services_.chat) return Signal<bool>::empty();
  std::weak_ptr<bool> alive = alive_;
  std::shared_ptr<QKLChatManager> chat = services_.chat;
  return Signal<bool>::create([this, alive, chat, groupId](const Subscriber<bool>& subscriber) {
    auto done = std::make_shared<bool>(false);
    return chat->fetchGroupOccupantsWithGroupId(groupId).subscribe(
        [this, alive, subscriber, done](const QKLChatManager::Members& members) {
          if (*done || alive.expired()) return;
          *done = true;
          if (members && !members->empty()) {
            if (services_.addressBookHasGroups && !services_.addressBookHasGroups() && services_.fetchAddressBook) {
              services_.fetchAddressBook({});
            }
            People teachers;
            People others;
            for (const std::string& name : *members) {
              char* end = nullptr;
              const long long userId = std::strtoll(name.c_str(), &end, 10);
              if (name.empty() || !end || *end != '\0' || !services_.personWithUID) continue;
              std::shared_ptr<QKLPerson> person = services_.personWithUID(userId);
              if (!person) continue;
              (person->role() == 1 ? teachers : others).push_back(person);
            }
            sortByPinyin(teachers);
            sortByPinyin(others);
            teacherArray_ = std::move(teachers);
            otherPersonArray_ = std::move(others);
          }
          subscriber.sendCompleted();
        },
        [subscriber, done](const Error& error) {
          if (*done) return;
          *done = true;
          subscriber.sendError(error);
        },
        [subscriber, done] {
          if (*done) return;
          *done = true;
          subscriber.sendCompleted();
        });
  });
}

int64_t QKLGroupInfoViewModel::personCountWithSection(int64_t section) const {
  return static_cast<int64_t>(section == 1 ? teacherArray_.size() : otherPersonArray_.size());
}

int64_t QKLGroupInfoViewModel::totalPersonCount() const {
  return static_cast<int64_t>(teacherArray_.size() + otherPersonArray_.size());
}

std::string QKLGroupInfoViewModel::titleStringWithIndexPath(int64_t section) { return section == 1 ? "老师" : "家长"; }

std::shared_ptr<QKLPerson> QKLGroupInfoViewModel::personWithIndexPath(int64_t section, int64_t row) const {
  const People& people = section == 1 ? teacherArray_ : otherPersonArray_;
  if (row < 0 || row >= static_cast<int64_t>(people.size())) return nullptr;
  return people[static_cast<size_t>(row)];
}

std::optional<std::string> QKLGroupInfoViewModel::nameWithIndexPath(int64_t section, int64_t row) const {
  std::shared_ptr<QKLPerson> person = personWithIndexPath(section, row);
  return person ? person->name() : std::nullopt;
}

std::optional<std::string> QKLGroupInfoViewModel::userLinkWithIndexPath(int64_t section, int64_t row) const {
  std::shared_ptr<QKLPerson> person = personWithIndexPath(section, row);
  if (!person) return std::nullopt;
  return userLink(person->userId(), person->avatarUrl(), false);
}

}  // namespace qkl
