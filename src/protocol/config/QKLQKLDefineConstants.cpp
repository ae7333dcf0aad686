/*
 * Builds a grade-name map and a push-key list on first request and hands out shared pointers to
 * them. Both getters go through built(), then lock again to copy the pointer, because initialize()
 * may swap in new containers at any moment. A caller that fetched before a swap keeps the old
 * containers alive through its own pointer.
 */
#include "protocol/config/QKLQKLDefineConstants.h"

#include <mutex>

namespace {

struct Shared {
  std::mutex mutex;
  std::shared_ptr<std::map<int32_t, std::string>> gradeLevelNames;
  std::shared_ptr<std::vector<std::string>> pushKeys;
};

Shared& shared() {
  static Shared instance;
  return instance;
}

// The caller must hold s.mutex. Old containers are replaced, not edited, so earlier callers see no
// change.
void buildLocked(Shared& s) {
  s.gradeLevelNames = std::make_shared<std::map<int32_t, std::string>>(std::map<int32_t, std::string>{
      {6, "小小班"},  {7, "小班"},   {8, "中班"},   {9, "大班"},   {10, "一年级"}, {11, "二年级"},
      {12, "三年级"}, {13, "四年级"}, {14, "五年级"}, {15, "六年级"}, {16, "初一"},   {17, "初二"},
      {18, "初三"},   {19, "高一"},   {20, "高二"},   {21, "高三"},   {999999, "所有年级"},
  });
  s.pushKeys = std::make_shared<std::vector<std::string>>(std::vector<std::string>{
      "fineMicroLesson", "teacherAnswer", "studentAnswer", "interestingMathematics", "experimentalBase",
      "excellentArticle", "xinhuaDictionary", "wordSolitaire", "selbrookStore", "trainingOrg",
      "lesson.jpwk", "lesson.msdy", "lesson.xbjt", "lesson.qwsx", "lesson.lhssyk",
      "lesson.yxzw", "lesson.xhzd", "lesson.cyjl", "lesson.slbk", "lesson.pxjg",
  });
}

Shared& built() {
  Shared& s = shared();
  static std::once_flag once;
  std::call_once(once, [&s] {
    std::lock_guard<std::mutex> lock(s.mutex);
    // initialize() does not go through the once flag, so it may have filled both already; its
    // containers are then kept.
    if (!s.gradeLevelNames) buildLocked(s);
  });
  return s;
}

}  // namespace

void QKLQKLDefineConstants::initialize() {
  Shared& s = shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  buildLocked(s);
}

std::string QKLQKLDefineConstants::ProtocolVersionNumber() { return "1.9"; }

std::shared_ptr<std::map<int32_t, std::string>> QKLQKLDefineConstants::T_GradeLevelName() {
  Shared& s = built();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.gradeLevelNames;
}

std::shared_ptr<std::vector<std::string>> QKLQKLDefineConstants::pushKey() {
  Shared& s = built();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.pushKeys;
}
