/*
 * Two pure helpers turn contact data into what a row can use: a dial link and a right-aligned list
 * of photos.
 */
#include "contacts/ContactRows.h"

#include <algorithm>

std::optional<std::string> telpromptLink(const std::optional<std::string>& tel) {
  if (!tel) return std::nullopt;
  std::string number;
  for (char c : *tel) {
    if (c >= '0' && c <= '9') number.push_back(c);
  }
  if (number.empty()) return std::nullopt;
  const size_t first = tel->find_first_not_of(" \t");
  // The plus counts only as the first character after spaces and tabs: " +86 10" keeps it, "(+86)
  // 10" does not.
  const bool international = first != std::string::npos && (*tel)[first] == '+';
  return "telprompt://" + (international ? "+" + number : number);
}

std::vector<std::optional<std::string>> albumSlots(const std::vector<std::string>& photos, size_t slots) {
  std::vector<std::optional<std::string>> shown(slots);
  const size_t n = std::min(photos.size(), slots);
  // With 2 photos and 4 slots, n is 2 and the photos land in slots 2 and 3.
  for (size_t i = 0; i < n; ++i) shown[slots - n + i] = photos[i];
  return shown;
}
