#ifndef QKL_COMMON_FEEDPHOTOPOLICY_H_
#define QKL_COMMON_FEEDPHOTOPOLICY_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qkl {

// Which photo addresses a post's rows may load. Photos come from other users through the
// server, so an address must not make the client reach into the machine or its network:
// - http(s) addresses load, except those of loopback, private and link-local hosts, which load
//   only from the configured image, avatar and storage hosts (`trustedHosts`: "host[:port]");
// - a file:// address loads only for the user's own placeholder (`ownPlaceholder`) and only
//   from inside `stagingFolder`, where the writer stages the photos it queues;
// - nothing else loads.
bool feedPhotoUrlAllowed(std::string_view url, const std::vector<std::string>& trustedHosts,
                         const std::filesystem::path& stagingFolder, bool ownPlaceholder);

// The "host[:port]" of an http(s) address, lower-cased; empty for anything else.
std::string httpAuthority(std::string_view url);

}  // namespace qkl

#endif  // QKL_COMMON_FEEDPHOTOPOLICY_H_
