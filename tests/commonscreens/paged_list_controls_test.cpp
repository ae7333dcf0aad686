// The controls of a paged list over a model that pages with PagedList, offscreen: one load at a
// time, a refresh that makes the next page running beside it stale, and a failure that leaves the
// list able to ask again.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/PagedList.h"
#include "common/screens/PagedModelControls.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "ui/ScrollView.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// A list model as the screens' models page: the flag says the kind of the next fetch; each fetch
// waits for the test to answer it.
class PagingModel {
 public:
  struct Pending {
    PagedList<int>::Request request;
    Subscriber<bool> subscriber;
  };

  void setLoadMore(bool more) { loadMore_ = more; }
  std::optional<bool> hasMore() const { return pages_.hasMore(); }

  Signal<bool> fetch() {
    return Signal<bool>::create([this](const Subscriber<bool>& subscriber) {
      const auto request = pages_.begin(loadMore_);
      if (!request) {
        subscriber.sendCompleted();
      } else {
        pending_.push_back({*request, subscriber});
      }
      return Disposable();
    });
  }

  // Answers the request sent `index`-th with rows `page`; a stale reply is dropped.
  void reply(size_t index, std::vector<int> page, bool hasMore) {
    Pending& pending = pending_.at(index);
    if (pages_.accept(pending.request, std::make_shared<int>(page.back()), hasMore)) {
      if (!pending.request.loadMore()) rows.clear();
      rows.insert(rows.end(), page.begin(), page.end());
    }
    pending.subscriber.sendCompleted();
  }
  void fail(size_t index) {
    pages_.end(pending_.at(index).request);
    pending_.at(index).subscriber.sendError(Error{kAppErrorDomain, -1, "网络不给力", {}});
  }
  size_t sent() const { return pending_.size(); }

  std::vector<int> rows;

 private:
  PagedList<int> pages_;
  bool loadMore_ = false;
  std::vector<Pending> pending_;
};

class PagedListControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_ = pagedModelControls(&list_, model_, [](PagingModel& pages) { return pages.fetch(); },
                                   {[this](bool more) { ends_.push_back({more, false}); },
                                    [this](const Error&, bool more) { ends_.push_back({more, true}); },
                                    [this] { return model_->rows.empty(); }});
  }
  void TearDown() override {
    controls_.reset();
    test::settle();
  }

  ScrollAttachment* more() { return ScrollAttachment::of(&list_, ScrollAttachment::Kind::kInfiniteScrolling); }
  // A first page of rows 1 and 2, with more to come.
  void loadFirstPage() {
    controls_->refresh();
    ASSERT_EQ(model_->sent(), 1u);
    model_->reply(0, {1, 2}, true);
    ends_.clear();
  }

  struct End {
    bool more;
    bool failed;
    bool operator==(const End&) const = default;
  };

  test::ApplicationScope application_;
  ScrollView list_;
  std::shared_ptr<PagingModel> model_ = std::make_shared<PagingModel>();
  std::unique_ptr<PagedListControls> controls_;
  std::vector<End> ends_;
};

TEST_F(PagedListControlsTest, ASecondNextPageWhileOneRunsStartsNothingAndEndsNothing) {
  loadFirstPage();
  ASSERT_TRUE(more()->isEnabled());
  more()->trigger();  // a scroll to the end
  ASSERT_EQ(model_->sent(), 2u);

  controls_->loadMore();
  controls_->loadMore();
  EXPECT_EQ(model_->sent(), 2u);
  EXPECT_TRUE(ends_.empty());
  EXPECT_EQ(more()->state(), ScrollAttachment::State::kLoading);

  model_->reply(1, {3, 4}, false);
  EXPECT_EQ(model_->rows, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ends_, (std::vector<End>{{true, false}}));
  EXPECT_EQ(more()->state(), ScrollAttachment::State::kStopped);
  EXPECT_FALSE(more()->isEnabled()) << "the end of the list offers no more";
}

TEST_F(PagedListControlsTest, ANextPageAnsweredAfterARefreshStartedNeitherAppendsNorEnds) {
  loadFirstPage();
  more()->trigger();
  controls_->refresh();
  ASSERT_EQ(model_->sent(), 3u);

  model_->reply(1, {3, 4}, true);  // the old list's next page
  EXPECT_EQ(model_->rows, (std::vector<int>{1, 2}));
  EXPECT_TRUE(ends_.empty());
  EXPECT_TRUE(controls_->isLoading());

  model_->reply(2, {7, 8}, true);
  EXPECT_EQ(model_->rows, (std::vector<int>{7, 8}));
  EXPECT_EQ(ends_, (std::vector<End>{{false, false}}));
  EXPECT_FALSE(controls_->isLoading());
  more()->trigger();
  EXPECT_EQ(model_->sent(), 4u) << "the refreshed list pages on";
}

TEST_F(PagedListControlsTest, AFailureEndsTheLoadAndTheListCanAskAgain) {
  controls_->refresh();
  model_->fail(0);
  EXPECT_EQ(ends_, (std::vector<End>{{false, true}}));
  controls_->refresh();
  model_->reply(1, {1, 2}, true);
  ends_.clear();

  more()->trigger();
  model_->fail(2);
  EXPECT_EQ(ends_, (std::vector<End>{{true, true}}));
  EXPECT_EQ(more()->state(), ScrollAttachment::State::kStopped);
  EXPECT_TRUE(more()->isEnabled());
  more()->trigger();
  ASSERT_EQ(model_->sent(), 4u);
  model_->reply(3, {3}, true);
  EXPECT_EQ(model_->rows, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace qkl
