/*
 * Splits a layout link into its view model and storyboard name, checking the host and both values
 * before the costlier decoding starts. Each refusal made here goes through one lambda, which logs
 * before it moves the text into the optional output.
 */
#include "common/LayoutLink.h"

#include "common/PathParameters.h"
#include "foundation/Log.h"

namespace qkl {

std::optional<LayoutLink> LayoutLink::parse(std::string_view url, std::string* reason) {
  auto refuse = [reason](std::string why) -> std::optional<LayoutLink> {
    QKL_LOG_WARNING("布局链接被拒绝: {}", why);
    if (reason) *reason = std::move(why);
    return std::nullopt;
  };
  if (urlHost(url) != "layout") return refuse("host is not layout");
  auto query = queryComponents(url);
  if (!query) return refuse("link has no query");
  auto model = query->find("viewModel");
  auto storyboard = query->find("storyboard");
  if (model == query->end() || model->second.empty()) return refuse("viewModel is missing");
  if (storyboard == query->end() || storyboard->second.empty() || storyboard->second.front().empty()) {
    return refuse("storyboard is missing");
  }
  // This call logs and fills in the reason itself, so a null result is returned without a second
  // refusal.
  std::shared_ptr<LayoutViewModel> viewModel = LayoutViewModel::viewModelFromLinkValue(model->second.front(), reason);
  if (!viewModel) return std::nullopt;
  return LayoutLink{std::move(viewModel), storyboard->second.front()};
}

}  // namespace qkl
