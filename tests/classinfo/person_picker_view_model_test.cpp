/*
 * Tests the marks a picker keeps on people arranged in groups, with no screen involved. Marks are
 * set per person, per group or for everyone, or come from a preselection, and are read back as
 * lists of user ids. The same person may sit in several groups and is marked in each one
 * separately, which is why there is a plain and a deduplicated list of the selected.
 */
#include "classinfo/QKLPersonPickerViewModel.h"

#include <gtest/gtest.h>

namespace {

// The parent name ties a member to one group; left unset, it names none.
std::shared_ptr<QKLMember> memberOf(int64_t userId, std::optional<std::string> parent = std::nullopt) {
  auto member = std::make_shared<QKLMember>();
  member->setUserId(userId);
  member->setName("成员" + std::to_string(userId));
  member->setParentName(std::move(parent));
  return member;
}

std::shared_ptr<QKLGroupV2> groupOf(const std::string& name, std::vector<int64_t> ids) {
  auto group = std::make_shared<QKLGroupV2>();
  group->setGroupName(name);
  auto members = std::make_shared<std::vector<std::shared_ptr<QKLMember>>>();
  // Each group gets its own member object even for a repeated id, with the group's name as parent
  // name.
  for (int64_t id : ids) members->push_back(memberOf(id, name));
  group->setMemberList(members);
  return group;
}

std::vector<int64_t> ids(const QKLPersonPickerViewModel::Members& members) {
  std::vector<int64_t> out;
  for (const auto& m : members) out.push_back(m->userId());
  return out;
}

class PersonPickerViewModelTest : public ::testing::Test {
 protected:
  PersonPickerViewModelTest() {
    // Person 2 is row 1 of the first group and row 0 of the second; the third group has nobody in
    // it.
    model_.setGroupList(std::make_shared<QKLPersonPickerViewModel::Groups>(
        QKLPersonPickerViewModel::Groups{groupOf("一班", {1, 2}), groupOf("二班", {2, 3}), groupOf("空组", {})}));
  }
  QKLPersonPickerViewModel model_;
};

TEST_F(PersonPickerViewModelTest, APersonInTwoGroupsIsListedTwiceButCountedOnce) {
  model_.updatePersonStatusIndexPath(0, 1);
  model_.updatePersonStatusIndexPath(1, 0);
  EXPECT_EQ(ids(model_.getSelectedPerson()), (std::vector<int64_t>{2, 2}));
  EXPECT_EQ(ids(model_.getSelectedPersonAfterDeduplication()), (std::vector<int64_t>{2}));
}

TEST_F(PersonPickerViewModelTest, AllAndGroupChecksFoldedOrNot) {
  EXPECT_EQ(model_.cellCountForSection(0), 0u) << "groups start folded";
  model_.updateAllPersonStatus(true, 1);  // a folded group's check selects its members
  EXPECT_TRUE(model_.isAllPersonSelectedForSection(1));
  EXPECT_FALSE(model_.isAllPersonSelectd());
  // The empty third group does not stop the overall check from becoming true, since it has nobody
  // left unmarked.
  model_.updateAllPersonStatus(true);
  EXPECT_TRUE(model_.isAllPersonSelectd());
  model_.updateGroupStatusForSection(0);
  EXPECT_EQ(model_.cellCountForSection(0), 2u);
  // A toggle: person 1 was marked by the call for everyone, so this clears it and leaves person 2
  // as the marked one in this group.
  model_.updatePersonStatusIndexPath(0, 0);
  EXPECT_FALSE(model_.isAllPersonSelectedForSection(0));
  EXPECT_FALSE(model_.isAllPersonSelectd());
  model_.updateGroupStatusForSection(0);
  EXPECT_TRUE(model_.isSelectedForIndexPath(0, 1)) << "folding keeps the marks";
  model_.updateAllPersonStatus(false);
  EXPECT_TRUE(model_.getSelectedPerson().empty());
  // Out of range: fallbacks, no effect.
  EXPECT_EQ(model_.sectionNameForSection(7), std::nullopt);
  EXPECT_EQ(model_.cellCountForSection(-1), 0u);
  EXPECT_TRUE(model_.isAllPersonSelectedForSection(9));
  model_.updatePersonStatusIndexPath(0, 9);
  EXPECT_TRUE(model_.getSelectedPerson().empty());
}

TEST_F(PersonPickerViewModelTest, APreselectionWithAGroupNameMarksOnlyThatGroup) {
  // Id and group name have to match together: person 2 is also in the first group, but stays
  // unmarked there.
  model_.selectPersons({memberOf(2, "二班")});
  EXPECT_FALSE(model_.isSelectedForIndexPath(0, 1));
  EXPECT_TRUE(model_.isSelectedForIndexPath(1, 0));
  // Clears the earlier mark, so that the next result comes from the second preselection alone.
  model_.updateAllPersonStatus(false);
  model_.selectPersons({memberOf(2)});
  EXPECT_EQ(ids(model_.getSelectedPerson()), (std::vector<int64_t>{2, 2})) << "no group name: every group";

  QKLPersonPickerViewModel empty;
  // With no groups set nobody is unmarked, which counts as all selected, and a preselection finds
  // no one to mark.
  EXPECT_TRUE(empty.isAllPersonSelectd());
  empty.selectPersons({memberOf(2)});
  EXPECT_TRUE(empty.getSelectedPerson().empty());
}

}  // namespace
