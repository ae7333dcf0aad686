// Tour entries of the class information screens: the class picker (the demo teacher's current
// classes, a graduated one left out, one class preselected), the person picker, and the class
// list that the own details open.

#include <memory>

#include "AccountTourServices.h"
#include "TourRegistry.h"
#include "classinfo/screens/ClassInfoScreens.h"
#include "classinfo/screens/QKLClassPickerController.h"
#include "classinfo/screens/QKLPersonPickerViewController.h"
#include "common/screens/LayoutController.h"
#include "ui/NavigationController.h"

namespace qkl::tour::classinfo_tour {
namespace {

// Each call makes a new object, so two classes with the same id are still separate instances. Code
// that compares them has to go by the id, not by the pointer.
std::shared_ptr<QKLClassInfoExtension> demoClass(int64_t classId, const char* name, bool graduated) {
  auto info = std::make_shared<QKLClassInfoExtension>();
  info->setClassId(classId);
  info->setClassName(name);
  info->setIsGraduate(graduated);
  return info;
}

QKL_TOUR_ENTRY("classinfo_class_picker", [] {
  QKLUserProfileManager& profile = *demoAccountSession().profile;
  // The list goes onto the profile that the demo session hands out, not onto a copy, and replaces
  // whatever class list that profile held before.
  profile.setClassList(std::make_shared<QKLUserProfileManager::ClassList>(QKLUserProfileManager::ClassList{
      demoClass(301, "三年级一班", false), demoClass(302, "三年级二班", false), demoClass(201, "二年级三班（已毕业）", true),
      demoClass(401, "四年级一班", false)}));
  // The picker keeps working with this manager through a plain pointer after the lambda has
  // returned, so the manager is static. It is built on the first run and stays bound to the
  // profile of that run.
  static QKLClassInfoManager classes(profile, nullptr);
  auto picker = std::make_shared<QKLClassPickerController>(&classes);
  // This is a second object for id 302, not the one in the profile's list above.
  picker->setAlreadySelectedClasses(QKLClassPickerViewModel::ClassInfos{demoClass(302, "", false)});
  return TourScene{std::make_shared<NavigationController>(picker), {}};
});

std::shared_ptr<QKLGroupV2> demoGroup(const char* name, std::vector<std::pair<int64_t, const char*>> members, bool open) {
  auto group = std::make_shared<QKLGroupV2>();
  group->setGroupName(name);
  auto list = std::make_shared<std::vector<std::shared_ptr<QKLMember>>>();
  for (const auto& [id, memberName] : members) {
    auto member = std::make_shared<QKLMember>();
    member->setUserId(id);
    member->setName(memberName);
    // The group's name is stored on each member, so the same user in two groups is told apart by
    // it. Members are built anew for each group.
    member->setParentName(std::string(name));
    list->push_back(member);
  }
  group->setMemberList(list);
  group->setNeedShowDetail(open);
  return group;
}

QKL_TOUR_ENTRY("classinfo_person_picker", [] {
  auto model = std::make_shared<QKLPersonPickerViewModel>();
  auto picker = QKLPersonPickerViewController::instantiateWithViewModel(model);
  picker->setTitle("选择教职工");
  // User 20001 is listed in both 语文组 and 数学组. The selection below names just the id, so it covers
  // the row in each of the two groups, the second of which is passed as not open.
  model->setGroupList(std::make_shared<QKLPersonPickerViewModel::Groups>(QKLPersonPickerViewModel::Groups{
      demoGroup("语文组", {{20001, "王老师"}, {20103, "刘老师"}, {20112, "Grace Li"}}, true),
      demoGroup("数学组", {{20108, "吴老师"}, {20001, "王老师"}}, false), demoGroup("教务处", {{20111, "孙主任"}}, true)}));
  auto chosen = std::make_shared<QKLMember>();  // no group named: chosen in every group
  chosen->setUserId(20001);
  picker->selectPersons({chosen});
  // The tour has nobody to tell about a changed selection, so the callback is empty.
  picker->setSelectedPersonDidChanged([](const QKLPersonPickerViewModel::Members&, size_t, bool) {});
  return TourScene{std::make_shared<NavigationController>(picker), {}};
});

QKL_TOUR_ENTRY("classinfo_class_list", [] {
  auto list = makeClassListScreen({"三年级一班", "三年级二班", "四年级一班（英语）"});
  list->setTitle("班级");
  return TourScene{std::make_shared<NavigationController>(list), {}};
});

}  // namespace
}  // namespace qkl::tour::classinfo_tour
