#ifndef QKL_COMMON_LAYOUTLINK_H_
#define QKL_COMMON_LAYOUTLINK_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/LayoutViewModel.h"

namespace qkl {

// What a layout link ("<scheme>://layout?viewModel=...&storyboard=...") opens: the view model it
// carries and the name of the storyboard whose LayoutController shows it. The navigator opens
// such links; LayoutViewModel::urlForScheme() makes them.
struct LayoutLink {
  std::shared_ptr<LayoutViewModel> viewModel;
  std::string storyboard;

  // The link's content, or none with the reason logged and put in `*reason` (when given): the
  // host is not "layout", a value is missing, or the view model is refused (see
  // LayoutViewModel::viewModelFromLinkValue). The scheme is the caller's to check.
  static std::optional<LayoutLink> parse(std::string_view url, std::string* reason = nullptr);
};

}  // namespace qkl

#endif  // QKL_COMMON_LAYOUTLINK_H_
