// Tour entries of the profile: the profile tab of a teacher (with badges) and of a visitor, the
// own details of a parent and of a pupil, the settings of school staff, the feedback
// conversation and the local about page.

#include <memory>

#include "AccountTourServices.h"
#include "TourRegistry.h"
#include "common/ProfileCountSource.h"
#include "common/screens/LayoutController.h"
#include "platform/FeedbackClient.h"
#include "profile/QKLSettingViewModel.h"
#include "profile/QKLUserDetailViewModel.h"
#include "profile/QKLUserProfileForVisitorModel.h"
#include "profile/QKLUserProfileViewModel.h"
#include "profile/screens/ProfileScreenUI.h"
#include "profile/screens/ProfileScreens.h"
#include "profile/screens/QKLFeedbackViewController.h"
#include "profile/screens/SystemAboutViewController.h"
#include "protocol/news/NewsTypes.h"
#include "protocol/vq/VqTypes.h"
#include "storage/FakeKeyValueStore.h"
#include "ui/NavigationController.h"
#include "ui/QtTextMeasurer.h"
#include "ui/ScreenRegistry.h"

namespace qkl::tour::profile_tour {
namespace {

// Makes one count record. The value is text, not a number, because the same field carries a figure
// ("3" with type 2) as well as a word ("new" with type 3).
std::shared_ptr<VQCount> count(const std::string& key, int32_t type, const std::string& value) {
  auto record = std::make_shared<VQCount>();
  record->setKey(key);
  record->setType(type);
  record->setValue(value);
  return record;
}

// The push manager's profile counts: a number on the growth record, "new" on feedback.
class DemoCounts : public ProfileCountSource {
 public:
  Counts fetchUserCountWithKey(const std::string& key) const override {
    // The vector constructor with (1, record) makes a list of one element. A key that matches
    // neither test gets a null list at the end rather than an empty one, so a caller has to test
    // the pointer before reading the list.
    if (key == "profile.growth") return std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count(key, 2, "3"));
    if (key == "profile.feedbackReply") {
      return std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count(key, 3, "new"));
    }
    return nullptr;
  }
  // The list is built when this is called, through the same lookup as a direct fetch, so both ways
  // of asking agree on the feedback count.
  Signal<Counts> remoteNoticeProfile() const override {
    return Signal<Counts>::just(fetchUserCountWithKey("profile.feedbackReply"));
  }
};

class DemoFeedback : public FeedbackClient {
 public:
  // Completes inside the call with an empty optional and drops the message, so nothing leaves the
  // process and the text sent does not join the conversation below. A caller may pass an empty
  // completion; calling that unchecked would throw.
  void post(const Message&, Completion completion) override {
    if (completion) completion(std::nullopt);
  }
  std::vector<Entry> conversation() const override {
    // The two entries hold their content in different forms: the user's is a JSON object kept as a
    // string, with the text under "content", and the reply's is plain text. A screen that lists
    // them has to cope with both.
    return {{{"type", "user_reply"}, {"content", R"({"content":"相册里的照片上传很慢，怎么办？","userId":20001})"}},
            {{"type", "dev_reply"}, {"content", "您好，请先检查网络，我们也在加快上传速度，谢谢反馈！"}}};
  }
};

QKLConfigManager& tourConfig() {
  // Created on first use and not deleted, so the address that services() puts into the profile's
  // services stays valid up to the end of the process, whatever the order in which statics are
  // destroyed.
  static auto* config = new QKLConfigManager(nlohmann::json{{"AppName", "QKL"},
                                                            {"About", "https://127.0.0.1:8444/about.html"},
                                                            {"WeChat_publicNo", "微信公众号：qklapp"},
                                                            {"QQGroup", "QQ群：123456789"},
                                                            {"ServiceTel", "400-800-1234"},
                                                            {"ServiceTime", "周一至周五 9:00-18:00"}});
  return *config;
}

// The demo session with `user` signed in, and the profile's services over it.
ProfileServices services(std::shared_ptr<QKLUserInfo> user) {
  DemoAccountSession& demo = demoAccountSession();
  // A database that is already set is kept, so what one entry stores can still be there for the
  // next one. The entries that write to the user database rely on this line having run first.
  if (!demo.storage->userDB()) demo.storage->setUserDB(FakeKeyValueStore::create("tour_profile"));
  // `user` is this function's own shared pointer, so moving it leaves the caller's pointer intact;
  // the detail entries go on using theirs afterwards. The signed-in user is replaced on each call.
  demo.profile->setLoginUser(std::move(user));
  // One registry serves all calls and is not deleted, because the services and the screens made
  // from them hold a plain pointer to it. Each call registers the screens again with its own
  // services.
  static ScreenRegistry* registry = new ScreenRegistry;
  ProfileScreenServices screens;
  screens.profile.profile = demo.profile.get();
  screens.profile.login = demo.login.get();
  screens.profile.storage = demo.storage.get();
  screens.profile.config = &tourConfig();
  // Static, so all entries share one count source, while the feedback client and the text measurer
  // below are made anew per call.
  static const auto counts = std::make_shared<DemoCounts>();
  screens.profile.counts = counts;
  screens.profile.feedback = std::make_shared<DemoFeedback>();
  screens.profile.canBeShared = [] { return true; };
  screens.profile.measurer = std::make_shared<QtTextMeasurer>();
  auto banner = std::make_shared<QKLBanner>();
  banner->setPicUrl("http://127.0.0.1:8081/banners/portal1.png");
  // The closure owns the banner through its shared pointer and returns a new list of one on each
  // call, so a caller may change the list without affecting the next caller.
  screens.profile.portalBanners = [banner] { return std::vector<std::shared_ptr<QKLBanner>>{banner}; };
  registerProfileScreens(*registry, screens);
  screens.screens = registry;
  // The UI object goes into this copy only. It is built from `screens`, whose own profile part
  // does not get the ui, so the object is not handed a shared pointer to itself, which would keep
  // it alive for good.
  ProfileServices profile = screens.profile;
  profile.ui = std::make_shared<ProfileScreenUI>(screens);
  return profile;
}

