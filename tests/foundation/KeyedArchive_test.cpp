// The keyed archive: value trees to bytes and back, typed decoding and the class registry.
#include "foundation/KeyedArchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "foundation/PendingRegistrations.h"

namespace {

using qkl::ArchiveValue;

// A small archivable record of the kind feature code keeps in the stores.
class Note : public qkl::Archivable {
 public:
  std::string text;
  int32_t count = 0;

  const char* archiveClassName() const override { return "TestNote"; }
  void encodeWithCoder(ArchiveValue& coder) const override {
    coder.setField("text", qkl::archiveEncode(text));
    coder.setField("count", qkl::archiveEncode(count));
  }
  static std::shared_ptr<Note> make(std::string text, int32_t count) {
    auto n = std::make_shared<Note>();
    n->text = std::move(text);
    n->count = count;
    return n;
  }
};

const bool kRegistered = [] {
  qkl::ArchiveRegistry::registerClass("TestNote", [](const ArchiveValue& coder) -> std::shared_ptr<qkl::Archivable> {
    const ArchiveValue* text = coder.field("text");
    const ArchiveValue* count = coder.field("count");
    if (!text || !count) return nullptr;
    auto t = qkl::archiveDecode<std::string>(*text);
    auto c = qkl::archiveDecode<int32_t>(*count);
    if (!t || !c) return nullptr;
    return Note::make(*t, *c);
  });
  return true;
}();

ArchiveValue everyKind() {
  ArchiveValue object = ArchiveValue::object("Anything");
  object.setField("n", ArchiveValue::integer(1));
  return ArchiveValue::list({
      ArchiveValue::null(),
      ArchiveValue::boolean(true),
      ArchiveValue::integer(std::numeric_limits<int64_t>::min()),
      ArchiveValue::integer(std::numeric_limits<int64_t>::max()),
      ArchiveValue::real(0.1),
      ArchiveValue::real(3.0),
      ArchiveValue::string("\xe4\xbd\xa0\xe5\xa5\xbd"),
      ArchiveValue::bytes(std::string("\0\xff", 2)),
      ArchiveValue::date(1700000000.25),
      ArchiveValue::set({ArchiveValue::integer(1), ArchiveValue::integer(2)}),
      ArchiveValue::map({{"$set", ArchiveValue::integer(1)}, {"", ArchiveValue::list()}}),
      ArchiveValue::intMap({{-5, ArchiveValue::string("neg")}, {7, ArchiveValue::null()}}),
      object,
  });
}

TEST(KeyedArchive, EveryKindRoundTrips) {
  ArchiveValue tree = everyKind();
  std::optional<ArchiveValue> back = qkl::unarchiveValue(qkl::archivedData(tree));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, tree);
  // Kinds stay apart: a double with an integral value stays a double, a date stays a date.
  EXPECT_EQ(back->items()[5].kind(), ArchiveValue::Kind::kDouble);
  EXPECT_EQ(back->items()[8].kind(), ArchiveValue::Kind::kDate);
  // A user map whose key looks like a kind tag is still a map.
  EXPECT_EQ(back->items()[10].kind(), ArchiveValue::Kind::kMap);
}

TEST(KeyedArchive, TypedValuesAndRegisteredObjects) {
  ASSERT_TRUE(kRegistered);
  std::vector<std::shared_ptr<Note>> notes = {Note::make("a", 1), nullptr, Note::make("b", 2)};
  auto back = qkl::unarchive<std::vector<std::shared_ptr<Note>>>(qkl::archivedDataOf(notes));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 3u);
  EXPECT_EQ((*back)[0]->text, "a");
  EXPECT_EQ((*back)[1], nullptr);
  EXPECT_EQ((*back)[2]->count, 2);

  std::map<std::string, std::shared_ptr<Note>> byKey = {{"k", Note::make("c", 3)}};
  auto map = qkl::unarchive<std::map<std::string, std::shared_ptr<Note>>>(qkl::archivedDataOf(byKey));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->at("k")->text, "c");

  std::map<int64_t, std::vector<std::string>> nested = {{-1, {"x", "y"}}, {2, {}}};
  EXPECT_EQ(qkl::unarchive<decltype(nested)>(qkl::archivedDataOf(nested)), nested);

  auto shared = std::make_shared<std::set<int64_t>>(std::set<int64_t>{3, 4});
  auto sharedBack = qkl::unarchive<std::shared_ptr<std::set<int64_t>>>(qkl::archivedDataOf(shared));
  ASSERT_TRUE(sharedBack && *sharedBack);
  EXPECT_EQ(**sharedBack, *shared);
  EXPECT_EQ(qkl::unarchive<double>(qkl::archivedDataOf(2.5)), 2.5);
}

