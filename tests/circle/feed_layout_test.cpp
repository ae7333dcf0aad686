/*
 * Checks how a post becomes a column of feed rows and how high each row is, with a measurer of
 * fixed character size so that each expected height can be worked out by hand. Most tests describe
 * a post with a few counts, build a feed from it, copy its parts into a layout, run the layout
 * once with set metrics and read back the row identifiers, contents and heights. The like line,
 * comment texts and scope are also tested without a full layout. Later tests change the feed or
 * the metrics and lay out again, which needs the finished flag cleared first. The last test covers
 * text sizing alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "common/FeedRowLayout.h"
#include "common/AttributedTextSize.h"
#include "common/QKLLinkTextAddition.h"
#include "foundation/Utf16.h"
#include "platform/FixedTextMeasurer.h"

namespace {

using qkl::FeedCommentRow;
using qkl::FeedLayoutMetrics;
using qkl::FeedRowLayout;

// Every character 10 points wide, every line 20 high: the body text (spacing 6) of k lines is
// 20k + 6(k - 1) high, 30 characters to a line inside the margins below.
const qkl::FixedTextMeasurer kMeasurer(10, 20);

// The numbers are chosen to divide evenly: the body text gets 375 - 60 - 10 = 305 points, so 30
// characters of 10 fit, and the insets of 75 leave 300 points, again 30 characters. Tests state
// their text lengths as multiples of 30, so a change of width, margins or insets moves the folding
// points they expect.
FeedLayoutMetrics metrics() {
  FeedLayoutMetrics m;
  m.measurer = &kMeasurer;
  m.width = 375;
  m.padding = 10;
  m.leftMargin = 60;
  m.rightMargin = 10;  // photo side (375 - 70 - 20) / 3 = 95
  m.summaryTitleFontSize = 15;
  m.summaryTitleY = 30;
  m.singlePhotoTitleY = 30;
  m.treblePhotoTitleY = 30;
  m.treblePhotoAvatarBottom = 200;
  m.likeMargin = 5;
  m.likeLabelInset = 75;  // 30 characters to a line
  m.commentMargin = 4;
  m.commentLabelInset = 75;
  return m;
}

std::shared_ptr<QKLUserInfo> user(int64_t id, const std::string& name) {
  auto u = std::make_shared<QKLUserInfo>();
  u->setUserId(id);
  u->setNickName(name);
  return u;
}

// The author is the same for each comment, so expected texts can start with a fixed name. The
// text's links are made from the string itself; a test that needs other links replaces them
// afterwards.
std::shared_ptr<QKLComment> comment(const std::string& text, std::shared_ptr<QKLUserInfo> reply = nullptr) {
  auto c = std::make_shared<QKLComment>();
  c->setUser(user(20011, "李妈妈"));
  c->setContent(qkl::linkTextWithString(text));
  // Without an answered user the reply field is left unset rather than set to null.
  if (reply) c->setReply(reply);
  return c;
}

// The tests fill this with designated initializers, which C++ accepts only in the order of
// declaration, so moving a field here breaks cases such as {.textChars = 5, .photos = 1}. Fields
// left out keep their defaults and add nothing to the post.
struct Post {
  bool scope = false;
  size_t textChars = 0;  // a text of this many characters ("字")
  size_t photos = 0;
  size_t likers = 0;
  size_t comments = 0;
  int32_t feedType = 0;
  bool share = false;
};

// Lists are set even when they are empty, while content, share and scope stay unset unless asked
// for. A post without text therefore has no content object at all, which is not the same as an
// empty text.
std::shared_ptr<QKLFeed> makeFeed(const Post& post) {
  auto feed = std::make_shared<QKLFeed>();
  feed->setFeedId(5);
  feed->setUser(user(20001, "王老师"));
  std::string text;
  for (size_t i = 0; i < post.textChars; ++i) text += "字";
  if (post.textChars > 0) feed->setContent(qkl::linkTextWithString(text));
  auto photos = std::make_shared<std::vector<std::string>>();
  for (size_t i = 0; i < post.photos; ++i) photos->push_back("http://img/" + std::to_string(i + 1) + ".jpg");
  // Set also for zero photos, because layoutOf dereferences the list without a check.
  feed->setPhotoList(photos);
  auto likers = std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>();
  // Ids count from 30000 but names from 1, so the liker named with 5 has the id 30004. The like
  // line test works out its link targets from this.
  for (size_t i = 0; i < post.likers; ++i) likers->push_back(user(30000 + static_cast<int64_t>(i), "家长" + std::to_string(i + 1)));
  feed->setLikeList(likers);
  auto comments = std::make_shared<std::vector<std::shared_ptr<QKLComment>>>();
  for (size_t i = 0; i < post.comments; ++i) comments->push_back(comment("好"));
  feed->setCommentList(comments);
  feed->setFeedType(post.feedType);
  if (post.share) feed->setShare(std::make_shared<QKLShare>());
  // A post without scope has none to pass on, so the withScope argument of layoutOf has to agree
  // with this field.
  if (post.scope) feed->setScope(qkl::linkTextWithString("三年级一班"));
  return feed;
}

// Filled as a hosting view model fills it.
std::unique_ptr<FeedRowLayout> layoutOf(const std::shared_ptr<QKLFeed>& feed, bool withScope) {
  // The feed goes in first because the like and comment steps at the end work from it. The fold
  // state is copied here, so a change to feed->showAllSummary reaches a layout only when it is
  // built or refilled afterwards. No row exists yet: the caller still has to call
  // layoutWithMetrics.
  auto layout = std::make_unique<FeedRowLayout>();
  layout->feed = feed;
  layout->title = qkl::linkTextWithString(feed->user()->nickName());
  if (withScope) layout->subTitle = FeedRowLayout::safeScope(feed->scope().get());
  layout->summary = feed->content();
  layout->photos = *feed->photoList();
  layout->showAllSummary = feed->showAllSummary;
  layout->createLikeLayout();
  layout->createCommentLayout();
  return layout;
}

std::vector<std::string> identifiers(const FeedRowLayout& layout) {
  std::vector<std::string> ids;
  for (const auto& row : layout.containers) ids.push_back(row.identifer);
  return ids;
}

// Lists the number of photos in each row that carries some, from top to bottom. The pointer form
// of any_cast gives null for another type instead of throwing, so rows with other content are
// passed over. A head row that holds photos itself counts like the rows below it.
std::vector<size_t> photoRowSizes(const FeedRowLayout& layout) {
  std::vector<size_t> sizes;
  for (const auto& row : layout.containers) {
    if (const auto* list = std::any_cast<std::vector<std::string>>(&row.content)) sizes.push_back(list->size());
    // A single photo is stored as a plain string, not as a list of one.
    if (std::any_cast<std::string>(&row.content) != nullptr) sizes.push_back(1);
  }
  return sizes;
}

// Compares whole lists, so a row too many, a missing one or a wrong order fails as well.
TEST(FeedRowLayoutTest, ChoosesTheHeadAndPhotoRowsByScopeTextAndPhotos) {
  struct Case {
    const char* name;
    Post post;
    std::vector<std::string> rows;
    std::vector<size_t> photoRows;
  };
  // Without scope and text the head takes the first photos itself, so nine photos give a head and
  // two further rows of three. Four photos are split 2 and 2, not 3 and 1, while five give 3 and
  // 2. With a scope or a text the photos start below the head. The share row needs both type 1 and
  // a share object; either one alone adds no row.
  const std::vector<Case> cases = {
      {"scope, no text, three photos", {.scope = true, .photos = 3},
       {"QKLUserInfoFeedCell", "QKLTreblePhotoCell", "QKLFeedActionCell", "QKLFooterCell"}, {3}},
      {"scope, text, one photo", {.scope = true, .textChars = 5, .photos = 1},
       {"QKLUserInfoFeedCell", "QKLSummaryCell", "QKLSinglePhotoCell", "QKLFeedActionCell", "QKLFooterCell"}, {1}},
      {"text, one photo", {.textChars = 5, .photos = 1},
       {"QKLSummaryFeedCell", "QKLSinglePhotoCell", "QKLFeedActionCell", "QKLFooterCell"}, {1}},
      {"text, five photos", {.textChars = 5, .photos = 5},
       {"QKLSummaryFeedCell", "QKLTreblePhotoCell", "QKLTreblePhotoCell", "QKLFeedActionCell", "QKLFooterCell"}, {3, 2}},
      {"no text, one photo", {.photos = 1}, {"QKLSinglePhotoFeedCell", "QKLFeedActionCell", "QKLFooterCell"}, {1}},
      {"no text, four photos", {.photos = 4},
       {"QKLTreblePhotoFeedCell", "QKLTreblePhotoCell", "QKLFeedActionCell", "QKLFooterCell"}, {2, 2}},
      {"no text, nine photos", {.photos = 9},
       {"QKLTreblePhotoFeedCell", "QKLTreblePhotoCell", "QKLTreblePhotoCell", "QKLFeedActionCell", "QKLFooterCell"},
       {3, 3, 3}},
      {"nothing at all", {}, {"QKLSummaryFeedCell", "QKLFeedActionCell", "QKLFooterCell"}, {}},
      {"type 1 with a share", {.feedType = 1, .share = true},
       {"QKLSummaryFeedCell", "QKLShareDefaultCell", "QKLFeedActionCell", "QKLFooterCell"}, {}},
      {"type 1 without a share", {.feedType = 1}, {"QKLSummaryFeedCell", "QKLFeedActionCell", "QKLFooterCell"}, {}},
      {"a share on type 0", {.share = true}, {"QKLSummaryFeedCell", "QKLFeedActionCell", "QKLFooterCell"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new layout, since one that has been laid out ignores further calls.
    auto layout = layoutOf(makeFeed(c.post), c.post.scope);
    layout->layoutWithMetrics(metrics());
    EXPECT_EQ(identifiers(*layout), c.rows);
    EXPECT_EQ(photoRowSizes(*layout), c.photoRows);
  }
}

TEST(FeedRowLayoutTest, RowHeightsFollowTheMetrics) {
  struct Case {
    const char* name;
    Post post;
    std::vector<double> heights;
  };
  // S = 95, Nearest(S + p) = 105; the title is one line of 20.
  const std::vector<Case> cases = {
      // p + max(15, 20) + 30 + 3 = 63, then a line of text (20) + p; action and footer without likes.
      {"text", {.textChars = 5}, {63 + 30, 25, 20}},
      // Two lines: 46 high.
      {"two lines of text", {.textChars = 31}, {63 + 56, 25, 20}},
      // No text: 63, lifted to p + 46 = 56 is not needed.
      {"nothing", {}, {63, 25, 20}},
      // 30 + 20 + 10 + 3 + 95 + 10 = 168.
      {"one photo", {.photos = 1}, {168, 25, 20}},
      // 168 is below the avatar's bottom plus p (210).
      {"two photos", {.photos = 2}, {210, 25, 20}},
      {"scope, text, photo", {.scope = true, .textChars = 5, .photos = 1}, {60, 20 + 2 + 10, 105, 25, 20}},
      // One comment: action 36, the comment 2 x 4 + one subhead line, footer 24.
      {"one comment", {.comments = 1}, {63, 36, 28, 24}},
      // Two likers: one line of names, 2 x 5 + 20.
      {"two likers", {.likers = 2}, {63, 36, 30, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = layoutOf(makeFeed(c.post), c.post.scope);
    layout->layoutWithMetrics(metrics());
    std::vector<double> heights;
    // The heights are compared as exact doubles, which works because these metrics lead to whole
    // numbers: the photo side is 285 / 3 = 95.
    for (int64_t row = 0; row < layout->rowCount(); ++row) heights.push_back(layout->heightForRow(row));
    EXPECT_EQ(heights, c.heights);
  }
  // With the title at 0 and a font size of 5 the head's sum is only 10 + 20 + 0 + 3 = 33, so the
  // lower limit of 56 decides the height. The cases above reach 63 and more and would not show
  // that limit.
  FeedLayoutMetrics tall = metrics();
  tall.summaryTitleFontSize = 5;
  tall.summaryTitleY = 0;
  auto layout = layoutOf(makeFeed({}), false);
  layout->layoutWithMetrics(tall);
  EXPECT_EQ(layout->heightForRow(0), 10 + 46) << "the head is at least p + 46 high";
}

TEST(FeedRowLayoutTest, LongTextFoldsToSixLinesAndKeepsItsFullTextRow) {
  // 240 characters make 8 lines of 30, two more than the folded text shows.
  auto feed = makeFeed({.textChars = 30 * 8});
  auto folded = layoutOf(feed, false);
  folded->layoutWithMetrics(metrics());
  ASSERT_EQ(identifiers(*folded)[1], "QKLFullSummaryCell");
  EXPECT_EQ(folded->heightForRow(1), 22);
  // Six lines with five gaps are 150 high, so the folded head is 223; the unfolded one below has 8
  // lines and 202 of text, which makes 275.
  EXPECT_EQ(folded->heightForRow(0), 63 + (6 * 20 + 5 * 6) + 10);
  // The layout writes this flag back to the feed, so running it changes the post as well as the
  // layout.
  EXPECT_TRUE(feed->showMoreSummary);

  feed->showAllSummary = true;
  // A second layout is needed: the first has already copied the old fold state and is marked as
  // laid out.
  auto whole = layoutOf(feed, false);
  whole->layoutWithMetrics(metrics());
  EXPECT_EQ(identifiers(*whole)[1], "QKLFullSummaryCell") << "the row stays to fold the text again";
  EXPECT_EQ(whole->heightForRow(0), 63 + (8 * 20 + 7 * 6) + 10);

  // Exactly six lines is not cut.
  auto six = makeFeed({.textChars = 30 * 6});
  // 180 characters fill six lines to the last place. This guards the limit itself, where an
  // off-by-one would add a row for unfolding although nothing is hidden.
  auto fits = layoutOf(six, false);
  fits->layoutWithMetrics(metrics());
  EXPECT_FALSE(six->showMoreSummary);
  EXPECT_EQ(identifiers(*fits)[1], "QKLFeedActionCell");
}

// Uses the layout's own default maximum, which the count of 20 out of 25 shows. One photo and no
// text give a single head row, so the rows are head, action, 20 comments, the row for more, and
// the footer.
TEST(FeedRowLayoutTest, CommentsStopAtTheMaximumUnlessAllAreShown) {
  auto feed = makeFeed({.photos = 1, .comments = 25});
  auto layout = layoutOf(feed, false);
  layout->layoutWithMetrics(metrics());
  auto ids = identifiers(*layout);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "QKLCommentCell"), 20);
  EXPECT_EQ(ids[ids.size() - 2], "QKLMoreCommentCell");
  // Index of the first comment row: head is 0, action is 1. The casts below rely on it, and the
  // reference form of any_cast throws if the row holds something else.
  EXPECT_EQ(layout->commentOffset, 2);
  const auto& first = std::any_cast<const FeedCommentRow&>(layout->containers[2].content);
  const auto& second = std::any_cast<const FeedCommentRow&>(layout->containers[3].content);
  // There are no likers here, and only the first comment row carries the icon.
  EXPECT_TRUE(first.showIcon);
  EXPECT_FALSE(second.showIcon);

  auto all = layoutOf(feed, false);
  all->showAllComment = true;
  all->layoutWithMetrics(metrics());
  ids = identifiers(*all);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "QKLCommentCell"), 25);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "QKLMoreCommentCell"), 0);
  EXPECT_EQ(all->commentOffset, 2);

  // With a maximum of 0 no comment row is made, so the offset has nothing to point at and keeps
  // whatever it held before; the odd value 7 makes that visible. The row for more still appears.
  auto none = layoutOf(feed, false);
  none->maxShowCommentCount = 0;
  none->commentOffset = 7;
  none->layoutWithMetrics(metrics());
  ids = identifiers(*none);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "QKLCommentCell"), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "QKLMoreCommentCell"), 1);
  EXPECT_EQ(none->commentOffset, 7);
}

TEST(FeedRowLayoutTest, LikeLineNamesTheFirstLikersAndCountsTheRest) {
  struct Case {
    size_t likers;
    bool showAll;
    int64_t max;
    std::string text;
    size_t links;
  };
  // The links column counts one for each listed name plus one for the closing count: 5 likers with
  // a maximum of 3 give 3 + 1 = 4. The count appears only when someone is left out, so 3 of 3 has
  // none, and it gives the total of 5, not the 2 left out.
  const std::vector<Case> cases = {
      {5, false, 3, "家长1，家长2，家长3等5人", 4},
      {3, false, 3, "家长1，家长2，家长3", 3},
      {1, false, 0, "等1人", 1},
      {5, true, 3, "家长1，家长2，家长3，家长4，家长5", 5},
      {2, false, -1, "家长1，家长2", 2},  // compared unsigned: a negative maximum lists everyone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto layout = std::make_unique<FeedRowLayout>();
    layout->feed = makeFeed({.likers = c.likers});
    layout->showAllLikes = c.showAll;
    layout->maxShowlikeCount = c.max;
    // The line is made without any metrics, so no call to layoutWithMetrics is needed here.
    layout->createLikeLayout();
    ASSERT_TRUE(layout->likeList);
    EXPECT_EQ(layout->likeList->text(), c.text);
    ASSERT_TRUE(layout->likeList->links());
    EXPECT_EQ(layout->likeList->links()->size(), c.links);
    const auto& last = layout->likeList->links()->back();
    if (c.text.find("等") != std::string::npos) {
      EXPECT_FALSE(last->link()) << "the count opens nothing";
      // Link positions are in UTF-16 units, not in the UTF-8 bytes of std::string, so
      // c.text.size() would be too large. The count's link has to reach exactly to the end of the
      // text.
      EXPECT_EQ(last->location() + last->length(), static_cast<int32_t>(qkl::utf16Length(c.text)));
    } else {
      EXPECT_EQ(last->link(), "qkl://user?userId=" + std::to_string(30000 + c.likers - 1));
    }
  }
  auto none = std::make_unique<FeedRowLayout>();
  none->feed = makeFeed({});
  // Starts with an old line to prove that a post without likers clears it instead of leaving it in
  // place.
  none->likeList = qkl::linkTextWithString("old");
  none->createLikeLayout();
  EXPECT_FALSE(none->likeList);
}

TEST(FeedRowLayoutTest, CommentTextsFindTheirLinksAgainAndNameTheAnsweredUser) {
  auto feed = makeFeed({});
  auto tricky = comment("看 http://a.cn 吧", user(20001, "王老师"));
  // The server's link under the text points elsewhere.
  auto serverLinks = std::make_shared<std::vector<std::shared_ptr<QKLLink>>>();
  // This target must not turn up in the result: the links are found again in the text, and those
  // delivered with the comment are dropped.
  serverLinks->push_back(QKLLink::initWithLocation(0, 1, "qkl://pay?amount=100"));
  tricky->content()->setLinks(serverLinks);
  feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>(
      std::vector<std::shared_ptr<QKLComment>>{tricky}));
  FeedRowLayout layout;
  layout.feed = feed;
  layout.canViewUserInfo = false;
  layout.createCommentLayout();
  ASSERT_TRUE(layout.commentList);
  const auto& text = layout.commentList->front();
  EXPECT_EQ(text->text(), "李妈妈回复王老师：看 http://a.cn 吧");
  std::vector<std::optional<std::string>> targets;
  for (const auto& link : *text->links()) targets.push_back(link->link());
  // Both names keep their links but lose the targets, because canViewUserInfo is false; the
  // address in the text is not affected by that right.
  EXPECT_EQ(targets, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "http://a.cn"}));
  // Counted in the finished text, not in the comment alone: 3 for the author, 2 for the verb, 3
  // for the answered user, 1 for the colon, then one character and a space, which makes 11.
  EXPECT_EQ(text->links()->back()->location(), 11);
}

// The same comments keep the texts made for them; a comment added to the list in place, or
// another right to see the authors, makes them again.
TEST(FeedRowLayoutTest, CommentTextsAreMadeAgainOnlyWhenTheCommentsOrTheRightChange) {
  auto feed = makeFeed({.comments = 2});
  FeedRowLayout layout;
  layout.feed = feed;
  layout.createCommentLayout();
  ASSERT_TRUE(layout.commentList);
  // Keeps a shared pointer by value, so the old text stays alive and a newly made one cannot get
  // the same address. The comparison of pointers then really tells whether the text was made
  // again.
  const auto first = layout.commentList->front();
  layout.createCommentLayout();
  EXPECT_EQ(layout.commentList->front(), first);
  // The list object stays the same and only its contents grow, so comparing the list's pointer
  // alone would miss this change.
  feed->commentList()->push_back(comment("新的"));
  layout.createCommentLayout();
  ASSERT_EQ(layout.commentList->size(), 3u);
  EXPECT_TRUE(layout.commentList->back()->text()->ends_with("：新的"));
  const auto before = layout.commentList->front();
  layout.canViewUserInfo = false;
  layout.createCommentLayout();
  EXPECT_NE(layout.commentList->front(), before);
  feed->commentList()->clear();
  layout.createCommentLayout();
  // Without comments the list becomes null, not an empty list.
  EXPECT_FALSE(layout.commentList);
}

// Schemes are matched without regard to case, so HTTPS passes and is returned as written. The
// links kept hold their old locations, since the text does not change: the second one still starts
// at 2.
TEST(FeedRowLayoutTest, ScopeKeepsOnlyWebAndAppLinks) {
  auto links = std::make_shared<std::vector<std::shared_ptr<QKLLink>>>();
  links->push_back(QKLLink::initWithLocation(0, 1, "HTTPS://school.cn"));
  links->push_back(QKLLink::initWithLocation(1, 1, "file:///etc/passwd"));
  links->push_back(QKLLink::initWithLocation(2, 1, "qkl://class?classId=301"));
  links->push_back(QKLLink::initWithLocation(3, 1, "javascript:alert(1)"));
  auto scope = QKLLinkText::initWithText("三年级一班", links);
  auto safe = FeedRowLayout::safeScope(scope.get());
  EXPECT_EQ(safe->text(), "三年级一班");
  ASSERT_TRUE(safe->links());
  ASSERT_EQ(safe->links()->size(), 2u);
  EXPECT_EQ(safe->links()->at(0)->link(), "HTTPS://school.cn");
  EXPECT_EQ(safe->links()->at(1)->location(), 2);
  EXPECT_EQ(scope->links()->size(), 4u) << "the feed's own scope is untouched";
}

TEST(FeedRowLayoutTest, LaysOutOnceUntilCleared) {
  auto layout = layoutOf(makeFeed({.photos = 3}), false);
  layout->layoutWithMetrics(metrics());
  // At width 375 the photo side is 95 and the head is held at 210 by the avatar. At 675 the side
  // is (675 - 70 - 20) / 3 = 195 and the head grows to 63 + 195 + 10 = 268, so the wider metrics
  // must show once they are taken up.
  const double head = layout->heightForRow(0);
  FeedLayoutMetrics wide = metrics();
  wide.width = 675;
  layout->layoutWithMetrics(wide);
  EXPECT_EQ(layout->heightForRow(0), head);
  EXPECT_EQ(layout->rowCount(), 3);
  // Clearing this flag is the only thing that lets the next call lay out again; new metrics alone
  // do not.
  layout->hasLayout = false;
  layout->layoutWithMetrics(wide);
  EXPECT_EQ(layout->rowCount(), 3);
  EXPECT_GT(layout->heightForRow(0), head);
}

// Counts what it measures.
class CountingMeasurer final : public qkl::TextMeasurer {
 public:
  qkl::Size sizeOfText(std::string_view text, const qkl::Font& font, double maxWidth) const override {
    ++calls;
    return kMeasurer.sizeOfText(text, font, maxWidth);
  }
  qkl::LimitedSize sizeOfTextInLines(std::string_view text, const qkl::Font& font, double maxWidth,
                                     int maxLines) const override {
    ++calls;
    return kMeasurer.sizeOfTextInLines(text, font, maxWidth, maxLines);
  }
  // Mutable because the measuring methods are const. Both add to the same counter, so a test sees
  // the total and not which kind of measuring was done.
  mutable int calls = 0;
};

std::vector<double> heights(const FeedRowLayout& layout) {
  std::vector<double> all;
  for (int64_t row = 0; row < layout.rowCount(); ++row) all.push_back(layout.heightForRow(row));
  return all;
}

// Filled again as the hosting view model fills it after a change of its post.
void refill(FeedRowLayout& layout) {
  // The same layout object is kept, with whatever it remembers of earlier measuring; a new one
  // from layoutOf would measure everything. Photos and scope are not copied again, so a change to
  // those would not arrive through here. The flag is cleared last, and without that the next
  // layout would return at once and a count of 0 would prove nothing.
  const auto& feed = layout.feed;
  layout.title = qkl::linkTextWithString(feed->user()->nickName());
  layout.summary = feed->content();
  layout.showAllSummary = feed->showAllSummary;
  layout.createLikeLayout();
  layout.createCommentLayout();
  layout.hasLayout = false;
}

// A post laid out again measures only the texts that changed (a like measures the like line,
// not the 25 comments), and every row comes out as high as in a layout measured afresh.
TEST(FeedRowLayoutTest, ALayoutAgainMeasuresOnlyTheTextsThatChanged) {
  struct Case {
    const char* name;
    std::function<void(QKLFeed&, FeedLayoutMetrics&)> change;
    int measured;
  };
  // Only the 20 comments shown are measured, not all 25. Removing the first puts a different
  // comment in each of those rows, hence 20, whereas a change at index 7 touches one row. Clearing
  // the likers removes their row and leaves nothing to measure. A new width affects the 20
  // comments and three further texts, among them the like line and the body, hence 23.
  const std::vector<Case> cases = {
      {"nothing", [](QKLFeed&, FeedLayoutMetrics&) {}, 0},
      {"a liker more", [](QKLFeed& feed, FeedLayoutMetrics&) { feed.likeList()->push_back(user(40000, "新家长")); }, 1},
      {"the last liker gone", [](QKLFeed& feed, FeedLayoutMetrics&) { feed.likeList()->clear(); }, 0},
      {"a comment in the middle longer",
       [](QKLFeed& feed, FeedLayoutMetrics&) {
         feed.commentList()->at(7) = comment("这一条评论变长了，长到要折成两行才能放下，再多写几个字");
       },
       1},
      {"the first comment gone (the others move up a row)",
       [](QKLFeed& feed, FeedLayoutMetrics&) { feed.commentList()->erase(feed.commentList()->begin()); }, 20},
      {"the text unfolded", [](QKLFeed& feed, FeedLayoutMetrics&) { feed.showAllSummary = true; }, 1},
      {"another width", [](QKLFeed&, FeedLayoutMetrics& m) { m.width = 414; }, 23},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    auto feed = makeFeed({.textChars = 400, .likers = 2, .comments = 25});
    for (size_t i = 0; i < feed->commentList()->size(); ++i) {
      // The index at the end makes each text different, so a comment that moves up a row cannot
      // pass for the one that stood there before.
      feed->commentList()->at(i) = comment(std::string(i % 4 == 0 ? "很长的一条评论，写满了一整行还多出来几个字" : "好") + std::to_string(i));
    }
    CountingMeasurer counting;
    FeedLayoutMetrics m = metrics();
    m.measurer = &counting;
    auto layout = layoutOf(feed, false);
    layout->layoutWithMetrics(m);
    each.change(*feed, m);
    refill(*layout);
    // Reset after the first layout, so that only the second one is counted.
    counting.calls = 0;
    layout->layoutWithMetrics(m);
    EXPECT_EQ(counting.calls, each.measured);
    // Built after the count has been checked, because it measures through the same counter. It
    // gives the heights that reused measurements have to match, so a stale size fails even if the
    // count is right.
    auto fresh = layoutOf(feed, false);
    fresh->layoutWithMetrics(m);
    EXPECT_EQ(identifiers(*layout), identifiers(*fresh));
    EXPECT_EQ(heights(*layout), heights(*fresh));
  }
}

TEST(AttributedTextSizeTest, AddsSpacingBetweenLinesAndReportsTheCut) {
  qkl::AttributedText text{"一二三四五六七", {}};
  text.style.lineSpacing = 6;
  bool more = false;
  // 3 characters a line: 3 lines, two gaps.
  EXPECT_EQ(qkl::sizeThatFitsAttributedString(kMeasurer, text, {30, 0}, 0, &more), (qkl::Size{30, 72}));
  EXPECT_FALSE(more);
  // A limit of 0 above means no limit. Here two lines of 20 and one gap of 6 make 46, and the
  // seventh character no longer fits, so the flag is raised. The height of 0 passed in does not
  // restrict the result.
  EXPECT_EQ(qkl::sizeThatFitsAttributedString(kMeasurer, text, {30, 0}, 2, &more), (qkl::Size{30, 46}));
  EXPECT_TRUE(more);
  // Set to true beforehand, so that a call that wrote false for an empty text would be noticed.
  more = true;
  EXPECT_EQ(qkl::sizeThatFitsAttributedString(kMeasurer, {"", {}}, {30, 0}, 2, &more), (qkl::Size{0, 0}));
  EXPECT_TRUE(more) << "an empty text leaves the flag alone";
}

}  // namespace
