// The notice and homework row models: heights and folding, the archive, the rows and scope lines
// made from notices.

#include <gtest/gtest.h>

#include "NoticesTesting.h"
#include "common/NoticeMediaLayout.h"
#include "common/QKLTimeAgo.h"
#include "notices/NoticeConverters.h"
#include "notices/QKLNoticeCellModel.h"
#include "platform/FixedTextMeasurer.h"

namespace qkl::testing {
namespace {

// 10 points a character, 20 a line: the body (375 - 20 wide) holds 35 characters a line, and n
// lines draw 20n + 6(n - 1) high.
NoticeRowMetrics metrics() { return {std::make_shared<FixedTextMeasurer>(10, 20), 375}; }

// Zero characters gives no body at all, not an empty one, because a row treats a missing body as a
// case of its own. Other counts give that many one-byte letters in the body style, so 12 * 35
// fills exactly 12 lines and one more letter starts the 13th.
std::optional<AttributedText> body(size_t characters) {
  if (characters == 0) return std::nullopt;
  QKLLinkText text;
  text.setText(std::string(characters, 'a'));
  return bodyAttributeString(text);
}

// Expected heights are written as sums of their parts. With no body, the gap of 22 and a fixed 20
// make 42. A body adds its own height, and past 12 lines the gap becomes 47, whether the body is
// folded or not.
TEST(NoticeRowHeight, FoldsPhotosFilesScopeAndButton) {
  struct Case {
    const char* name;
    size_t characters;
    // No value means no scope line and adds nothing. An empty string is still a line and adds 20,
    // so the two must not be merged into one case.
    std::optional<std::string> scope;
    int64_t photos, files;
    bool deleteButton;
    int64_t style;
    // The fold state going in; foldAfter is the state after measuring. Measuring 13 lines turns 0
    // into 1, while 2 stays 2 and keeps the body at full height.
    uint64_t foldBefore;
    double height;
    uint64_t foldAfter;
  } cases[] = {
      {"no body: gap 22 only", 0, {}, 0, 0, false, 0, 0, 42, 0},
      {"12 lines do not fold", 12 * 35, {}, 0, 0, false, 0, 0, 306 + 22 + 20, 0},
      {"13 lines fold to 12", 12 * 35 + 1, {}, 0, 0, false, 0, 0, 306 + 47 + 20, 1},
      {"unfolded keeps all 13", 12 * 35 + 1, {}, 0, 0, false, 0, 2, 332 + 47 + 20, 2},
      {"3 photos", 0, {}, 3, 0, false, 0, 0, 42 + 105, 0},
      {"4 photos", 0, {}, 4, 0, false, 0, 0, 42 + 210, 0},
      {"5 photos", 0, {}, 5, 0, false, 0, 0, 42 + 315, 0},
      {"9 photos", 0, {}, 9, 0, false, 0, 0, 42 + 315, 0},
      {"2 attachments", 0, {}, 0, 2, false, 0, 0, 42 + 75, 0},
      {"short scope counts 20", 0, std::string("a"), 0, 0, false, 0, 0, 42 + 20, 0},
      {"empty scope counts 20", 0, std::string(), 0, 0, false, 0, 0, 42 + 20, 0},
      {"31 characters fit without the delete button", 0, std::string(31, 's'), 0, 0, false, 0, 0, 42 + 20, 0},
      {"and wrap beside it", 0, std::string(31, 's'), 0, 0, true, 0, 0, 42 + 40, 0},
      {"style 1 adds the button", 0, {}, 0, 0, false, 1, 0, 42 + 44, 0},
      {"style 4 draws none but keeps its height", 0, {}, 0, 0, false, 4, 0, 42 + 44, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QKLHomeworkCellModel row;
    row.setRightButtonStyle(c.style);
    // This must come before the measurement, which reads the fold state to choose between 306 (12
    // lines: 240 + 66) and 332 (13 lines: 260 + 72) and may also change it.
    row.setUnflodContentType(c.foldBefore, metrics());
    // Body, scope and counts go in as arguments, so the row's own fields stay empty. The
    // 31-character scope needs 310 points: it fits in the full 355, but not in what the delete
    // button leaves, and then takes two lines of 20.
    const double height = row.caculateHeightWithContentString(body(c.characters), c.scope, c.photos, c.files,
                                                               c.deleteButton, metrics());
    EXPECT_DOUBLE_EQ(height, c.height);
    EXPECT_EQ(row.unflodContentType(), c.foldAfter);
  }
}

// Follows one row through its cache: the first reading stores a height, a field setter leaves it
// alone, and a change of fold state measures again.
TEST(NoticeRowHeight, CachedUntilFoldingChangesIt) {
  QKLNoticeCellModel row;
  row.setContentString(body(12 * 35 + 1));
  // Thirteen lines fold to 12 on this first reading: 306 + 47 + 20 = 373. The summary height below
  // is the body's part of that, 306.
  EXPECT_FLOAT_EQ(row.cellHeight(metrics()), 373);
  EXPECT_FLOAT_EQ(row.summaryContentHeight(), 306);
  row.setScopeString(std::string("later"));
  EXPECT_FLOAT_EQ(row.cellHeight(metrics()), 373) << "the cached height stands until it is reset";
  // Changing the fold state measures at once with the fields as they now stand, so the scope line
  // set earlier finally counts: 332 + 47 + 20 + 20 = 419.
  row.setUnflodContentType(2, metrics());
  EXPECT_FLOAT_EQ(row.cellHeight(metrics()), 332 + 47 + 20 + 20);
  EXPECT_FLOAT_EQ(row.summaryContentHeight(), 332);

  QKLNoticeCellModel copy;
  // The fold state 2 is taken over, but the height is not: the copy reads 42, the height of a row
  // without a body, where the source row has 419.
  copy.updateWithCellModel(row, metrics());
  EXPECT_EQ(copy.unflodContentType(), 2u);
  EXPECT_FLOAT_EQ(copy.cellHeight(metrics()), 42) << "measured with the receiver's own (empty) fields at that moment";
}

TEST(NoticeRowArchive, KeepsTheArchivedFieldsAndTheIdAndReadsOlderArchives) {
  auto row = std::make_shared<QKLNoticeCellModel>();
  row->setDataId(42);
  row->setIsSchoolNotice(true);
  row->setShowDeletedButton(true);
  row->setDateString(std::string("3月5日 08:05"));
  row->setScopeString(std::string("王老师 发布于 3月5日 08:05"));
  // Thirteen lines, so measuring this row folds it. That gives the archive a fold state that it
  // must leave behind.
  row->setContentString(body(12 * 35 + 1));
  auto link = std::make_shared<QKLLink>();
  link->setLocation(0);
  link->setLength(3);
  link->setLink(std::string("https://example.org"));
  row->setContentLinks(std::make_shared<QKLLinkList>(QKLLinkList{link}));
  row->setPhotoUrls(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"http://localhost/a.jpg"}));
  auto attachment = std::make_shared<QKLAttachment>();
  attachment->setAttachmentId(7);
  attachment->setName(std::string("课表.pdf"));
  row->setAttachments(std::make_shared<QKLHomeworkCellModel::Attachments>(QKLHomeworkCellModel::Attachments{attachment}));
  row->setRightButtonStyle(3);
  // Measuring before archiving leaves a stored height and fold state 1 on the row. Without this
  // call, the zero checks on the row read back would prove nothing.
  row->cellHeight(metrics());

