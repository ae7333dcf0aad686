// A person's particulars that cannot be fetched: the screen says why in the person's language.

#include <gtest/gtest.h>

#include <memory>

#include "addressbook/AddressBookTesting.h"
#include "common/RouteValue.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "contacts/screens/ContactsServices.h"
#include "contacts/screens/PersonalParticularsController.h"
#include "foundation/Error.h"
#include "ui/NavigationController.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

TEST(PersonalParticularsFailureTest, AFetchThatCannotConnectShowsTheClientsMessage) {
  test::ApplicationScope app;
  testing::ScriptedSender server;
  ContactsServices services;
  services.sender = server.sender();
  auto screen = std::make_shared<PersonalParticularsController>(services);
  // The route carries the id as a 64-bit integer, and it is set before the screen is shown so that
  // the fetch knows whom to ask for.
  screen->setRouteValue("userId", RouteValue{int64_t{20001}});
  Window window;
  window.setRootViewController(std::make_shared<NavigationController>(screen));
  window.show();
  test::settle();
  // The fetch must be waiting before it can be failed; without a request the next line would have
  // nothing to answer.
  ASSERT_EQ(server.pendingCount(), 1u);
  // The error's own text is English. The tip expected below is Chinese, so the screen must make
  // its message from the kind of error and not pass this text on.
  server.fail(Error{kURLErrorDomain, kURLErrorCannotConnectToHost, "Could not connect to the server.", {}});
  test::settle();
  QNTipView* tip = tipView(screen->view());
  ASSERT_TRUE(tip);
  // A tip without a text compares as an empty string, which fails the test instead of reading an
  // empty optional.
  EXPECT_EQ(tip->tip.value_or(QString()).toStdString(), "网络连接失败");
  window.setRootViewController(nullptr);
}

}  // namespace
}  // namespace qkl
