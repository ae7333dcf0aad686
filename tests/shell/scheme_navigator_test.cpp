/*
 * Follows a link from its text to the screen it opens and to the statistics it leaves behind. The
 * fixture wires a real navigator and a real statistic manager to a recording presenter and a
 * recording analytics client, so a test opens a URL and then reads the dispatches and events that
 * came out. Parsing is tested alone first, then the host registry, typed and archived route
 * values, web and layout links, and finally entry events and page timing on a clock the tests move
 * by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/KeyedArchive.h"
#include "common/URLParameters.h"
#include "platform/Crypto.h"
#include "shell/QKLSchemeNavigator.h"
#include "shell/QKLStatisticManager.h"
#include "shell/RouteTable.h"
#include "shell/SchemeLink.h"

namespace qkl {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Keeps what the statistic manager sends, in order. The third argument of event and the begin and
// end calls are dropped, so a test cannot check them here.
class RecordingAnalytics : public AnalyticsClient {
 public:
  struct Event {
    std::string id;
    std::optional<Attributes> attributes;
    std::optional<int64_t> duration;
  };
  void start(const std::string&, const std::string&, const std::string&) override { ++starts; }
  void event(const std::string& id, const std::optional<Attributes>& attributes, std::optional<int64_t>,
             std::optional<int64_t> duration) override {
    events.push_back({id, attributes, duration});
  }
  void beginEvent(const std::string&, const std::optional<std::string>&) override {}
  void endEvent(const std::string&, const std::optional<std::string>&) override {}
  // Appearances and disappearances share one list, marked "+" and "-", so that their interleaving
  // can be checked.
  void beginLogPageView(const std::string& page) override { pages.push_back("+" + page); }
  void endLogPageView(const std::string& page) override { pages.push_back("-" + page); }

  int starts = 0;
  std::vector<Event> events;
  std::vector<std::string> pages;
};

class RecordingPresenter : public LinkPresenter {
 public:
  // The navigator learns from these two answers which screen the link was opened from; tests
  // change the fields to pretend another screen is on display.
  std::string sourceClassName() const override { return sourceClass; }
  std::string sourceTitle() const override { return title; }
  void show(const LinkDispatch& dispatch) override { shown.push_back(dispatch); }

  std::string sourceClass = "MainTabBarController";
  std::string title;
  std::vector<LinkDispatch> shown;
};

// Builds the form in which an archived object travels in a link. Base64 may contain "+", "/" and
// "=", so callers escape the result before putting it into a query.
std::string archivedBase64(const ArchiveValue& value) { return base64Encode(archivedData(value)); }

class SchemeNavigatorTest : public ::testing::Test {
 protected:
  SchemeNavigatorTest() {
    setUpNavigator(navigator_);
    navigator_.setPresenter(presenter_);
    navigator_.setStatistics(statistics_);
  }

  // Expects exactly one dispatch in total, so a test that opens several links clears the list in
  // between. The returned reference points into that list and dies with the next clear or growth.
  const LinkDispatch& openOne(const std::string& url) {
    navigator_.openURL(url);
    EXPECT_EQ(presenter_->shown.size(), 1u) << url;
    return presenter_->shown.back();
  }

  // Seconds on the statistic manager's clock. The lambda below reads this field at each call, so
  // adding to it moves time on.
  double now_ = 1000;
  // Must stay above statistics_, which is constructed with the navigator and the analytics client;
  // members are initialised in order of declaration.
  QKLSchemeNavigator navigator_{std::string("qklapp")};
  std::shared_ptr<RecordingPresenter> presenter_ = std::make_shared<RecordingPresenter>();
  std::shared_ptr<RecordingAnalytics> analytics_ = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<QKLStatisticManager> statistics_ =
      std::make_shared<QKLStatisticManager>(analytics_, navigator_, [this] { return now_; });
};

TEST(SchemeLinkTest, ReadsSchemeHostAndQueryByTheLinkRules) {
  // One link holds all the query rules: the scheme is lower-cased but the host is not, a bare
  // "flag" reads as empty, "a=b=c" is dropped for its second "=", the later newsId wins, "+" stays
  // a plus, and the fragment is left out.
  auto link = SchemeLink::parse("QKL://News?newsId=7&flag&empty=&a=b=c&t=%E4%BD%A0+1&newsId=8#frag");
  ASSERT_TRUE(link);
  EXPECT_EQ(link->scheme, "qkl");
  EXPECT_EQ(link->host, "News");
  EXPECT_THAT(link->query, ElementsAre(Pair("empty", ""), Pair("flag", ""), Pair("newsId", "8"), Pair("t", "你+1")));
  EXPECT_FALSE(SchemeLink::parse("no scheme here"));
  EXPECT_FALSE(SchemeLink::parse("://x"));
  EXPECT_EQ(SchemeLink::parse("tel:123")->scheme, "tel");
  // The new entry has to go in front of the fragment, or it would become part of it.
  EXPECT_EQ(appendingQueryEntry("qkl://news?newsId=1#x", "present", "1"), "qkl://news?newsId=1&present=1#x");
  EXPECT_EQ(appendingQueryEntry("qkl://news", "a b", "1"), "qkl://news?a%20b=1");
}

TEST_F(SchemeNavigatorTest, RegistryStoresHostsLowerCasedAndLooksThemUpAsWritten) {
  EXPECT_EQ(navigator_.classForComponent(std::string("scorereport")), "QKLReportParentController");
  // Lookup does not fold case: "scoreReport" finds nothing although "scorereport" is registered.
  EXPECT_EQ(navigator_.classForComponent(std::string("scoreReport")), std::nullopt);
  EXPECT_EQ(navigator_.classForComponent(std::nullopt), std::nullopt);
  // Registering "News" is stored as "news" and replaces the class set up for that host.
  navigator_.addComponent("News", "Other");
  EXPECT_EQ(navigator_.classForComponent(std::string("news")), "Other");
}

TEST_F(SchemeNavigatorTest, RouteLinksOpenTheirScreenWithOnlyTheDeclaredValues) {
  const LinkDispatch& news = openOne("QKL://News?newsId=7");
  EXPECT_EQ(news.kind, LinkDispatch::Kind::kRoute);
  EXPECT_EQ(news.className, "QKLNewsController");
  // The text "7" arrives as an integer because the route declares the type of newsId.
  EXPECT_THAT(news.values, ElementsAre(Pair("newsId", RouteValue(int64_t{7}))));

  presenter_->shown.clear();
  const LinkDispatch& user =
      openOne("qklapp://user?userId=42&isSingleChat=1&avatarURL=http://x&delegate=1&title=%E6%88%91");
  EXPECT_EQ(user.className, "PersonalParticularsController");
  // avatarURL and delegate are in the link but not among the values, and "1" becomes true for
  // isSingleChat while "42" becomes a number for userId.
  EXPECT_THAT(user.values, ElementsAre(Pair("isSingleChat", RouteValue(true)), Pair("title", RouteValue("我")),
                                       Pair("userId", RouteValue(int64_t{42}))));

  presenter_->shown.clear();
  // A number must be the whole text: "42abc" is dropped, not cut to 42, and the screen still opens
  // without it.
  EXPECT_THAT(openOne("qkl://user?userId=42abc").values, IsEmpty());
}

TEST_F(SchemeNavigatorTest, ArchivedValuesDecodeOnlyAsTheClassTheRouteExpects) {
  ArchiveValue mark = ArchiveValue::object("ZQCheckMark");
  mark.setField("markId", ArchiveValue::integer(3));
  ArchiveValue other = ArchiveValue::object("QKLCookie");
  struct Case {
    std::string query;
    bool kept;
  } cases[] = {
      {"@marker=" + stringByEscapingForURLArgument(archivedBase64(mark)), true},
      {"@marker=" + stringByEscapingForURLArgument(archivedBase64(other)), false},
      {"@marker=not-base64!", false},
      {"marker=" + stringByEscapingForURLArgument(archivedBase64(mark)), false},  // an object needs "@"
      {"@homeworkId=" + stringByEscapingForURLArgument(archivedBase64(mark)), false},
  };
  // A rejected value never stops the link: the screen opens each time, and only the count of
  // values tells the cases apart. The last case has a valid archive, but under a key that does not
  // take that class.
  for (const Case& c : cases) {
    presenter_->shown.clear();
    const LinkDispatch& papers = openOne("qkl://homeworkpapers?" + c.query);
    ASSERT_EQ(papers.values.size(), c.kept ? 1u : 0u) << c.query;
    if (c.kept) {
      // The "@" only marks the value as archived; the screen receives the key without it.
      EXPECT_EQ(papers.values[0].first, "marker");
      EXPECT_EQ(std::get<ArchiveValue>(papers.values[0].second).className(), "ZQCheckMark");
    }
  }
}

TEST_F(SchemeNavigatorTest, UnknownHostsOpenTheUpdatePageAndOtherSchemesAskFirst) {
  EXPECT_EQ(openOne("qkl://nosuchroute?x=1").className, "QKLEmptyPluginController");
  presenter_->shown.clear();
  const LinkDispatch& call = openOne("telprompt://10086");
  EXPECT_EQ(call.kind, LinkDispatch::Kind::kExternal);

  presenter_->shown.clear();
  // The method sets only the default for hiding the buttons. An explicit navigationButtonsHidden
  // in the query wins either way, as the second and fourth links show.
  navigator_.openURLWithHideBrowserToolBar("https://example.org/a");
  navigator_.openURLWithHideBrowserToolBar("https://example.org/a?navigationButtonsHidden=0");
  navigator_.openURL("https://example.org/a");
  navigator_.openURL("https://example.org/a?navigationButtonsHidden=true");
  ASSERT_EQ(presenter_->shown.size(), 4u);
  EXPECT_EQ(presenter_->shown[0].kind, LinkDispatch::Kind::kWeb);
  EXPECT_TRUE(presenter_->shown[0].navigationButtonsHidden);
  EXPECT_FALSE(presenter_->shown[1].navigationButtonsHidden);
  EXPECT_FALSE(presenter_->shown[2].navigationButtonsHidden);
  EXPECT_TRUE(presenter_->shown[3].navigationButtonsHidden);
}

TEST_F(SchemeNavigatorTest, LayoutLinksNeedBothKeysAndAPlainStoryboardName) {
  std::string model = stringByEscapingForURLArgument(archivedBase64(ArchiveValue::object("LayoutViewModel")));
  // The first link lacks viewModel; the second has both keys, but its storyboard decodes to a path
  // with slashes and dots. Neither reaches the presenter.
  navigator_.openURL("qkl://layout?storyboard=Table");
  navigator_.openURL("qkl://layout?storyboard=..%2F..%2Fetc%2Fpasswd&viewModel=" + model);
  EXPECT_THAT(presenter_->shown, IsEmpty());
  EXPECT_EQ(openOne("qkl://layout?storyboard=Table&viewModel=" + model).layoutStoryboard, "Table");
}

TEST_F(SchemeNavigatorTest, APresentedLinkToTheScreenOnDisplayOpensNothing) {
  presenter_->sourceClass = "QKLNewsController";
  // Both conditions count: the source screen is already the link's class and the link asks to be
  // presented. The same link without present=1 opens below.
  navigator_.openURL("qkl://news?newsId=1&present=1");
  EXPECT_THAT(presenter_->shown, IsEmpty());
  EXPECT_THAT(analytics_->events, IsEmpty());
  navigator_.openURL("qkl://news?newsId=1");
  EXPECT_EQ(presenter_->shown.size(), 1u);
}

TEST_F(SchemeNavigatorTest, EntryEventsNameTheSourceScreen) {
  presenter_->title = "班级圈";
  navigator_.openURL("qkl://news?newsId=1");
  navigator_.openURL("qkl://forgetpassword?accountName=a");
  navigator_.openURL("QKL://news?newsId=1");  // opens, but no entry event
  navigator_.openURL("tel:10086");
  presenter_->title.clear();
  navigator_.openURL("qkl://activity?activityId=2");
  // Five links leave three events: the one with the upper-case scheme and the telephone link add
  // none. The name attribute is the source title followed by a fixed suffix; the second event
  // carries no attributes even with a title, and the third has none because the title was cleared.
  ASSERT_EQ(analytics_->events.size(), 3u);
  EXPECT_EQ(analytics_->events[0].id, "news_detail_page_entry");
  EXPECT_EQ(analytics_->events[0].attributes->at("name"), "班级圈页面入口");
  EXPECT_EQ(analytics_->events[1].id, "10000_01");
  EXPECT_FALSE(analytics_->events[1].attributes);
  EXPECT_EQ(analytics_->events[2].id, "activity_detail_page_entry");
  EXPECT_FALSE(analytics_->events[2].attributes);
}

TEST_F(SchemeNavigatorTest, NewsTimingSendsWholeSecondsFromTheLatestAppearance) {
  statistics_->pageWillAppear("QKLNewsController");
  now_ += 12.7;
  statistics_->pageWillDisappear("QKLNewsController", std::string("标题"));
  // The disappearance above already used up the start time, so this call has nothing to measure.
  // It still sends an event, but adds no "-" entry to the pages.
  statistics_->endConsumingEventWithControllerName("QKLNewsController", std::nullopt);  // not started: 0
  statistics_->pageWillAppear("QKLNewsController");
  now_ += 3.2;
  statistics_->pageWillDisappear("QKLNewsController", std::nullopt);
  // Another controller is logged as a page but adds no timing event, hence still three below.
  statistics_->pageWillAppear("OtherController");
  ASSERT_EQ(analytics_->events.size(), 3u);
  EXPECT_EQ(analytics_->events[0].id, "news_detail_time_consuming");
  EXPECT_EQ(analytics_->events[0].duration, 12);
  EXPECT_EQ(analytics_->events[0].attributes->at("title"), "标题");
  EXPECT_EQ(analytics_->events[1].duration, 0);
  // Measured from the second appearance at 1012.7 to 1015.9, which is 3.2 and cut to 3; from the
  // first appearance it would have been 15.
  EXPECT_EQ(analytics_->events[2].duration, 3);
  EXPECT_EQ(analytics_->events[2].attributes->at("title"), "");
  EXPECT_THAT(analytics_->pages, ElementsAre("+QKLNewsController", "-QKLNewsController", "+QKLNewsController",
                                             "-QKLNewsController", "+OtherController"));
}

}  // namespace
}  // namespace qkl
