/*
 * Checks how a list row is made from a plugin entry, archived and restored. A row built from an
 * entry shares the entry's count object, while its own flags, chatter id and icon name travel in
 * the archive beside the plugin's fields. Those extra fields take no part in equality, and an
 * archive without them reads as a row with every flag off.
 */
#include "protocol/vq/VQPluginExtension.h"

#include <gtest/gtest.h>

#include "foundation/KeyedArchive.h"

namespace {

// Archives through the base pointer, so the callers' casts to VQPluginExtension succeed only if
// the archive keeps the object's real class. A failed read gives nullptr.
std::shared_ptr<VQPlugin> roundTrip(const std::shared_ptr<VQPlugin>& row) {
  auto back = qkl::unarchive<std::shared_ptr<VQPlugin>>(qkl::archivedDataOf(row));
  return back ? *back : nullptr;
}

TEST(PluginExtensionTest, AServiceRowSharesItsEntrysCountAndKeepsANilCountMarkedSet) {
  auto entry = VQPlugin::initWithKey("main.notice", "班级通知", "内容", "", "", VQCount::initWithKey("main.notice", 2, "3", "新通知", 100));
  auto row = VQPluginExtension::initWithPlugin(entry);
  row->count()->setValue(std::string("4"));
  EXPECT_EQ(entry->count()->value(), "4") << "one record, not a copy";
  EXPECT_FALSE(row->isConversation() || row->isGroup() || row->isCollection());

  auto bare = std::make_shared<VQPlugin>(qkl::kNoDefaults);
  bare->setKey(std::string("main.homework"));
  auto countless = VQPluginExtension::initWithPlugin(bare);
  // Being set and having a value are separate: an entry without a count gives a row whose count is
  // marked set but null, and both facts must survive the archive.
  EXPECT_TRUE(countless->countIsSet());
  auto restored = std::dynamic_pointer_cast<VQPluginExtension>(roundTrip(countless));
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->countIsSet());
  EXPECT_EQ(restored->count(), nullptr);
}

TEST(PluginExtensionTest, ArchivesItsOwnFieldsAndReadsAPlainPluginAsAServiceRow) {
  auto conversation = std::make_shared<VQPluginExtension>();
  conversation->setKey(std::string("local.chat"));
  conversation->setIsConversation(true);
  conversation->setIsGroup(true);
  conversation->setChatterId(std::string("class301"));
  conversation->setIconName(std::string("icon_group2"));
  auto back = std::dynamic_pointer_cast<VQPluginExtension>(roundTrip(conversation));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isConversation());
  EXPECT_TRUE(back->isGroup());
  EXPECT_FALSE(back->isCollection());
  EXPECT_EQ(back->chatterId(), "class301");
  EXPECT_EQ(back->iconName(), "icon_group2");

  auto withoutNames = std::make_shared<VQPluginExtension>();
  withoutNames->setIsCollection(true);
  back = std::dynamic_pointer_cast<VQPluginExtension>(roundTrip(withoutNames));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isCollection());
  // Names that were never set come back absent, not as empty strings.
  EXPECT_FALSE(back->chatterId());
  EXPECT_FALSE(back->iconName());

  // A plain entry's archive read as a row: a service row.
  auto plain = VQPlugin::initWithKey("main.score", "成绩", "", "", "", nullptr);
  // A plain VQPlugin is encoded, so the coder holds none of the row's own keys and initWithCoder
  // has to do without them.
  qkl::ArchiveValue coder = qkl::archiveEncode(std::shared_ptr<VQPlugin>(plain));
  auto row = VQPluginExtension::initWithCoder(coder);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->key(), "main.score");
  EXPECT_FALSE(row->isConversation() || row->isGroup() || row->isCollection() || row->chatterId() || row->iconName());

  // Equality is the plugin's alone.
  auto other = std::make_shared<VQPluginExtension>(*conversation);
  other->setChatterId(std::string("class302"));
  other->setIsGroup(false);
  EXPECT_TRUE(*other == *conversation);
}

}  // namespace
