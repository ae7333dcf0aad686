// Archives of generated structs: bytes written by earlier versions of the client read back to the
// same records, the records write the same bytes again, and the direct reader agrees with the
// value tree on every damaged copy.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ProtocolTestUtil.h"
#include "foundation/KeyedArchive.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/shapes/ShapesTypes.h"

namespace {

using qkl::test::bytesFromHex;
using qkl::test::hexOf;
using ShapesList = std::vector<std::shared_ptr<PTShapes>>;

// Every field form: set, set-but-nil and unset fields, nested records, every container.
ShapesList records() {
  // Values are picked so that a narrowed type, a lost sign or a dropped byte changes the record.
  auto full = std::make_shared<PTShapes>();
  full->setFlag(true);
  full->setSmall(200);
  // 200 does not fit a signed byte, so reading the field as signed would give -56.
  full->setShortNum(-300);
  full->setNum(-70000);
  // Below the 32-bit minimum of -2147483648, so any step through 32 bits would change it.
  full->setBig(INT64_C(-5000000000));
  full->setReal(0.1);
  full->setText("\xe5\xbc\xa0\xe8\x80\x81\xe5\xb8\x88 \",name:\"x\"");
  // The explicit length is required: without it the string would end at the leading zero byte and
  // be empty.
  full->setBlob(std::string("\x00\x01\xff", 3));
  full->setItem(PTItem::initWithId(7, "seven"));
  full->setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>(
      std::vector<std::shared_ptr<PTItem>>{PTItem::initWithId(1, std::nullopt), std::make_shared<PTItem>()}));
  full->setLongs(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{1, -1, INT64_MAX}));
  // An empty list is a third state, distinct from a nil one and from a field never set.
  full->setInts(std::make_shared<std::vector<int32_t>>());
  full->setReals(std::make_shared<std::vector<double>>(std::vector<double>{1.5, 1e300}));
  full->setTexts(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"a", ""}));
  full->setBlobs(std::make_shared<std::vector<std::string>>(std::vector<std::string>{std::string(1, '\0')}));
  full->setLongSet(std::make_shared<std::set<int64_t>>(std::set<int64_t>{3, -2}));
  full->setNames(std::make_shared<std::map<int64_t, std::string>>(std::map<int64_t, std::string>{{-1, "m"}, {2, "n"}}));
  full->setCounts(std::make_shared<std::map<int64_t, int64_t>>());
  full->setItemsById(std::make_shared<std::map<int64_t, std::shared_ptr<PTItem>>>(
      std::map<int64_t, std::shared_ptr<PTItem>>{{9, PTItem::initWithId(9, "nine")}}));
  // The map iterates in byte order, so "B" comes before "a" and "token" last, whatever order they
  // are listed in here.
  full->setExt(std::make_shared<std::map<std::string, std::string>>(
      std::map<std::string, std::string>{{"token", "t"}, {"B", "b"}, {"a", "c"}}));
  full->setContext(QKLCommonPageContext::initWithMember("next", 99));

  // Each field here is set explicitly, to nothing or to zero, and must come back as set, unlike
  // those of the blank record that follows it in the list.
  auto nils = std::make_shared<PTShapes>();
  nils->setText(std::nullopt);
  nils->setBlob(std::nullopt);
  nils->setItem(nullptr);
  nils->setItems(nullptr);
  nils->setExt(nullptr);
  nils->setNum(0);

  // The order matters: the test below looks up the nil record at index 1. The last element is a
  // null pointer, which the list must keep as an element.
  return {full, nils, std::make_shared<PTShapes>(), nullptr};
}

