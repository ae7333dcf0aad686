/*
 * Archives session cookies and class infos and reads them back, checking that every field set
 * survives and that damaged data gives no object at all. Healthy objects go through the byte form,
 * while the damage cases stop at the intermediate archive value, where one field can be replaced
 * before decoding. Each test builds its own objects and shares no state with the others.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "protocol/accounts/QKLClassInfoExtension.h"
#include "session/QKLCookie.h"

namespace {

TEST(CookieTest, ArchiveRoundTripEqualityAndDescription) {
  QKLCookie cookie;
  cookie.setUserName("13800000000");
  cookie.setUserId(42);
  cookie.setToken("secret-token");
  cookie.setRefreshToken("secret-refresh");
  cookie.setExpiredDate(qkl::Clock::TimePoint(std::chrono::seconds(1700000000)));
  cookie.setExt(std::map<std::string, std::string>{{"k", "v"}});

  // A copy of the cookie is archived through a shared pointer, since that is the type read back.
  // The result has two layers to check: whether decoding worked and whether the pointer inside is
  // set.
  auto bytes = qkl::archivedDataOf(std::make_shared<QKLCookie>(cookie));
  auto back = qkl::unarchive<std::shared_ptr<QKLCookie>>(bytes);
  ASSERT_TRUE(back && *back);
  EXPECT_EQ((*back)->userName(), "13800000000");
  EXPECT_EQ((*back)->userId(), 42);
  EXPECT_EQ((*back)->token(), "secret-token");
  EXPECT_EQ((*back)->refreshToken(), "secret-refresh");
  EXPECT_EQ((*back)->expiredDate(), cookie.expiredDate());
  EXPECT_EQ((*back)->ext()->at("k"), "v");

  // Only the id is set here, so name, tokens and expiry all differ from the first cookie. Equal
  // cookies must also have equal hashes, or a hashed container would hold the same user twice.
  QKLCookie other;
  other.setUserId(42);
  EXPECT_EQ(cookie, other) << "cookies compare by user id";
  EXPECT_EQ(cookie.hash(), other.hash());

  const std::string description = cookie.description();
  EXPECT_NE(description.find("<QKLCookie:userName=13800000000, userId=42, refreshToken="), std::string::npos);
  // Both token values contain "secret", so this one search proves that neither reaches a log
  // through the description.
  EXPECT_EQ(description.find("secret"), std::string::npos) << description;

  // A field of the wrong kind makes the whole cookie unreadable.
  qkl::ArchiveValue damaged = qkl::archiveEncode(std::make_shared<QKLCookie>(cookie));
  // The text "42" looks like the right id but has the wrong kind; it must not be converted, nor
  // may the cookie come back with the id missing.
  damaged.setField("userId", qkl::ArchiveValue::string("42"));
  EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<QKLCookie>>(damaged));
}

// A damaged store may hold any number as the expiry; only moments a time point can hold are read.
TEST(CookieTest, ExpiryBeyondWhatATimePointHoldsMakesTheCookieUnreadable) {
  struct Case {
    double seconds;
    bool readable;
  } cases[] = {{1700000000, true}, {-1e9, true}, {0, true}, {1.65e188, false}, {-1e12, false},
               {std::numeric_limits<double>::infinity(), false}, {std::numeric_limits<double>::quiet_NaN(), false}};
  QKLCookie cookie;
  cookie.setUserId(42);
  for (const Case& c : cases) {
    // Encoding afresh in each round keeps one case's expiry out of the next.
    qkl::ArchiveValue coder = qkl::archiveEncode(std::make_shared<QKLCookie>(cookie));
    coder.setField("expiredDate", qkl::ArchiveValue::date(c.seconds));
    auto back = qkl::archiveDecode<std::shared_ptr<QKLCookie>>(coder);
    // An empty result and a null pointer both count as unreadable.
    EXPECT_EQ(back.has_value() && *back != nullptr, c.readable) << c.seconds;
  }
}

TEST(ClassInfoExtensionTest, FromClassInfoAndArchiveRoundTrip) {
  auto pupils = std::make_shared<std::vector<std::shared_ptr<QKLStudent>>>();
  auto pupil = std::make_shared<QKLStudent>();
  pupil->setStudentId(7);
  pupils->push_back(pupil);
  auto classInfo = QKLClassInfo::initWithClassId(3, "三班", pupils, 1, 8, 20, true);

  auto extension = QKLClassInfoExtension::classInfoExtesionWithClassInfo(classInfo);
  EXPECT_EQ(*extension, *classInfo);
  // A null class info still yields an extension object, with its class id unset, so callers need
  // no null check before using the result.
  EXPECT_FALSE(QKLClassInfoExtension::classInfoExtesionWithClassInfo(nullptr)->classIdIsSet());
  // The key repeats the pupil's own id, 7, and has to come back as the same integer after
  // archiving.
  extension->setStudentDictionary(
      std::make_shared<QKLClassInfoExtension::StudentDictionary>(QKLClassInfoExtension::StudentDictionary{{7, pupil}}));
  extension->setIsChecked(1);

  auto back = qkl::unarchive<std::shared_ptr<QKLClassInfoExtension>>(qkl::archivedDataOf(extension));
  ASSERT_TRUE(back && *back);
  EXPECT_EQ((*back)->className_(), "三班");
  EXPECT_EQ((*back)->gradeId(), 20);
  EXPECT_EQ((*back)->isChecked(), 1);
  EXPECT_EQ((*back)->studentDictionary()->at(7)->studentId(), 7);

  auto copied = extension->copy();
  EXPECT_EQ(copied->classId(), 3);
  EXPECT_TRUE(copied->studentCountIsSet()) << "a copy keeps the pupil count";
  EXPECT_EQ(copied->studentCount(), extension->studentCount());
  // This compares pointers: the copy shares the dictionary with its source, so a pupil added
  // through one shows up in the other.
  EXPECT_EQ(copied->studentDictionary(), extension->studentDictionary());
  EXPECT_EQ(copied->isChecked(), 1);
}

}  // namespace
