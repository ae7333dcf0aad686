#ifndef QKL_PROFILE_CHATDATAMODEL_H_
#define QKL_PROFILE_CHATDATAMODEL_H_

#include <optional>
#include <string>
#include <vector>

#include "common/QKLLinkTextAddition.h"
#include "common/TextStyle.h"

namespace qkl {

// One bubble of the feedback conversation: which cell shows it, its height (computed once, when
// the row is made), who speaks, and the styled text with its tappable links.
struct ChatDataModel {
  static constexpr const char* kMine = "QKLTextChatTableViewCellMine";
  static constexpr const char* kOther = "QKLTextChatTableViewCellOther";

  std::string cellIdentifier;
  double cellHeight = 0;  // points
  std::string name;
  // None: the support's own picture.
  std::optional<std::string> avatarUrl;
  AttributedText content;
  std::vector<LabelLink> contentLinks;
};

}  // namespace qkl

#endif  // QKL_PROFILE_CHATDATAMODEL_H_