// Made anew on each call, so an entry that changes its teacher does not affect another entry that
// uses the same person.
std::shared_ptr<QKLUserInfo> teacher() {
  auto user = demoUser(10001, 20001, "teacher_wang", "王老师", 1, "班主任", "阳光实验小学");
  user->setMobilePhone("13800000001");
  user->setCustomId("wang_laoshi");
  user->setClassNames("一年级1班 二年级3班");
  user->setGender(1);
  return user;
}

// The title must be set before the last line, since `root` is moved into the navigation controller
// there and is null afterwards.
std::shared_ptr<NavigationController> inNavigation(std::shared_ptr<ViewController> root, const std::string& title) {
  root->setTitle(title);
  return std::make_shared<NavigationController>(std::move(root));
}

// Shows any layout view model in the "Table" storyboard; the rows come from the model, so entries
// differ only in the model and the title they pass.
std::shared_ptr<ViewController> layout(std::shared_ptr<LayoutViewModel> viewModel, const std::string& title) {
  return inNavigation(LayoutController::instantiateWithStoryboardName("Table", std::move(viewModel)), title);
}

}  // namespace

QKL_TOUR_ENTRY("profile_tab_teacher", [] {
  ProfileServices s = services(teacher());
  // Written after services(), which makes sure that the user database exists, and before the view
  // model is made, so the plugin is in the store whenever the model first reads it.
  s.storage->userDB()->put(QKLUserProfileViewModel::kPluginStoreKey,
                           std::vector<std::shared_ptr<VQPlugin>>{[] {
                             // The lambda is called on the spot to build the single list element.
                             // The plugin and its count carry the same key, "profile.growth",
                             // which is also the key DemoCounts answers with type 2 and "3", so
                             // both sources give the same badge.
                             auto plugin = std::make_shared<VQPlugin>();
                             plugin->setKey("profile.growth");
                             plugin->setTitle("成长档案");
                             plugin->setCount(count("profile.growth", 2, "3"));
                             return plugin;
                           }()});
  return TourScene{layout(std::make_shared<QKLUserProfileViewModel>(s), "我"), {}};
});

QKL_TOUR_ENTRY("profile_tab_unbound", [] {
  // Adds nothing to what demoUser fills in, whereas teacher() goes on to set a phone number, a
  // custom id, classes and a gender.
  auto user = demoUser(10002, 20011, "parent_li", "李妈妈", 0, "家长", "阳光实验小学");
  return TourScene{layout(std::make_shared<QKLUserProfileViewModel>(services(user)), "我"), {}};
});

QKL_TOUR_ENTRY("profile_tab_visitor", [] {
  auto user = demoUser(10004, 20031, "visitor_zhao", "赵先生", 7);
  ProfileServices s = services(user);
  return TourScene{inNavigation(LayoutController::instantiateWithStoryboardName(
                                    "Table", std::make_shared<QKLUserProfileForVisitorModel>(s)),
                                "我"),
                   {}};
});

QKL_TOUR_ENTRY("profile_detail_parent", [] {
  auto user = demoUser(10002, 20011, "parent_li", "李妈妈", 0, "家长", "阳光实验小学");
  user->setCustomId("");
  user->setFamilyName("李小明");
  user->setGender(0);
  user->setBirthday("2012-05-01");
  user->setClassNames("三年级2班");
  ProfileServices s = services(user);
  auto detail = std::make_shared<QKLUserDetailViewModel>(s);
  // The same object is the signed-in user and the user shown, which makes this the person's own
  // detail page. The fields are set before services() puts the user into the session.
  detail->setUserInfo(user);
  return TourScene{layout(detail, "个人资料"), {}};
});

QKL_TOUR_ENTRY("profile_detail_pupil", [] {
  auto user = demoUser(10003, 20021, "pupil_zhang", "张小华", 2, "", "阳光实验小学");
  user->setMobilePhone("13800000003");
  user->setParentMobilePhone("13900000003");
  user->setClassNames("三年级2班");
  ProfileServices s = services(user);
  auto detail = std::make_shared<QKLUserDetailViewModel>(s);
  // As for the parent, the signed-in pupil is also the one shown; both phone numbers, the pupil's
  // and the parent's, are filled in beforehand.
  detail->setUserInfo(user);
  return TourScene{layout(detail, "个人资料"), {}};
});

QKL_TOUR_ENTRY("profile_settings_staff", [] {
  // Has the same first number and sign-in name as teacher(), but its own second number, 20003, and
  // another role value.
  auto user = demoUser(10001, 20003, "teacher_wang", "王主任", 3, "教导主任", "阳光实验小学");
  return TourScene{layout(std::make_shared<QKLSettingViewModel>(services(user)), "设置"), {}};
});

QKL_TOUR_ENTRY("profile_feedback", [] {
  // The conversation comes from DemoFeedback by way of the services, so the two messages show
  // without a server.
  return TourScene{inNavigation(std::make_shared<QKLFeedbackViewController>(services(teacher())), "意见反馈"), {}};
});

QKL_TOUR_ENTRY("profile_about", [] {
  // The page takes just the name, so services() is not called and the demo session stays as an
  // earlier entry left it.
  return TourScene{inNavigation(std::make_shared<SystemAboutViewController>("QKL"), "关于QKL"), {}};
});

}  // namespace qkl::tour::profile_tour
