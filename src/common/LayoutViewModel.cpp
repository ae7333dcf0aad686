/*
 * Turns a view model into a link and back. Going out, the class name and fields are archived,
 * Base64-encoded and escaped; coming in, the archive is decoded and its class name selects a
 * decoder from a process-wide registry. A class must therefore be registered before a link to it
 * is read.
 */
#include "common/LayoutViewModel.h"

#include <map>
#include <mutex>

#include "common/URLParameters.h"
#include "foundation/Log.h"
#include "platform/Crypto.h"

namespace qkl {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, LayoutViewModel::Decoder, std::less<>> decoders;  // guarded by mutex
};

// Never deleted, so it stays usable while other static objects are destroyed at exit.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

std::shared_ptr<LayoutViewModel> refuse(std::string why, std::string* reason) {
  QKL_LOG_WARNING("布局链接被拒绝: {}", why);
  if (reason) *reason = std::move(why);
  return nullptr;
}

// A class name from a link, fit for a log line.
std::string printable(const std::string& name) {
  std::string out;
  // Limits the name to 64 bytes and replaces control characters, so it cannot break the log line.
  for (char c : name.substr(0, 64)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return out;
}

}  // namespace

std::string LayoutViewModel::urlForScheme(std::string_view scheme, std::string_view storyboardName) const {
  ArchiveValue coder = ArchiveValue::object(archiveClassName());
  encodeWithCoder(coder);
  const std::string archive = archivedData(coder);
  // Base64 can contain '+', '/' and '=', which have meanings of their own in a URL, hence the
  // escaping.
  return std::string(scheme) + "://layout?viewModel=" + stringByEscapingForURLArgument(base64Encode(archive)) +
         "&storyboard=" + stringByEscapingForURLArgument(storyboardName);
}

void LayoutViewModel::registerLayoutClass(const std::string& className, Decoder decoder) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.decoders[className] = std::move(decoder);
}

bool LayoutViewModel::isLayoutClassRegistered(const std::string& className) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.decoders.count(className) != 0;
}

std::shared_ptr<LayoutViewModel> LayoutViewModel::viewModelFromLinkValue(std::string_view base64, std::string* reason) {
  std::optional<Bytes> bytes = base64Decode(base64);
  if (!bytes) return refuse("viewModel is not Base64", reason);
  std::optional<ArchiveValue> root =
      unarchiveValue(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!root) return refuse("viewModel is not an archive", reason);
  if (root->kind() != ArchiveValue::Kind::kObject) return refuse("viewModel holds no object", reason);

  // The decoder is copied under the lock but run after its release, so it may itself use the
  // registry; std::mutex is not recursive.
  Decoder decoder;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.decoders.find(root->className());
    if (found != r.decoders.end()) decoder = found->second;
  }
  // An empty decoder means the name was not found or was registered with an empty function; both
  // are refused here.
  if (!decoder) return refuse("class " + printable(root->className()) + " is not a registered layout view model", reason);
  std::shared_ptr<LayoutViewModel> viewModel = decoder(*root);
  if (!viewModel) return refuse("fields of " + printable(root->className()) + " do not decode", reason);
  return viewModel;
}

}  // namespace qkl
