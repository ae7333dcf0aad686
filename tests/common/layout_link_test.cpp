/*
 * Checks that a layout link survives a round trip and that damaged or unlisted links are refused.
 * A view model writes its fields into an archive, urlForScheme puts that archive as Base64 text
 * into the viewModel argument beside the storyboard name, and LayoutLink::parse undoes these steps
 * and hands the archive to the function registered for its class name. Registration must therefore
 * come before parsing, which the fixture sees to. Refusals are told apart by a fragment of the
 * reason text, so rewording a reason in the parser breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/LayoutLink.h"
#include "common/LayoutViewModel.h"
#include "common/PathParameters.h"
#include "common/URLParameters.h"
#include "platform/Crypto.h"

namespace qkl {
namespace {

// A screen's view model that travels in links with one parameter of its own.
class TeacherProfileTestViewModel : public LayoutViewModel {
 public:
  static constexpr const char* kClassName = "TeacherProfileTestViewModel";
  int64_t teacherId = 0;

  const char* archiveClassName() const override { return kClassName; }
  void encodeWithCoder(ArchiveValue& coder) const override { coder.setField("teacherId", ArchiveValue::integer(teacherId)); }
  // Returns null unless teacherId is present and an integer. The result is a fresh object, so
  // whatever encodeWithCoder does not write comes back at its default.
  static std::shared_ptr<LayoutViewModel> initWithCoder(const ArchiveValue& coder) {
    const ArchiveValue* id = coder.field("teacherId");
    if (!id || id->kind() != ArchiveValue::Kind::kInteger) return nullptr;
    auto viewModel = std::make_shared<TeacherProfileTestViewModel>();
    viewModel->teacherId = id->asInteger();
    return viewModel;
  }
};

// Archivable but never allowed in a link.
class UnlistedViewModel : public LayoutViewModel {
 public:
  // Adds no fields and is not registered in SetUp. The refusal test depends on that.
  const char* archiveClassName() const override { return "UnlistedViewModel"; }
};

class LayoutLinkTest : public ::testing::Test {
 protected:
  // Runs before each test, so the same class name is registered again and again within one
  // process, and registration has to tolerate that.
  void SetUp() override {
    LayoutViewModel::registerLayoutClass(TeacherProfileTestViewModel::kClassName, &TeacherProfileTestViewModel::initWithCoder);
  }
};

TEST_F(LayoutLinkTest, LinkCarriesTheViewModelParametersAndTheStoryboard) {
  TeacherProfileTestViewModel viewModel;
  viewModel.teacherId = 4242;
  // Set so that the last check can show it does not travel: encodeWithCoder writes teacherId
  // alone.
  viewModel.setStorage(std::make_shared<CellLayoutStorage>());
  const std::string url = viewModel.urlForScheme("qkl", "TeacherProfile");

  ASSERT_EQ(url.rfind("qkl://layout?", 0), 0u) << url;
  auto query = queryComponents(url);
  ASSERT_TRUE(query);
  EXPECT_EQ(query->at("storyboard"), std::vector<std::string>{"TeacherProfile"});
  ASSERT_EQ(query->count("viewModel"), 1u);

  std::string reason;
  auto link = LayoutLink::parse(url, &reason);
  ASSERT_TRUE(link) << reason;
  EXPECT_EQ(link->storyboard, "TeacherProfile");
  auto* restored = dynamic_cast<TeacherProfileTestViewModel*>(link->viewModel.get());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->teacherId, 4242);
  EXPECT_EQ(restored->storage(), nullptr);
}

TEST_F(LayoutLinkTest, RefusesAnythingOutsideTheAllowList) {
  UnlistedViewModel unlisted;
  std::string reason;
  EXPECT_FALSE(LayoutLink::parse(unlisted.urlForScheme("qkl", "Table"), &reason));
  EXPECT_NE(reason.find("UnlistedViewModel"), std::string::npos) << reason;

  // A protocol struct is a known archive class, but no layout view model.
  ArchiveValue user = ArchiveValue::object("QKLUserInfo");
  user.setField("userId", ArchiveValue::integer(1));
  // Built by hand because an ArchiveValue has no urlForScheme. The order matters: archive, then
  // Base64, then escaping, since Base64 may hold +, / and =.
  const std::string crafted = "qkl://layout?storyboard=Table&viewModel=" +
                              stringByEscapingForURLArgument(base64Encode(archivedData(user)));
  EXPECT_FALSE(LayoutLink::parse(crafted, &reason));
  EXPECT_NE(reason.find("not a registered"), std::string::npos) << reason;

  // A registered class whose fields do not fit.
  ArchiveValue wrong = ArchiveValue::object(TeacherProfileTestViewModel::kClassName);
  // The class name passes the allow list, but the kind check in initWithCoder returns null, and
  // parse must turn that into a refusal.
  wrong.setField("teacherId", ArchiveValue::string("x"));
  EXPECT_FALSE(LayoutLink::parse("qkl://layout?storyboard=T&viewModel=" +
                                 stringByEscapingForURLArgument(base64Encode(archivedData(wrong)))));
}

TEST_F(LayoutLinkTest, RefusesBrokenOrIncompleteLinks) {
  TeacherProfileTestViewModel viewModel;
  const std::string good = viewModel.urlForScheme("qkl", "Table");
  // queryComponents has already decoded this value, so the cases below escape it again. A bare +
  // would be read back as a space.
  const std::string value = queryComponents(good)->at("viewModel").front();
  struct Case {
    std::string url;
    const char* why;
  };
  // The viewModel cases fail at successive stages: %%% is a broken escape, so the pair is dropped
  // and counts as missing; * is outside the Base64 alphabet; "garbage" is valid Base64 but holds
  // no archive.
  const Case cases[] = {
      {"qkl://layout?viewModel=" + stringByEscapingForURLArgument(value), "storyboard is missing"},
      {"qkl://layout?storyboard=Table", "viewModel is missing"},
      {"qkl://layout?storyboard=Table&viewModel=%%%", "viewModel is missing"},
      {"qkl://layout?storyboard=Table&viewModel=not*base64", "not Base64"},
      {"qkl://layout?storyboard=Table&viewModel=" + stringByEscapingForURLArgument(base64Encode("garbage")), "not an archive"},
      {"qkl://user?storyboard=Table&viewModel=" + stringByEscapingForURLArgument(value), "host is not layout"},
      {"qkl://layout", "no query"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(LayoutLink::parse(c.url, &reason)) << c.url;
    EXPECT_NE(reason.find(c.why), std::string::npos) << c.url << " -> " << reason;
  }
}

}  // namespace
}  // namespace qkl
