#ifndef QKL_CHAT_QKLGROUPINFOVIEWMODEL_H_
#define QKL_CHAT_QKLGROUPINFOVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "foundation/Signal.h"

class QKLChatManager;
class QKLPerson;

namespace qkl {

// The members of a group chat, resolved to persons of the address book: teachers in one list,
// everybody else in the other, each in pinyin order (an empty pinyin after all others, equal keys
// in member order).
// Main thread only.
class QKLGroupInfoViewModel : public ReactiveViewModel {
 public:
  using People = std::vector<std::shared_ptr<QKLPerson>>;

  struct Services {
    std::shared_ptr<QKLChatManager> chat;
    // The address book's person of a user id; none: nobody is known.
    std::function<std::shared_ptr<QKLPerson>(int64_t userId)> personWithUID;
    // Whether the address book holds a group, and a fetch that is not waited for (`fetched`, when
    // given, is called on the main thread once the fetched book is held).
    std::function<bool()> addressBookHasGroups;
    std::function<void(std::function<void()> fetched)> fetchAddressBook;
  };

  explicit QKLGroupInfoViewModel(Services services);
  ~QKLGroupInfoViewModel() override;

  // Loads the members of `groupId`: completes when the lists are set (empty while the chat is
  // signed out), or sends the member fetch's error.
  Signal<bool> fetchMemberListWithGroupId(const std::string& groupId);

  int64_t personCountWithSection(int64_t section) const;
  int64_t totalPersonCount() const;
  static std::string titleStringWithIndexPath(int64_t section);
  std::shared_ptr<QKLPerson> personWithIndexPath(int64_t section, int64_t row) const;
  std::optional<std::string> nameWithIndexPath(int64_t section, int64_t row) const;
  // The link a member's avatar opens: the user page, not from a one-to-one chat.
  std::optional<std::string> userLinkWithIndexPath(int64_t section, int64_t row) const;

  const People& teacherArray() const { return teacherArray_; }
  const People& otherPersonArray() const { return otherPersonArray_; }

  // Orders `people` by pinyin, strictly: an empty pinyin after all others, equal keys as given.
  static void sortByPinyin(People& people);

 private:
  const Services services_;
  People teacherArray_;
  People otherPersonArray_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CHAT_QKLGROUPINFOVIEWMODEL_H_
