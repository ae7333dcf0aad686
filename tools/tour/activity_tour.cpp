// Tour entries of the class activities over the development server's demo activities, asked in
// process: the list of a teacher (not started, running, ended, without end) and of school staff
// with its menu, an empty list, the detail (text folded and unfolded, both tabs, the range list,
// the join button, comments and the comment bar, read-only), the edit form (new, edit, the date
// wheel, the cover sheet, a struck end day, the class picker of a teacher and the person picker of
// school staff), the invitation page
// and the statistics list and detail.

#include <memory>

#include "AccountTourServices.h"
#include "TourRegistry.h"
#include "activity/QKLActivityManager.h"
#include "activity/QKLActivityViewModel.h"
#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/ActivityScreens.h"
#include "activity/screens/QKLActivityController.h"
#include "activity/screens/QKLActivityEditController.h"
#include "activity/screens/QKLActivityInfoView.h"
#include "activity/screens/QKLActivityListController.h"
#include "activity/screens/QKLActivityStatisticsController.h"
#include "activity/screens/QKLInviteController.h"
#include "circlemodel/QKLFeedManager.h"
#include "classinfo/QKLClassInfoManager.h"
#include "classinfo/QKLPersonPickerViewModel.h"
#include "classinfo/screens/QKLClassPickerController.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "devserver/circle/ActivityService.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "share/QKLCircleActivity.h"
#include "storage/KeyValueStore.h"
#include "share/QKLQQActivity.h"
#include "share/QKLQzoneActivity.h"
#include "share/QKLWeChatActivity.h"
#include "share/screens/QKLActivityViewController.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/TextField.h"

