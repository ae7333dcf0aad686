/*
 * Checks the plain functions behind a contact's rows with tables of inputs and expected results:
 * the link that dials a number, the placing of album photos in a fixed number of views, and the
 * decision whether a viewer may call or chat. The decision reads the person's id, role and number,
 * which personOf() sets. Each case stands alone, so one more rule needs just one more row.
 */
#include "contacts/ContactPermissions.h"
#include "contacts/ContactRows.h"

#include <gtest/gtest.h>

namespace {

TEST(ContactRowsTest, DialLinksCarryOnlyTheDigitsAndALeadingPlus) {
  struct Case {
    std::optional<std::string> tel;
    std::optional<std::string> link;
  };
  const Case cases[] = {
      {"13800000001", "telprompt://13800000001"},
      {"+86 138-0000-0001", "telprompt://+8613800000001"},
      {"010;phone-context=x&y", "telprompt://010"},
      {"138+00", "telprompt://13800"},
      {"", std::nullopt},
      {"无", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(telpromptLink(c.tel), c.link) << c.tel.value_or("(none)");
}

TEST(ContactRowsTest, AlbumPhotosFillTheLastViews) {
  using Slots = std::vector<std::optional<std::string>>;
  // Photos are pushed to the end: three photos for four views leave the first view empty. With
  // five photos it is the fifth that is dropped.
  EXPECT_EQ(albumSlots({"a", "b", "c"}, 4), (Slots{std::nullopt, "a", "b", "c"}));
  EXPECT_EQ(albumSlots({"a", "b", "c", "d", "e"}, 4), (Slots{"a", "b", "c", "d"}));
  EXPECT_EQ(albumSlots({}, 4), (Slots(4)));
  EXPECT_EQ(albumSlots({"a", "b", "c", "d"}, 4), (Slots{"a", "b", "c", "d"}));
}

std::shared_ptr<QKLPerson> personOf(int64_t userId, int32_t role, std::string tel) {
  auto p = std::make_shared<QKLPerson>();
  p->setUserId(userId);
  p->setRole(role);
  p->setTel(std::move(tel));
  return p;
}

TEST(ContactPermissionsTest, TheRolesTablesOneselfAndMissingNumbers) {
  struct Case {
    const char* name;
    int32_t viewerRole;
    std::shared_ptr<QKLPerson> person;
    bool call;
    bool chat;
  };
  const Case cases[] = {
      {"teacher opens a pupil", 1, personOf(2, 2, "138"), true, false},
      {"parent opens a teacher", 0, personOf(2, 1, "138"), true, true},
      {"pupil opens a teacher", 2, personOf(2, 1, "138"), true, false},
      {"parent opens a parent", 0, personOf(2, 0, "138"), false, false},
      {"staff opens a parent", 3, personOf(2, 0, "138"), true, false},
      {"role 4 opens staff", 4, personOf(2, 3, "138"), true, true},
      {"oneself", 1, personOf(1, 1, "138"), false, false},
      {"a visitor", 7, personOf(2, 1, "138"), false, false},
      {"a person of role 5", 1, personOf(2, 5, "138"), false, false},
      {"a negative role", -1, personOf(2, 1, "138"), false, false},
      {"no number", 1, personOf(2, 0, ""), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The viewer's id is 1, which only the person of the "oneself" row shares. Roles outside the
    // table, such as 7, -1 or a person's 5, get neither call nor chat.
    ContactPermissions p = ContactPermissions::decide(1, c.viewerRole, *c.person);
    EXPECT_EQ(p.call, c.call);
    EXPECT_EQ(p.chat, c.chat);
  }
}

}  // namespace