  // The row goes through real bytes, not just the value tree, so both the field encoding and the
  // byte format are exercised.
  const std::string bytes = archivedData(archiveEncode(row));
  auto read = archiveDecode<std::shared_ptr<QKLNoticeCellModel>>(*unarchiveValue(bytes));
  // Two things can be absent here: the decoded result when a field is refused, and the pointer
  // inside it.
  ASSERT_TRUE(read && *read);
  const QKLNoticeCellModel& back = **read;
  EXPECT_EQ(back.dataId(), 42);
  EXPECT_TRUE(back.isSchoolNotice());
  EXPECT_TRUE(back.showDeletedButton());
  EXPECT_EQ(back.dateString(), row->dateString());
  EXPECT_EQ(back.scopeString(), row->scopeString());
  EXPECT_EQ(back.contentString(), row->contentString()) << "read back in the body style";
  ASSERT_EQ(back.contentLinks()->size(), 1u);
  EXPECT_EQ(back.contentLinks()->at(0)->link(), "https://example.org");
  EXPECT_EQ(*back.photoUrls(), *row->photoUrls());
  EXPECT_EQ(back.attachments()->at(0)->name(), "课表.pdf");
  EXPECT_EQ(back.rightButtonStyle(), 3);
  EXPECT_EQ(back.storedCellHeight(), 0) << "heights are measured again";
  EXPECT_EQ(back.unflodContentType(), 0u);
  EXPECT_FLOAT_EQ((*read)->cellHeight(metrics()), row->cellHeight(metrics()));

