#ifndef QKL_PROTOCOL_VQ_VQPLUGINEXTENSION_H_
#define QKL_PROTOCOL_VQ_VQPLUGINEXTENSION_H_

#include <memory>
#include <optional>
#include <string>

#include "protocol/vq/VqTypes.h"

// One row of the session list: a service entry, a chat conversation (one to one or a group) or
// the collapsed chat row. The plugin fields say what the row shows; five fields of its own say
// which kind of row it is and whom it talks to. Archived under its own class name with the
// plugin's keys; equality, hash and description are the plugin's, so two rows with equal plugin
// fields are equal whatever their own fields hold.
// No locks, like every protocol struct.
class VQPluginExtension : public VQPlugin {
 public:
  static constexpr const char* kClassName = "VQPluginExtension";

  VQPluginExtension() = default;
  explicit VQPluginExtension(qkl::NoDefaults) : VQPlugin(qkl::kNoDefaults) {}

  // A service row made from `plugin`: key, title, content, iconUrl, jumpUrl and count copied
  // through the setters (each marked set, even when absent); the count record is shared with
  // `plugin`, not copied. An empty row for none.
  static std::shared_ptr<VQPluginExtension> initWithPlugin(const std::shared_ptr<VQPlugin>& plugin);
  // Restores from a keyed archive; nullptr when a key holds a value of the wrong kind. Own keys
  // that are absent leave their defaults.
  static std::shared_ptr<VQPluginExtension> initWithCoder(const qkl::ArchiveValue& coder);

  const char* className() const override { return kClassName; }

  bool isConversation() const { return isConversation_; }
  void setIsConversation(bool value) { isConversation_ = value; }
  bool isGroup() const { return isGroup_; }
  void setIsGroup(bool value) { isGroup_ = value; }
  bool isCollection() const { return isCollection_; }
  void setIsCollection(bool value) { isCollection_ = value; }
  const std::optional<std::string>& chatterId() const { return chatterId_; }
  void setChatterId(std::optional<std::string> value) { chatterId_ = std::move(value); }
  const std::optional<std::string>& iconName() const { return iconName_; }
  void setIconName(std::optional<std::string> value) { iconName_ = std::move(value); }

  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

 private:
  bool isConversation_ = false;
  bool isGroup_ = false;
  bool isCollection_ = false;
  std::optional<std::string> chatterId_;
  std::optional<std::string> iconName_;
};

// Registers the class with the struct and archive registries (once).
bool qklRegisterPluginExtension();
namespace {
[[maybe_unused]] const bool kQklPluginExtensionRegistered = qklRegisterPluginExtension();
}  // namespace

#endif  // QKL_PROTOCOL_VQ_VQPLUGINEXTENSION_H_
