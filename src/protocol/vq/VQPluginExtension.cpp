/*
 * Extends a plugin record with three flags and two optional texts, and takes them through the
 * keyed archive together with the base fields. A row is filled from an existing plugin or from an
 * archive, and qklRegisterPluginExtension() makes the class available by name for both plain
 * creation and restoring. Encoding and decoding must use the same key strings.
 */
#include "protocol/vq/VQPluginExtension.h"

// A null plugin gives a default row, not a null pointer. The flags and texts added by this class
// are not touched here.
std::shared_ptr<VQPluginExtension> VQPluginExtension::initWithPlugin(const std::shared_ptr<VQPlugin>& plugin) {
  auto row = std::make_shared<VQPluginExtension>();
  if (!plugin) return row;
  row->setKey(plugin->key());
  row->setTitle(plugin->title());
  row->setContent(plugin->content());
  row->setIconUrl(plugin->iconUrl());
  row->setJumpUrl(plugin->jumpUrl());
  row->setCount(plugin->count());
  return row;
}

std::shared_ptr<VQPluginExtension> VQPluginExtension::initWithCoder(const qkl::ArchiveValue& coder) {
  // No defaults are applied, so a key absent from the archive does not bring one in. A half-filled
  // row is dropped on failure.
  auto row = std::make_shared<VQPluginExtension>(qkl::kNoDefaults);
  if (!row->decodeWithCoder(coder)) return nullptr;
  return row;
}

void VQPluginExtension::encodeWithCoder(qkl::ArchiveValue& coder) const {
  coder.setField("isCollection", qkl::ArchiveValue::boolean(isCollection_));
  coder.setField("isConversation", qkl::ArchiveValue::boolean(isConversation_));
  coder.setField("isGroup", qkl::ArchiveValue::boolean(isGroup_));
  // An unset text writes no key and so stays unset after decoding, while a set but empty one is
  // written.
  if (chatterId_) coder.setField("chatterId", qkl::ArchiveValue::string(*chatterId_));
  if (iconName_) coder.setField("iconName", qkl::ArchiveValue::string(*iconName_));
  VQPlugin::encodeWithCoder(coder);
}

bool VQPluginExtension::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!VQPlugin::decodeWithCoder(coder)) return false;
  // Pairing each key with a member's address lets one loop serve all three flags.
  for (auto [key, flag] : {std::pair{"isConversation", &isConversation_}, std::pair{"isCollection", &isCollection_},
                           std::pair{"isGroup", &isGroup_}}) {
    if (const qkl::ArchiveValue* value = coder.field(key)) {
      std::optional<bool> decoded = qkl::archiveDecode<bool>(*value);
      if (!decoded) return false;
      *flag = *decoded;
    }
  }
  for (auto [key, text] : {std::pair{"chatterId", &chatterId_}, std::pair{"iconName", &iconName_}}) {
    if (const qkl::ArchiveValue* value = coder.field(key)) {
      std::optional<std::string> decoded = qkl::archiveDecode<std::string>(*value);
      if (!decoded) return false;
      *text = *decoded;
    }
  }
  return true;
}

// The static initializer runs both registrations once, even when several threads call together;
// later calls just return true.
bool qklRegisterPluginExtension() {
  static const bool done = [] {
    qkl::ProtocolStruct::registerClass(VQPluginExtension::kClassName, [] { return std::make_shared<VQPluginExtension>(); });
    qkl::ArchiveRegistry::registerClass(VQPluginExtension::kClassName,
                                        [](const qkl::ArchiveValue& coder) { return VQPluginExtension::initWithCoder(coder); });
    return true;
  }();
  return done;
}