namespace qkl::tour::activity_tour {
namespace {

// Viewer ids decide what a scene shows: activityUser() derives role and name from them, and
// classesOf() the classes. The first three match the users in DemoAccountSession's role list;
// 20099 belongs to no class, which gives the empty list.
constexpr int64_t kTeacher = 20001;
constexpr int64_t kParentOf302 = 20002;
constexpr int64_t kStaff = 20003;
constexpr int64_t kNobody = 20099;

// Staff get role 3, the teacher role 1, and any other id role 0 with the parent's name. So 20099
// also signs in as a parent, and an id unknown here still yields a user, not null.
std::shared_ptr<QKLUserInfo> activityUser(int64_t userId) {
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(userId);
  me->setRole(userId == kStaff ? 3 : (userId == kTeacher ? 1 : 0));
  me->setNickName(userId == kStaff ? "王校长" : (userId == kTeacher ? "王老师" : "李妈妈"));
  return me;
}

// Both the service's options and the screens' fetchClasses read this table, so the two sides agree
// on membership. Staff id 20003 falls through to the empty list, as does 20099; 20011 and 20021
// are further members of class 301.
std::vector<int64_t> classesOf(int64_t userId) {
  if (userId == kTeacher) return {301, 302};
  if (userId == kParentOf302) return {302};
  if (userId == 20011 || userId == 20021) return {301};
  return {};
}

// Any id except 301 gets the second class's name, so a third class would need its own case here.
// Each call makes a new object.
std::shared_ptr<QKLClassInfo> demoClass(int64_t classId) {
  auto info = std::make_shared<QKLClassInfo>();
  info->setClassId(classId);
  info->setClassName(classId == 301 ? "三年级一班" : "三年级二班");
  return info;
}

// The class picker over the demo teacher's two classes.
std::shared_ptr<ViewController> demoClassPicker(const std::vector<std::shared_ptr<QKLClassInfo>>& selected,
                                                std::function<void(std::vector<std::shared_ptr<QKLClassInfo>>)> chosen) {
  // This is the profile of the shared account session, so the class list set below stays on it
  // after the picker is gone.
  QKLUserProfileManager& profile = *demoAccountSession().profile;
  auto list = std::make_shared<QKLUserProfileManager::ClassList>();
  for (int64_t classId : {301, 302}) {
    auto info = std::make_shared<QKLClassInfoExtension>();
    info->setClassId(classId);
    info->setClassName(demoClass(classId)->className_().value_or(""));
    list->push_back(info);
  }
  profile.setClassList(list);
  // The picker is given a raw pointer to this manager, so the manager has to outlive it. It is
  // built on the first call only, which works because demoAccountSession() returns the same
  // profile each time.
  static QKLClassInfoManager classes(profile, nullptr);
  auto picker = std::make_shared<QKLClassPickerController>(&classes);
  picker->setAlreadySelectedClasses(selected);
  picker->setSelectedClassInfoDidChanged([chosen](const QKLClassPickerViewModel::ClassList& list) {
    chosen(std::vector<std::shared_ptr<QKLClassInfo>>(list.begin(), list.end()));
  });
  return picker;
}

// The person picker over the school's classes, one group per grade.
std::shared_ptr<ViewController> demoPersonPicker(const std::vector<std::shared_ptr<QKLMember>>& selected,
                                                 std::function<void(std::vector<std::shared_ptr<QKLMember>>)> chosen) {
  // Classes travel as QKLMember here: the class id goes into the user id and the class name into
  // the member name, the same form fetchSchoolClasses returns. The first group thus holds members
  // 301 and 302.
  auto group = [](const char* name, std::vector<std::pair<int64_t, const char*>> classes) {
    auto out = std::make_shared<QKLGroupV2>();
    out->setGroupName(name);
    auto members = std::make_shared<std::vector<std::shared_ptr<QKLMember>>>();
    for (const auto& [id, className] : classes) {
      auto member = std::make_shared<QKLMember>();
      member->setUserId(id);
      member->setName(className);
      members->push_back(member);
    }
    out->setMemberList(members);
    return out;
  };
  auto model = std::make_shared<QKLPersonPickerViewModel>();
  model->setGroupList(std::make_shared<QKLPersonPickerViewModel::Groups>(QKLPersonPickerViewModel::Groups{
      group("三年级", {{301, "三年级一班"}, {302, "三年级二班"}}), group("四年级", {{401, "四年级一班"}})}));
  auto picker = QKLPersonPickerViewController::instantiateWithViewModel(model);
  picker->setSelectedPersonDidChanged([chosen](const QKLPersonPickerViewModel::Members& members, size_t, bool) {
    chosen(std::vector<std::shared_ptr<QKLMember>>(members.begin(), members.end()));
  });
  picker->selectPersons(QKLPersonPickerViewModel::Members(selected.begin(), selected.end()));
  return picker;
}

// One service answers for all viewers and lives until the process ends. The scenes share its data,
// so anything one of them changes on it is still there for the next.
devserver::ActivityService& demoService() {
  static devserver::ActivityService service([] {
    devserver::ActivityService::Options options;
    options.userInfo = [](int64_t id) { return activityUser(id); };
    options.classesOf = [](int64_t id) {
      std::vector<std::shared_ptr<QKLClassInfo>> out;
      for (int64_t classId : classesOf(id)) out.push_back(demoClass(classId));
      return out;
    };
    options.classInfo = [](int64_t classId) { return demoClass(classId); };
    options.pictureBase = "http://img.demo.cn/activity/";
    return options;
  }());
  return service;
}

// The demo activities of one signed-in user, each request answered at once.
struct DemoActivities {
  explicit DemoActivities(int64_t viewer) {
    ActivityServices& model = services.model;
    // Encodes the request and passes it to the service with its command and the viewer's id, which
    // tells the service who is asking. The answer is already there when the Signal is returned.
    model.sender = [viewer](std::shared_ptr<ProtocolStruct> request) {
      auto reply = demoService().asService()(request->command(), request->encode(), viewer);
      // A missing reply becomes error code -1 with an empty message; a reply with a nonzero code
      // keeps its own code and message. Code 0 is the only success, and its body is what
      // subscribers get.
      if (!reply || reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(
            Error{kAppErrorDomain, reply ? reply->code : -1, reply ? reply->message : "", {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
    };
    std::shared_ptr<QKLUserInfo> me = activityUser(viewer);
    model.loginUser = [me] { return me; };
    model.manager = std::make_shared<QKLActivityManager>();
    model.fetchClasses = [viewer] {
      ActivityServices::ClassList classes;
      for (int64_t classId : classesOf(viewer)) classes.push_back(demoClass(classId));
      return Signal<ActivityServices::ClassList>::just(classes);
    };
    model.fetchSchoolClasses = [] {
      ActivityServices::MemberList members;
      for (int64_t classId : {301, 302}) {
        auto member = std::make_shared<QKLMember>();
        member->setUserId(classId);
        member->setName(demoClass(classId)->className_().value_or(""));
        members.push_back(member);
      }
      return Signal<ActivityServices::MemberList>::just(members);
    };
    services.makeClassPicker = demoClassPicker;
    services.makePersonPicker = demoPersonPicker;
    // The sheet goes back as shared_ptr<void>, so the caller can keep it alive without knowing its
    // class. The one share item is wrapped in a list because the sheet takes a vector.
    services.presentShare = [](std::shared_ptr<QKLShare> item, bool, QWidget* host,
                               std::function<void(const std::string&)>) -> std::shared_ptr<void> {
      std::vector<std::shared_ptr<QKLSNSShareActivity>> targets = {
          std::make_shared<QKLWeChatActivity>(), std::make_shared<QKLCircleActivity>(), std::make_shared<QKLQQActivity>(),
          std::make_shared<QKLQzoneActivity>()};
      auto sheet = std::make_shared<QKLActivityViewController>(std::vector<std::shared_ptr<ProtocolStruct>>{item}, targets);
      sheet->presentInView(host);
      return sheet;
    };
    registerActivityScreens(registry, services);
    // Points into this same object, so a DemoActivities must not be copied or moved once built;
    // demo() keeps each one behind a unique_ptr.
    services.screens = &registry;
  }

  ActivityScreenServices services;
  ScreenRegistry registry;
};

// Makes a viewer's services on first request and reuses them later, so entries for the same viewer
// share one manager and registry. The references stay valid as the map grows, since the objects
// live behind unique_ptr and are not erased.
DemoActivities& demo(int64_t viewer) {
  static std::map<int64_t, std::unique_ptr<DemoActivities>> made;
  auto& slot = made[viewer];
  if (!slot) slot = std::make_unique<DemoActivities>(viewer);
  return *slot;
}

// The root handed to after is the NavigationController, not the screen, so the steps below cast it
// and take topViewController() to reach their screen.
TourScene scene(std::shared_ptr<ViewController> screen, std::function<void(ViewController&)> after = {}) {
  return TourScene{std::make_shared<NavigationController>(std::move(screen)), std::move(after)};
}

// Takes the activity directly from the service instead of through a request, so the screen has it
// before it is shown. The entries use ids 7, 8 and 10.
std::shared_ptr<QKLActivityController> detail(int64_t viewer, int64_t actId) {
  auto screen = std::make_shared<QKLActivityController>(demo(viewer).services);
  screen->setActivity(demoService().activity(actId));
  return screen;
}

// Returns null when the root is not a navigation controller or its top screen is another type, so
// callers test it before use. The navigation controller still owns the screen.
QKLActivityController* detailOf(ViewController& root) {
  auto* navigation = dynamic_cast<NavigationController*>(&root);
  return navigation ? dynamic_cast<QKLActivityController*>(navigation->topViewController().get()) : nullptr;
}

QKL_TOUR_ENTRY("activity_list_teacher", [] { return scene(std::make_shared<QKLActivityListController>(demo(kTeacher).services)); });

QKL_TOUR_ENTRY("activity_list_staff_sheet", [] {
  return scene(std::make_shared<QKLActivityListController>(demo(kStaff).services), [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    if (!navigation) return;
    if (auto* list = dynamic_cast<QKLActivityListController*>(navigation->topViewController().get())) list->showStaffMenu();
  });
});

QKL_TOUR_ENTRY("activity_list_empty", [] { return scene(std::make_shared<QKLActivityListController>(demo(kNobody).services)); });

QKL_TOUR_ENTRY("activity_detail_running", [] {
  auto screen = detail(kTeacher, 7);
  return scene(screen);
});

QKL_TOUR_ENTRY("activity_detail_unfolded", [] {
  return scene(detail(kTeacher, 7), [](ViewController& root) {
    if (auto* screen = detailOf(root); screen && screen->activityInfo()) screen->activityInfo()->unfoldBtnAction();
  });
});

QKL_TOUR_ENTRY("activity_detail_hot", [] {
  return scene(detail(kTeacher, 7), [](ViewController& root) {
    if (auto* screen = detailOf(root); screen && screen->activityInfo()) screen->activityInfo()->hotBtnAction();
  });
});

QKL_TOUR_ENTRY("activity_detail_range", [] {
  return scene(detail(kTeacher, 7), [](ViewController& root) {
    auto* screen = detailOf(root);
    if (!screen) return;
    // The range choice is set up before the title view is read, because the touch on that title is
    // what opens the list. If the title is of another type, nothing opens.
    screen->setUpRangeChoice();
    if (auto* title = dynamic_cast<QKLNavigationTitleView*>(screen->navigationItem()->titleView())) title->actionTitleTouched();
  });
});

QKL_TOUR_ENTRY("activity_detail_comments", [] {
  return scene(detail(kTeacher, 7), [](ViewController& root) {
    auto* screen = detailOf(root);
    // The comments go onto the first post, so without a view model or a row there is nothing to
    // attach them to.
    if (!screen || !screen->viewModel() || screen->viewModel()->rows().empty()) return;
    auto feed = screen->viewModel()->rows()[0].feed;
    // The list may be null, and the lambda below pushes into it unchecked.
    if (!feed->commentList()) feed->setCommentList(std::make_shared<std::vector<std::shared_ptr<QKLComment>>>());
    // Builds a comment in the model only; nothing is sent to the service. The reply argument works
    // as a flag: any nonzero id adds the same parent nickname as the person answered, and the id
    // itself is not stored.
    auto comment = [&feed](int64_t id, int64_t author, int64_t reply, const std::string& text) {
      auto made = std::make_shared<QKLComment>();
      made->setCommentId(id);
      auto user = std::make_shared<QKLUserInfo>();
      user->setUserId(author);
      user->setNickName(author == kTeacher ? "王老师" : "李明爸爸");
      made->setUser(user);
      if (reply) {
        auto to = std::make_shared<QKLUserInfo>();
        to->setNickName("李明爸爸");
        made->setReply(to);
      }
      auto content = std::make_shared<QKLLinkText>();
      content->setText(text);
      made->setContent(content);
      made->setFeedId(feed->feedId());
      feed->commentList()->push_back(made);
    };
    comment(901, kParentOf302, 0, "孩子今天读了三本绘本，很开心！");
    comment(902, kTeacher, kParentOf302, "坚持下去，给你们点赞");
    // The table has to take in the new comments before its row count is read. Rows count from 0,
    // so with 6 rows the scroll goes to row 5, the end of the section.
    screen->tableView()->reloadData();
    const int rows = screen->numberOfRows(*screen->tableView(), 0);
    screen->tableView()->scrollToRow({0, rows - 1}, TableViewScrollPosition::kBottom);
  });
});

QKL_TOUR_ENTRY("activity_detail_comment_bar", [] {
  return scene(detail(kTeacher, 7), [](ViewController& root) {
    if (auto* screen = detailOf(root); screen && screen->viewModel() && !screen->viewModel()->rows().empty()) {
      screen->commentOnPost(0);
    }
  });
});

// A post the user liked: his name heads the post's like line.
QKL_TOUR_ENTRY("activity_detail_liked", [] {
  return scene(detail(kTeacher, 7), [](ViewController& root) {
    if (auto* screen = detailOf(root); screen && screen->viewModel() && !screen->viewModel()->rows().empty()) {
      // This toggles, so the picture depends on the teacher not having liked the post beforehand.
      screen->toggleLike(0);
    }
  });
});

// The user's post whose sending was given up: resend and delete on its row.
QKL_TOUR_ENTRY("activity_detail_failed_post", [] {
  // A copy of the services, so the feeds and givenUpPosts set here do not reach the other teacher
  // scenes, which keep using the cached object.
  ActivityScreenServices services = demo(kTeacher).services;
  // Static, so the manager outlives this lambda; each run replaces it with a new one.
  static std::shared_ptr<QKLFeedManager> feeds;
  feeds = QKLFeedManager::create([] { return std::shared_ptr<KeyValueStore>(); });
  services.model.feeds = feeds;
  // This must equal the placeholder's uuid below, since the shared value is what marks that post
  // as given up.
  services.model.givenUpPosts = [] { return std::vector<std::string>{"tour-given-up"}; };
  auto placeholder = std::make_shared<QKLFeed>();
  placeholder->setUuid("tour-given-up");
  auto me = std::make_shared<QKLUserInfo>();
  me->setUserId(kTeacher);
  me->setNickName("王老师");
  placeholder->setUser(me);
  placeholder->setCreateTime(demoService().activity(7)->curSeverTimeStamp());
  auto text = std::make_shared<QKLLinkText>();
  text->setText("今天的读书分享，网络不好没有发出去。");
  placeholder->setContent(text);
  // The post is tied to activity 7 before it goes out on the channel, so a receiver can already
  // find which activity it belongs to. The screen is made only after both steps.
  feeds->setActID(7, placeholder->uuid());
  feeds->postChannel().leadingTerminal().sendNext(placeholder);
  auto screen = std::make_shared<QKLActivityController>(services);
  screen->setActivity(demoService().activity(7));
  return scene(screen);
});

QKL_TOUR_ENTRY("activity_detail_read_only", [] { return scene(detail(kParentOf302, 10)); });

QKL_TOUR_ENTRY("activity_detail_not_started", [] { return scene(detail(kTeacher, 8)); });

// Without setActivity() the form starts as a new activity; the next entry passes one in to edit.
QKL_TOUR_ENTRY("activity_edit_new", [] { return scene(std::make_shared<QKLActivityEditController>(demo(kTeacher).services)); });

QKL_TOUR_ENTRY("activity_edit_existing", [] {
  auto screen = std::make_shared<QKLActivityEditController>(demo(kTeacher).services);
  screen->setActivity(demoService().activity(7));
  return scene(screen);
});

QKL_TOUR_ENTRY("activity_edit_date_wheel", [] {
  return scene(std::make_shared<QKLActivityEditController>(demo(kTeacher).services), [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    if (auto* edit = navigation ? dynamic_cast<QKLActivityEditController*>(navigation->topViewController().get()) : nullptr) {
      edit->beginStart();
    }
  });
});

QKL_TOUR_ENTRY("activity_edit_cover_sheet", [] {
  return scene(std::make_shared<QKLActivityEditController>(demo(kTeacher).services), [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    if (auto* edit = navigation ? dynamic_cast<QKLActivityEditController*>(navigation->topViewController().get()) : nullptr) {
      edit->chooseCoverBtn();
    }
  });
});

QKL_TOUR_ENTRY("activity_edit_struck_end", [] {
  auto screen = std::make_shared<QKLActivityEditController>(demo(kTeacher).services);
  screen->setActivity(demoService().activity(7));
  return scene(screen, [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    auto* edit = navigation ? dynamic_cast<QKLActivityEditController*>(navigation->topViewController().get()) : nullptr;
    if (!edit) return;
    // Writes a day 10 * 86400 = 864000 seconds, or ten days, before the service's clock into the
    // end field, in the model's own text form. confirmEnd() then takes the field's date as the
    // chosen end, which gives the struck end day.
    edit->endTime()->setTextString(QKLActivityEditModel::dateChangToString(demoService().now() - 10 * 86400));
    edit->confirmEnd();
  });
});

// The class row of the form: a teacher's class picker with the activity's classes checked, and
// school staff's person picker with the one chosen class marked.
QKL_TOUR_ENTRY("activity_edit_class_picker", [] {
  auto screen = std::make_shared<QKLActivityEditController>(demo(kTeacher).services);
  screen->setActivity(demoService().activity(7));
  return scene(screen, [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    if (auto* edit = navigation ? dynamic_cast<QKLActivityEditController*>(navigation->topViewController().get()) : nullptr) {
      // Reaches demoClassPicker through makeClassPicker because this viewer has role 1; the next
      // entry makes the same call as staff, role 3, and gets the person picker.
      edit->chooseClasses();
    }
  });
});

QKL_TOUR_ENTRY("activity_edit_person_picker", [] {
  auto screen = std::make_shared<QKLActivityEditController>(demo(kStaff).services);
  screen->setActivity(demoService().activity(7));
  return scene(screen, [](ViewController& root) {
    auto* navigation = dynamic_cast<NavigationController*>(&root);
    if (auto* edit = navigation ? dynamic_cast<QKLActivityEditController*>(navigation->topViewController().get()) : nullptr) {
      edit->chooseClasses();
    }
  });
});

QKL_TOUR_ENTRY("activity_invite", [] {
  auto screen = std::make_shared<QKLInviteController>(demo(kTeacher).services);
  auto share = std::make_shared<QKLShare>();
  share->setTitle("亲子阅读打卡");
  share->setJumpUrl("qkl://activity?activityId=7");
  screen->setShare(share);
  return scene(screen);
});

QKL_TOUR_ENTRY("activity_statistics", [] {
  return scene(std::make_shared<QKLActivityStatisticsController>(demo(kStaff).services));
});

QKL_TOUR_ENTRY("activity_statistics_detail", [] {
  auto screen = std::make_shared<QKLActivityStatisticsDetailController>(demo(kStaff).services);
  // Activity and title are both set by hand, because no statistics list opened this screen.
  screen->setActivity(demoService().activity(7));
  screen->setTitle("亲子阅读打卡");
  return scene(screen);
});

}  // namespace
}  // namespace qkl::tour::activity_tour
