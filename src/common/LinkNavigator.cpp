/*
 * Holds the process-wide navigator and recorder, both empty until installed. One mutex guards the
 * two slots, and every access goes through it.
 */
#include "common/LinkNavigator.h"

namespace qkl {
namespace {

// Allocated once and never freed, like the slots below, so late calls during exit still find it
// alive.
std::mutex& installMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::shared_ptr<LinkNavigator>& installedNavigator() {
  static auto* navigator = new std::shared_ptr<LinkNavigator>;
  return *navigator;
}
std::shared_ptr<StatisticRecorder>& installedRecorder() {
  static auto* recorder = new std::shared_ptr<StatisticRecorder>;
  return *recorder;
}

}  // namespace

std::shared_ptr<LinkNavigator> LinkNavigator::sharedNavigator() {
  std::lock_guard lock(installMutex());
  // The copy is made under the lock and shares ownership, so a later replacement cannot destroy
  // the navigator while the caller holds it.
  return installedNavigator();
}

void LinkNavigator::setSharedNavigator(std::shared_ptr<LinkNavigator> navigator) {
  std::lock_guard lock(installMutex());
  installedNavigator() = std::move(navigator);
}

std::shared_ptr<StatisticRecorder> StatisticRecorder::shared() {
  std::lock_guard lock(installMutex());
  return installedRecorder();
}

void StatisticRecorder::setShared(std::shared_ptr<StatisticRecorder> recorder) {
  std::lock_guard lock(installMutex());
  installedRecorder() = std::move(recorder);
}

}  // namespace qkl