TEST(KeyedArchive, RefusesUnregisteredClassesAndMistypedValues) {
  ArchiveValue stranger = ArchiveValue::object("NotRegistered");
  EXPECT_FALSE(qkl::unarchive<std::shared_ptr<Note>>(qkl::archivedData(stranger)));
  EXPECT_EQ(qkl::ArchiveRegistry::decode(stranger), nullptr);

  ArchiveValue badNote = ArchiveValue::object("TestNote");
  badNote.setField("text", ArchiveValue::integer(1));
  badNote.setField("count", ArchiveValue::integer(1));
  EXPECT_FALSE(qkl::unarchive<std::shared_ptr<Note>>(qkl::archivedData(badNote)));

  // One bad element spoils the whole list.
  ArchiveValue list = ArchiveValue::list({qkl::archiveEncode(Note::make("a", 1)), ArchiveValue::string("x")});
  EXPECT_FALSE(qkl::unarchive<std::vector<std::shared_ptr<Note>>>(qkl::archivedData(list)));

  EXPECT_EQ(qkl::archiveDecode<int32_t>(ArchiveValue::integer(5)), 5);
  EXPECT_FALSE(qkl::archiveDecode<int32_t>(ArchiveValue::integer(int64_t{1} << 33)));
  EXPECT_FALSE(qkl::archiveDecode<uint8_t>(ArchiveValue::integer(-1)));
  EXPECT_FALSE(qkl::archiveDecode<bool>(ArchiveValue::integer(1)));
  EXPECT_FALSE(qkl::archiveDecode<std::string>(ArchiveValue::bytes("x")));
  EXPECT_FALSE((qkl::archiveDecode<std::map<int64_t, int64_t>>(ArchiveValue::map())));
  EXPECT_FALSE(qkl::archiveDecode<std::set<int64_t>>(ArchiveValue::list()));
}

TEST(KeyedArchive, DamagedBytesGiveNone) {
  std::string good = qkl::archivedData(everyKind());
  for (size_t cut = 0; cut < good.size(); ++cut) {
    EXPECT_FALSE(qkl::unarchiveValue(std::string_view(good).substr(0, cut))) << cut;
  }
  const std::string notArchives[] = {
      "",
      std::string("\xf6", 1),                      // CBOR null alone
      std::string("\x83\x61x\x01\xf6", 5),         // wrong magic
      good + "x",                                  // trailing bytes
      std::string("\xa1\x64$obj\x01", 7),          // tag with the wrong body, outside the frame
      std::string("\xff\xff\xff", 3),
  };
  for (const std::string& bytes : notArchives) EXPECT_FALSE(qkl::unarchiveValue(bytes));

  // A tagged kind with the wrong body inside a valid frame.
  ArchiveValue frameProbe = ArchiveValue::list();
  std::string framed = qkl::archivedData(frameProbe);
  ASSERT_EQ(framed.back(), '\x80');  // the empty list is the last byte
  framed.back() = '\xa1';            // replace it by a one-entry map: {"$date": "x"}
  framed += std::string("\x65$date\x61x", 8);
  EXPECT_FALSE(qkl::unarchiveValue(framed));
}

// Registrations queued while the program loads run at the first lookup, once; one queued later
// (a module loaded after start) runs at the lookup after it. A lookup on another thread while
// they run waits for them rather than answering "unknown".
std::atomic<int> earlyRuns{0};
std::atomic<int> slowRuns{0};

std::shared_ptr<qkl::Archivable> decodeNothing(const ArchiveValue&) { return nullptr; }

void registerEarly() {
  ++earlyRuns;
  qkl::ArchiveRegistry::registerClass("TestQueuedEarly", decodeNothing);
}

void registerSlowly() {
  ++slowRuns;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  qkl::ArchiveRegistry::registerClass("TestQueuedSlow", decodeNothing);
}

const bool kQueued = qkl::registerAtFirstLookup(&registerEarly);

TEST(PendingRegistrations, RunOnceAtTheNextLookupOnAnyThread) {
  ASSERT_TRUE(kQueued);
  EXPECT_TRUE(qkl::ArchiveRegistry::isRegistered("TestQueuedEarly"));
  EXPECT_EQ(earlyRuns, 1);

  qkl::registerAtFirstLookup(&registerSlowly);
  EXPECT_EQ(slowRuns, 0) << "queued, not run";
  std::atomic<int> found{0};
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    found += qkl::ArchiveRegistry::isRegistered("TestQueuedSlow") ? 1 : 0;
  });
  found += qkl::ArchiveRegistry::lookup("TestQueuedSlow") ? 1 : 0;
  other.join();
  EXPECT_EQ(found, 2) << "the other thread waited for the registrar running on this one";
  EXPECT_EQ(slowRuns, 1);
  EXPECT_TRUE(qkl::ArchiveRegistry::isRegistered("TestQueuedEarly"));
  EXPECT_EQ(earlyRuns, 1);
}

}  // namespace
