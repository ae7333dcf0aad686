#ifndef QKL_PROFILE_PROFILETABLE_H_
#define QKL_PROFILE_PROFILETABLE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VQCount;

namespace qkl {

class ViewController;

// What one row of the profile's tables shows, without Qt: the screens fill the row's cell from
// it, tests read it. Empty texts and names leave the cell's view as reuse left it (cleared).
struct ProfileRowContent {
  ProfileRowContent() = default;
  explicit ProfileRowContent(std::string identifier, std::string title = {})
      : identifier(std::move(identifier)), title(std::move(title)) {}

  std::string identifier;
  std::string title;
  // None: the cell's detail label shows nothing.
  std::optional<std::string> detail;
  std::string detailColor;      // "#RRGGBB"; empty: the cell's own colour
  std::string iconName;         // a picture of the application
  // Loaded through the image loader as the thumbnail for the icon's size; the placeholder shows
  // meanwhile. None: no picture is loaded.
  std::optional<std::string> iconUrl;
  std::string placeholder;
  std::shared_ptr<VQCount> count;  // the badge shown at once; none: no badge
  std::string badgeKey;            // the badge follows the counts of this key; empty: none
  std::string rightTitle;
  std::string rightTitleColor;
  std::string rightIcon;
  // The header's role tag; none or empty hides the tag and its background.
  std::optional<std::string> role;
  // The row can be tapped but shows no disclosure arrow.
  bool hideAccessory = false;
};

// One row: its content and what a tap does (none: the row cannot be tapped and shows no arrow).
struct ProfileRow {
  ProfileRowContent content;
  std::function<void(ViewController* controller)> action;
};

struct ProfileSection {
  std::optional<std::string> title;
  double headerHeight = 0;  // points
  double footerHeight = 0;
  std::vector<ProfileRow> rows;
};

// A whole table: its sections and, when it has one, the height of its table footer.
struct ProfileTable {
  std::vector<ProfileSection> sections;
  double footerHeight = 0;  // 0: no table footer

  ProfileSection& addSection(std::optional<std::string> title, double headerHeight, double footerHeight) {
    sections.push_back(ProfileSection{std::move(title), headerHeight, footerHeight, {}});
    return sections.back();
  }
  // The row whose title is `title`, or nullptr.
  const ProfileRow* rowTitled(const std::string& title) const {
    for (const auto& section : sections) {
      for (const auto& row : section.rows) {
        if (row.content.title == title) return &row;
      }
    }
    return nullptr;
  }
};

}  // namespace qkl

#endif  // QKL_PROFILE_PROFILETABLE_H_