  ArchiveValue older = archiveEncode(row);
  // Holds a single field. A field that is absent falls back to its default (id 0, no body) and the
  // row is still made.
  ArchiveValue withoutId = ArchiveValue::object(QKLNoticeCellModel::kClassName);
  withoutId.setField("rightButtonStyle", ArchiveValue::integer(1));
  auto old = archiveDecode<std::shared_ptr<QKLNoticeCellModel>>(withoutId);
  ASSERT_TRUE(old && *old);
  EXPECT_EQ((*old)->dataId(), 0) << "an archive from before ids were kept";
  EXPECT_EQ((*old)->rightButtonStyle(), 1);
  EXPECT_FALSE((*old)->contentString());

  // The id is present here but has the wrong kind of value. Unlike an absent field, that fails the
  // whole row and no partly filled one comes back.
  older.setField("dataId", ArchiveValue::string("not a number"));
  EXPECT_FALSE(archiveDecode<std::shared_ptr<QKLNoticeCellModel>>(older)) << "a damaged field refuses the row";
}

TEST(NoticeRowConversion, ScopeLinesByAuthorAndKind) {
  // The expected lines below embed this string, so it has to be made from the same moment that the
  // notice helpers put into their notices.
  const std::string date = qklLongDateString(Clock::TimePoint(std::chrono::seconds(1700000001)));
  auto own = classNotice(1, 20001, 3);
  // The third class has no name and adds none to the line, which ends with the separator after the
  // second name.
  own->classNotice()->setClassInfos(std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(
      std::vector<std::shared_ptr<QKLClassInfo>>{classInfo(301, "三年级一班"), classInfo(302, "三年级二班"),
                                                 classInfo(303, std::nullopt)}));
  auto tagged = classNotice(1, 20002, 1);
  tagged->classNotice()->setCreator(userInfo(20002, "王老师", "(班主任)"));
  auto nameless = classNotice(1, 20002, 1);
  // With no nick name the whole line is dropped, although the date is known.
  nameless->classNotice()->creator()->unsetNickName();
  auto ownSchool = schoolNotice(1, 20003, 3);
  ownSchool->schoolNotice()->setScopeInfo(std::string("全体教职工"));

  struct Case {
    const char* name;
    std::shared_ptr<QKLUnifiedNotice> notice;
    // The user reading the list. If he is the notice's author, the line says whom it went to;
    // otherwise it says who sent it. Id 0 matches no author.
    int64_t user;
    std::optional<std::string> scope;
  } cases[] = {
      {"own class notice lists every class name", own, 20001, date + " 发送给 三年级一班、三年级二班、"},
      {"another's notice names him and his tag", tagged, 20001, "王老师(班主任) 发布于 " + date},
      {"no nick name, no line", nameless, 20001, std::nullopt},
      {"own school notice shows its scope", ownSchool, 20003, date + " 发送给 全体教职工"},
      {"signed out, nobody is the author", ownSchool, 0, "李校长 发布于 " + date},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scopeStringForNotice(*c.notice, c.user), c.scope);
  }
}

