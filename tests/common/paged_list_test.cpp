// The paging of a list: a request's kind and cursor are fixed when it is sent, a refresh makes
// every earlier request stale, and a next page is asked only when it cannot bring a page twice.

#include "common/PagedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qkl::testing {
namespace {

struct Cursor {
  int next = 0;
};

// A list of numbered items over a server of 3 pages of 2, paged through PagedList as a model
// does: the items are what it shows.
class Lister {
 public:
  using Request = PagedList<Cursor>::Request;

  std::optional<Request> send(bool more) { return pages.begin(more); }
  void reply(const Request& request) {
    const int start = request.cursor ? request.cursor->next : 0;
    auto cursor = std::make_shared<Cursor>();
    cursor->next = start + 2;
    if (!pages.accept(request, cursor, cursor->next < 6)) return;
    if (!request.loadMore()) items.clear();
    for (int i = start; i < start + 2; ++i) items.push_back(i);
  }

  PagedList<Cursor> pages;
  std::vector<int> items;
};

TEST(PagedListTest, NextPageSendsTheLastRepliesCursorAndOnlyWhenOneCanCome) {
  Lister list;
  EXPECT_FALSE(list.send(true)) << "no cursor before a reply";
  auto first = list.send(false);
  EXPECT_FALSE(list.send(true)) << "not while the first page runs: it would continue the old list";
  list.reply(*first);
  auto second = list.send(true);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->cursor->next, 2);
  EXPECT_FALSE(list.send(true)) << "not beside another next page: the same cursor twice";
  list.reply(*second);
  auto third = list.send(true);
  ASSERT_TRUE(third);
  list.reply(*third);
  EXPECT_EQ(list.items, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(list.pages.hasMore(), false);
  EXPECT_FALSE(list.send(true)) << "the server said there are no more";
}

TEST(PagedListTest, AFailureLetsTheListAskAgainWithTheSameCursor) {
  Lister list;
  list.reply(*list.send(false));
  auto next = list.send(true);
  list.pages.end(*next);
  auto again = list.send(true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->cursor, next->cursor);
}

TEST(PagedListTest, ACacheGivesTheCursorToContinueFrom) {
  Lister list;
  auto cursor = std::make_shared<Cursor>();
  cursor->next = 4;
  list.pages.restore(cursor, true);
  auto next = list.send(true);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->cursor->next, 4);
}

// Page 0 is shown with more to come; then a load-more (M) and a refresh (R) are each sent and
// answered, in every order that answers a request after sending it. The list ends as page 0
// followed by page 1 only when the refresh was answered before the load-more was sent; in every
// other order it is the refreshed first page alone, never a page twice or out of order, and the
// cursor is the one of the page the list ends with.
TEST(PagedListTest, InterleavedRefreshAndLoadMoreEndInOrderWhateverTheOrderOfReplies) {
  std::vector<std::string> events{"sendM", "sendR", "replyM", "replyR"};
  std::sort(events.begin(), events.end());
  int orders = 0;
  do {
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    if (at("replyM") < at("sendM") || at("replyR") < at("sendR")) continue;
    ++orders;
    std::string order;
    for (const auto& e : events) order += e + " ";
    SCOPED_TRACE(order);

    Lister list;
    list.reply(*list.send(false));
    std::optional<Lister::Request> m;
    std::optional<Lister::Request> r;
    bool mSent = false;
    for (const auto& e : events) {
      if (e == "sendM") {
        m = list.send(true);
        mSent = m.has_value();
      } else if (e == "sendR") {
        r = list.send(false);
      } else if (e == "replyM") {
        if (m) list.reply(*m);
      } else {
        list.reply(*r);
      }
    }
    const bool refreshedFirst = at("replyR") < at("sendM");
    EXPECT_EQ(mSent, refreshedFirst || at("sendM") < at("sendR")) << "refused only while the refresh runs";
    const std::vector<int> expected = refreshedFirst ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1};
    EXPECT_EQ(list.items, expected);
    EXPECT_EQ(list.pages.cursor()->next, static_cast<int>(expected.size()));
    EXPECT_FALSE(list.pages.isLoading()) << "every request has ended";
    EXPECT_TRUE(list.send(true)) << "the list can load on";
  } while (std::next_permutation(events.begin(), events.end()));
  EXPECT_EQ(orders, 6);
}

TEST(PagedListTest, OnlyTheLastOfTwoRefreshesIsShown) {
  Lister list;
  auto older = list.send(false);
  auto newer = list.send(false);
  list.reply(*newer);
  const auto cursor = list.pages.cursor();
  list.reply(*older);
  EXPECT_EQ(list.pages.cursor(), cursor) << "the older reply is dropped";
  EXPECT_EQ(list.items, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace qkl::testing
