/*
 * Presents receiver groups as foldable sections of selectable members, working on the copies held
 * in groupList_. A fetch replaces that whole property, and with it the earlier folds and marks.
 * The index-based methods reach their records through group() and member(), which check the range
 * and give null outside it. Marks sit on the member records and not on rows, so folding a section
 * does not lose its selection, and the selection is collected by walking the groups in list order.
 */
#include "classinfo/QKLPersonPickerViewModel.h"

#include <unordered_set>

namespace {

// Never returns null, so a null source still empties the picker. Null groups are dropped, which
// shifts the sections after them: from {A, null, B}, B becomes section 1.
std::shared_ptr<QKLPersonPickerViewModel::Groups> copies(const std::shared_ptr<QKLPersonPickerViewModel::Groups>& groups) {
  auto copied = std::make_shared<QKLPersonPickerViewModel::Groups>();
  if (!groups) return copied;
  for (const auto& group : *groups) {
    if (group) copied->push_back(group->copy());
  }
  return copied;
}

}  // namespace

qkl::Signal<bool> QKLPersonPickerViewModel::fetchReceiverList() {
  return qkl::Signal<bool>::create([this](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    if (!receivers_) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    const auto& organizations = receivers_->organizations();
    const auto& classes = receivers_->classes();
    // Only the classes are shown, but a list that lacks organisations counts as not yet loaded and
    // is fetched.
    if (organizations && !organizations->empty() && classes && !classes->empty()) {
      setGroupList(copies(classes));
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    return receivers_->asyncFetchReceiverList().subscribe(
        [](const auto&) {}, [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [this, subscriber] {
          // classes() is read anew because the fetch may have replaced what was there when the
          // subscription began.
          setGroupList(copies(receivers_->classes()));
          subscriber.sendCompleted();
        });
  });
}

std::shared_ptr<QKLGroupV2> QKLPersonPickerViewModel::group(int section) const {
  auto groups = groupList_.value();
  if (!groups || section < 0 || static_cast<size_t>(section) >= groups->size()) return nullptr;
  return (*groups)[static_cast<size_t>(section)];
}

std::shared_ptr<QKLMember> QKLPersonPickerViewModel::member(int section, int row) const {
  auto g = group(section);
  // The slot itself may hold null, so callers test the result even for a row in range.
  if (!g || !g->memberList() || row < 0 || static_cast<size_t>(row) >= g->memberList()->size()) return nullptr;
  return (*g->memberList())[static_cast<size_t>(row)];
}

size_t QKLPersonPickerViewModel::sectionCount() const {
  auto groups = groupList_.value();
  return groups ? groups->size() : 0;
}

std::optional<std::string> QKLPersonPickerViewModel::sectionNameForSection(int section) const {
  auto g = group(section);
  return g ? g->groupName() : std::nullopt;
}

size_t QKLPersonPickerViewModel::cellCountForSection(int section) const {
  auto g = group(section);
  // A folded section reports no rows, while member() still reaches its members: three members
  // count as 3 unfolded and 0 folded.
  return g && g->needShowDetail() && g->memberList() ? g->memberList()->size() : 0;
}

std::optional<std::string> QKLPersonPickerViewModel::cellNameForIndexPath(int section, int row) const {
  auto m = member(section, row);
  return m ? m->name() : std::nullopt;
}

bool QKLPersonPickerViewModel::isSelectedForIndexPath(int section, int row) const {
  auto m = member(section, row);
  return m && m->isSelected();
}

bool QKLPersonPickerViewModel::isUnflodForSection(int section) const {
  auto g = group(section);
  return g && g->needShowDetail();
}

bool QKLPersonPickerViewModel::isAllPersonSelectedForSection(int section) const {
  auto g = group(section);
  if (!g || !g->memberList()) return true;
  for (const auto& m : *g->memberList()) {
    // Null entries cannot be marked; counting them as unselected would keep the section from ever
    // being fully selected.
    if (m && !m->isSelected()) return false;
  }
  return true;
}

void QKLPersonPickerViewModel::updateGroupStatusForSection(int section) {
  if (auto g = group(section)) g->setNeedShowDetail(!g->needShowDetail());
}

void QKLPersonPickerViewModel::updateAllPersonStatus(bool selected) {
  for (size_t section = 0; section < sectionCount(); ++section) updateAllPersonStatus(selected, static_cast<int>(section));
}

void QKLPersonPickerViewModel::updateAllPersonStatus(bool selected, int section) {
  auto g = group(section);
  if (!g || !g->memberList()) return;
  for (const auto& m : *g->memberList()) {
    if (m) m->setIsSelected(selected);
  }
}

void QKLPersonPickerViewModel::updatePersonStatusIndexPath(int section, int row) {
  if (auto m = member(section, row)) m->setIsSelected(!m->isSelected());
}

// With no groups at all the loop does not run and the answer is true.
bool QKLPersonPickerViewModel::isAllPersonSelectd() const {
  for (size_t section = 0; section < sectionCount(); ++section) {
    if (!isAllPersonSelectedForSection(static_cast<int>(section))) return false;
  }
  return true;
}

// Folded sections are included. A user marked in two groups appears twice, once for each member
// record.
QKLPersonPickerViewModel::Members QKLPersonPickerViewModel::getSelectedPerson() const {
  Members selected;
  auto groups = groupList_.value();
  if (!groups) return selected;
  for (const auto& g : *groups) {
    if (!g || !g->memberList()) continue;
    for (const auto& m : *g->memberList()) {
      if (m && m->isSelected()) selected.push_back(m);
    }
  }
  return selected;
}

QKLPersonPickerViewModel::Members QKLPersonPickerViewModel::getSelectedPersonAfterDeduplication() const {
  Members unique;
  std::unordered_set<int64_t> seen;
  for (const auto& m : getSelectedPerson()) {
    // insert() reports false for an id met before, so the record from the earliest group stays:
    // ids 5, 7, 5 give 5, 7. The order is that of the list, not of the taps. getSelectedPerson()
    // has already left out null members.
    if (seen.insert(m->userId()).second) unique.push_back(m);
  }
  return unique;
}

void QKLPersonPickerViewModel::selectPersons(const Members& persons) {
  auto groups = groupList_.value();
  if (!groups) return;
  for (const auto& g : *groups) {
    if (!g || !g->memberList()) continue;
    for (const auto& m : *g->memberList()) {
      if (!m) continue;
      for (const auto& given : persons) {
        if (!given || given->userId() != m->userId()) continue;
        // The comparison is with the member's own parentName(), not with the name of the group
        // being walked. User 5 given with parentName "A" marks only the records of user 5 that
        // carry "A"; given without one, it marks them all. On a mismatch the search goes on, since
        // a later given person may have the same id and the right name.
        if (given->parentName() && given->parentName() != m->parentName()) continue;
        m->setIsSelected(true);
        // One match settles this member; the outer loops go on, so the same given person can mark
        // records in further groups.
        break;
      }
    }
  }
}
