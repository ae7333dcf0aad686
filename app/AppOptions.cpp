/*
 * Turns the program's arguments into an AppOptions in one pass from left to right, stopping at the
 * first one it cannot accept.
 */
#include "app/AppOptions.h"

namespace qkl {

std::optional<AppOptions> AppOptions::parse(const std::vector<std::string>& arguments, std::string* error) {
  AppOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) {
        if (error) *error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      // Moves the loop's own index onto the value, so the next round starts after it: with
      // "--data-dir d x", i goes from 0 to 1 here and x is read at 2. A value starting with "-" is
      // taken as it stands.
      return arguments[++i];
    };
    if (argument == "--server") {
      auto server = value("--server");
      if (!server) return std::nullopt;
      if (!server->starts_with("http://") && !server->starts_with("https://")) {
        if (error) *error = "--server takes an http(s) address";
        return std::nullopt;
      }
      options.servers.push_back(*server);
    } else if (argument == "--data-dir") {
      auto dir = value("--data-dir");
      if (!dir) return std::nullopt;
      options.dataDir = *dir;
    } else if (argument == "--offscreen-exit-after-first-frame") {
      options.exitAfterFirstFrame = true;
    } else if (!argument.starts_with("-") && !options.link) {
      // Only the first bare argument lands here; a second one falls through to the error.
      options.link = argument;
    } else {
      if (error) *error = "unknown argument \"" + argument + "\"";
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace qkl
