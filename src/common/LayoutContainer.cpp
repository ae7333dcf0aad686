/*
 * Formats a row as one line of text, choosing the last part by whether the content is a
 * std::string, another type or empty.
 */
#include "common/LayoutContainer.h"

#include <fmt/format.h>

namespace qkl {

std::string LayoutContainer::description() const {
  std::string shown;
  if (const auto* text = std::any_cast<std::string>(&content)) {
    shown = *text;
  } else if (content.has_value()) {
    shown = content.type().name();
  } else {
    shown = "(null)";
  }
  return fmt::format("<{}, {:f}, {}>", identifer, itemHeight, shown);
}

}  // namespace qkl