// Written by the client before archives were written and read without the value tree.
constexpr const char* kStoredRecords =
    "836b716b6c2d617263686976650184a164246f626a82685054536861706573b5636269673b000000012a05f1ff64626c"
    "6f62430001ff65626c6f627381410067636f6e74657874a164246f626a8274514b4c436f6d6d6f6e50616765436f6e74"
    "657874a2666d656d626572646e6578746974696d655374616d70186366636f756e7473a16524696d61708063657874a1"
    "64246d6170a3614261626161616365746f6b656e617464666c6167f564696e747380646974656da164246f626a826650"
    "544974656da262696407646e616d6565736576656e656974656d7382a164246f626a826650544974656da26269640164"
    "6e616d65f6a164246f626a826650544974656da0696974656d7342794964a16524696d6170818209a164246f626a8266"
    "50544974656da262696409646e616d65646e696e65676c6f6e67536574a16424736574822103656c6f6e67738301201b"
    "7fffffffffffffff656e616d6573a16524696d6170828220616d8202616e636e756d3a0001116f647265616cfb3fb999"
    "999999999a657265616c7382fa3fc00000fb7e37e43c8800759c6873686f72744e756d39012b65736d616c6c18c86474"
    "65787474e5bca0e88081e5b88820222c6e616d653a22782265746578747382616160a164246f626a8268505453686170"
    "6573a664626c6f62f663657874f6646974656df6656974656d73f6636e756d006474657874f6a164246f626a82685054"
    "536861706573a0f6";

TEST(ArchiveCompat, StoredBytesReadTheSameAndWriteTheSameAgain) {
  const std::string written = qkl::archivedDataOf(records());
  const std::string stored = bytesFromHex(kStoredRecords);
  // Hex makes a mismatch readable. The stored text is the evidence that old archives still load,
  // so replacing it with new output would empty this test of meaning.
  EXPECT_EQ(hexOf(written), hexOf(stored));

  // Reads the stored bytes, not the ones just written, so old data is still checked when the
  // comparison above fails.
  std::optional<ShapesList> back = qkl::unarchive<ShapesList>(stored);
  ASSERT_TRUE(back);
  const ShapesList expected = records();
  ASSERT_EQ(back->size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (!expected[i]) {
      EXPECT_EQ((*back)[i], nullptr);
      continue;
    }
    ASSERT_TRUE((*back)[i]);
    EXPECT_TRUE((*back)[i]->isEqual(*expected[i])) << i << ": " << (*back)[i]->description();
  }
  // The restore path applies no defaults and keeps set-but-nil apart from unset.
  EXPECT_TRUE((*back)[1]->textIsSet());
  // Set but without a value: textIsSet() is true while text() is empty. The flag was never touched
  // in this record, so it must stay unset.
  EXPECT_FALSE((*back)[1]->text());
  EXPECT_FALSE((*back)[1]->flagIsSet());
}

// The direct reader and the value tree take the same damaged copies and give the same records.
TEST(ArchiveCompat, DirectReadingAgreesWithTheTreeOnDamagedBytes) {
  const std::string good = qkl::archivedDataOf(records());
  // The fixed seed gives the same damage on every run, so a reported round can be reproduced.
  std::mt19937 random(20261214);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(random() % 3);
    // A new byte may equal the old one, so some copies stay intact. Damage comes before the cut
    // below, while the copy still has its full length and the modulo cannot be by zero.
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    // Every fourth copy is also cut to between 0 and its full length; the + 1 makes the full
    // length possible.
    if (round % 4 == 0) bytes.resize(random() % (bytes.size() + 1));

    std::optional<ShapesList> direct = qkl::unarchive<ShapesList>(bytes);
    std::optional<ShapesList> viaTree;
    // viaTree stays empty whether the bytes fail to parse or the tree fails to decode. The direct
    // reader reports both as one failure, so the two results can be compared.
    if (std::optional<qkl::ArchiveValue> tree = qkl::unarchiveValue(bytes)) viaTree = qkl::archiveDecode<ShapesList>(*tree);
    // Stopping here also protects the comparison below, which dereferences both results after
    // testing only one.
    ASSERT_EQ(direct.has_value(), viaTree.has_value()) << round << ": " << hexOf(bytes);
    if (direct) {
      ++accepted;
      // NaN compares unequal to itself; compare through the bytes instead.
      EXPECT_EQ(qkl::archivedDataOf(*direct), qkl::archivedDataOf(*viaTree)) << round;
    }
  }
  // Guards against a hollow pass: if both readers rejected nearly everything, they would agree
  // without any records being compared.
  EXPECT_GT(accepted, 100);
}

}  // namespace
