/*
 * Turns a ProfileTable into the cell storage the layout screen displays, and runs row taps against
 * the table published last. publish() keeps the table first and derives the storage from it, so
 * positions given to select() refer to the same rows as the storage. followUserChanges() ties
 * rebuilding to two channels, and a rebuild is expected to publish a new table.
 */
#include "profile/ProfileLayoutViewModel.h"

#include "profile/ProfileUI.h"
#include "storage/QKLUserProfileManager.h"

namespace qkl {

bool ProfileLayoutViewModel::select(int section, int row, ViewController* controller) const {
  if (section < 0 || section >= static_cast<int>(table_.sections.size())) return false;
  const auto& rows = table_.sections[static_cast<size_t>(section)].rows;
  if (row < 0 || row >= static_cast<int>(rows.size()) || !rows[static_cast<size_t>(row)].action) return false;
  // A copy: the tap may publish a new table.
  auto action = rows[static_cast<size_t>(row)].action;
  action(controller);
  return true;
}

// A title that occurs twice reaches only its first row; if that row has no action the answer is
// false, without a look at later rows.
bool ProfileLayoutViewModel::selectTitled(const std::string& title, ViewController* controller) const {
  for (size_t s = 0; s < table_.sections.size(); ++s) {
    const auto& rows = table_.sections[s].rows;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].content.title == title) return select(static_cast<int>(s), static_cast<int>(r), controller);
    }
  }
  return false;
}

void ProfileLayoutViewModel::publish(ProfileTable table, CellLayoutTableFooter::ConfigFooter footer) {
  table_ = std::move(table);
  auto storage = std::make_shared<CellLayoutStorage>();
  storage->setTableHeader(CellLayoutTableHeader{});
  // A height of 0 means no footer, and `footer` is then dropped unused.
  if (table_.footerHeight > 0) storage->setTableFooter(CellLayoutTableFooter{table_.footerHeight, std::move(footer)});
  std::weak_ptr<ProfileUI> ui = services_.ui;
  for (const ProfileSection& section : table_.sections) {
    storage->newSectionWithTitle(section.title, section.headerHeight, section.footerHeight);
    for (const ProfileRow& row : section.rows) {
      storage->newLayoutManagerWithIdentifier(row.content.identifier);
      // The content is copied into the closure, so filling a cell does not depend on table_, which
      // a later publish replaces.
      storage->layoutManager()->setConfigCell([ui, content = row.content](TableViewCell* cell, ViewController*) {
        if (auto live = ui.lock()) live->fillCell(cell, content);
      });
      if (row.action) {
        storage->layoutManager()->setDidSelect(
            [action = row.action](ViewController* controller, const CellIndexPath&) { action(controller); });
      }
    }
  }
  setStorage(std::move(storage));
}

void ProfileLayoutViewModel::followUserChanges() {
  if (const auto* channel = services_.roleSwitchChannel) {
    // Emptied before subscribing, so that a switch completed earlier does not trigger a rebuild at
    // once.
    channel->leadingTerminal().sendNext(std::nullopt);
    followers_.add(channel->followingTerminal().signal().subscribeNext([this](const std::optional<bool>& switched) {
      if (switched.value_or(false)) buildLayoutStorage();
    }));
  }
  if (services_.profile) {
    const auto& channel = services_.profile->updateChannel();
    channel.leadingTerminal().sendNext(std::nullopt);
    followers_.add(channel.followingTerminal().signal().subscribeNext([this](const std::optional<bool>& value) {
      // Tests presence, not truth: a stored false rebuilds here too, while the role-switch
      // subscription above needs true.
      if (value) buildLayoutStorage();
    }));
  }
}

}  // namespace qkl
