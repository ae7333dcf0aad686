#ifndef QKL_CLASSINFO_QKLPERSONPICKERVIEWMODEL_H_
#define QKL_CLASSINFO_QKLPERSONPICKERVIEWMODEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addressbook/QKLReceiverListManager.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Property.h"

// The person picker's groups: copies of receiver groups whose fold flags (needShowDetail) and
// member marks (isSelected) are the picker's own, never the receiver list's. A section is a group,
// a row a member of it. Main thread only.
class QKLPersonPickerViewModel : public qkl::ReactiveViewModel {
 public:
  using Groups = QKLReceiverListManager::Groups;
  using Members = std::vector<std::shared_ptr<QKLMember>>;

  // `receivers` may be null: fetchReceiverList() then completes with no groups.
  explicit QKLPersonPickerViewModel(std::shared_ptr<QKLReceiverListManager> receivers = nullptr)
      : receivers_(std::move(receivers)) {}

  // Copies of the receiver list's class groups: the stored ones when the list holds both
  // organisations and classes, else fetched first; the fetch's error passes through.
  qkl::Signal<bool> fetchReceiverList();

  const qkl::Property<std::shared_ptr<Groups>>& groupList() const { return groupList_; }
  void setGroupList(std::shared_ptr<Groups> groups) { groupList_.setValue(std::move(groups)); }

  size_t sectionCount() const;
  std::optional<std::string> sectionNameForSection(int section) const;
  size_t cellCountForSection(int section) const;
  std::optional<std::string> cellNameForIndexPath(int section, int row) const;
  bool isSelectedForIndexPath(int section, int row) const;
  bool isUnflodForSection(int section) const;
  // True for a group without members, and out of range.
  bool isAllPersonSelectedForSection(int section) const;
  void updateGroupStatusForSection(int section);
  void updateAllPersonStatus(bool selected);
  void updateAllPersonStatus(bool selected, int section);
  void updatePersonStatusIndexPath(int section, int row);
  bool isAllPersonSelectd() const;
  Members getSelectedPerson() const;
  // Each user once, in the order first selected.
  Members getSelectedPersonAfterDeduplication() const;
  // Marks each member that a given member matches: by user id and group name when the given one
  // names its group, else by user id alone. Clears nothing.
  void selectPersons(const Members& persons);

 private:
  std::shared_ptr<QKLGroupV2> group(int section) const;
  std::shared_ptr<QKLMember> member(int section, int row) const;

  const std::shared_ptr<QKLReceiverListManager> receivers_;
  qkl::Property<std::shared_ptr<Groups>> groupList_{std::make_shared<Groups>()};
};

#endif  // QKL_CLASSINFO_QKLPERSONPICKERVIEWMODEL_H_