TEST(NoticeRowConversion, RowsKeepKindIdStateAndBody) {
  auto klass = classNotice(5, 20001, 3, "请致电 13800000000 或访问 https://example.org");
  // The reader is also the creator, 20001, which is why the delete button shows. The notice's
  // state 3 becomes the button style.
  auto row = convertToCellModelWithNotice(*klass, 20001, metrics());
  ASSERT_TRUE(row);
  EXPECT_EQ(row->dataId(), 5);
  EXPECT_FALSE(row->isSchoolNotice());
  EXPECT_TRUE(row->showDeletedButton());
  EXPECT_EQ(row->rightButtonStyle(), 3);
  // rfind with position 0 can match only at the very start, so this is a test for the prefix.
  EXPECT_EQ(row->dateString()->rfind("发布时间：", 0), 0u);
  EXPECT_EQ(row->contentLinks()->size(), 2u) << "the phone number and the address";
  EXPECT_GT(row->storedCellHeight(), 0) << "measured once when made";

  auto emptyClass = classNotice(6, 20001, 0, "");
  EXPECT_FALSE(convertToCellModelWithNotice(*emptyClass, 1, metrics())->contentString());
  // The same empty text gives a class row no body but gives a school row one, so code that reads
  // rows can't take a present body to mean there is text.
  auto emptySchool = schoolNotice(6, 20001, 0, "");
  auto schoolRow = convertToCellModelWithNotice(*emptySchool, 1, metrics());
  EXPECT_TRUE(schoolRow->isSchoolNotice());
  EXPECT_TRUE(schoolRow->contentString()) << "a school notice's body is always converted";
  EXPECT_FALSE(schoolRow->showDeletedButton());

  // Has a type but no class or school notice inside. The conversion gives no row instead of an
  // empty one.
  QKLUnifiedNotice hollow;
  hollow.setType(1);
  EXPECT_FALSE(convertToCellModelWithNotice(hollow, 1, metrics()));
}

TEST(NoticeRowMedia, PhotoGridAndAttachmentButtons) {
  // A row 375 wide gives a photo area of 355: columns of 100.
  EXPECT_EQ(noticePhotoFrames(1, 355), (std::vector<MediaFrame>{{0, 5, 140, 100}})) << "one photo, whatever the width";
  // Four photos stand two by two, not three and one. The second column starts at 100 + 5 = 105 and
  // the second row at 5 + 100 + 5 = 110.
  EXPECT_EQ(noticePhotoFrames(4, 355),
            (std::vector<MediaFrame>{{0, 5, 100, 100}, {105, 5, 100, 100}, {0, 110, 100, 100}, {105, 110, 100, 100}}));
  const auto six = noticePhotoFrames(6, 355);
  ASSERT_EQ(six.size(), 6u);
  EXPECT_EQ(six[5], (MediaFrame{210, 110, 100, 100})) << "five and six: two rows of three";
  EXPECT_EQ(noticePhotoFrames(10, 355).size(), 9u) << "ten addresses draw nine";
  // Three columns share 250 less two gaps of 5, which gives 80 each, so the second starts at 85.
  // The height stays 100.
  EXPECT_EQ(noticePhotoFrames(9, 250)[1], (MediaFrame{85, 5, 80, 100})) << "a narrow area narrows the columns";
  EXPECT_TRUE(noticePhotoFrames(0, 355).empty());

  // A button is 47 wider than its name: 60 gives 107. The 900 name is cut to 355 - 67 = 288 and
  // gives 335. The second button ends at 45 + 30 = 75, the height that two attachments add to a
  // row.
  const auto files = noticeAttachmentFrames({60, 900}, 355);
  EXPECT_EQ(files[0], (MediaFrame{10, 10, 107, 30}));
  EXPECT_EQ(files[1], (MediaFrame{10, 45, 355 - 67 + 47, 30})) << "a long name is cut to the area less 67";
}

}  // namespace
}  // namespace qkl::testing
