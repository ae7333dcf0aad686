#include "session/QKLProfileFetches.h"

#include <mutex>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace {

std::mutex gDownloaderMutex;
QKLProfileFetches::IconDownloader gDownloader;  // guarded by gDownloaderMutex

// One request whose reply `apply` hands to the profile; completes after it.
template <class Req, class Rsp>
qkl::Signal<bool> fetch(std::function<void(const std::shared_ptr<Rsp>&)> apply) {
  return qkl::Signal<bool>::create([apply](const qkl::Subscriber<bool>& subscriber) {
    return QKLThriftSession::sharedSession().send<Rsp>(std::make_shared<Req>())
        .subscribe([apply](const std::shared_ptr<Rsp>& reply) { apply(reply); },
                   [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
                   [subscriber] { subscriber.sendCompleted(); });
  });
}

}  // namespace

qkl::Signal<bool> QKLProfileFetches::fectchClassList(QKLUserProfileManager& profile) {
  return fetch<QKLGetClassListReq, QKLGetClassListRsp>([&profile](const std::shared_ptr<QKLGetClassListRsp>& reply) {
    std::vector<std::shared_ptr<QKLClassInfo>> classes;
    if (reply && reply->classList()) classes = *reply->classList();
    profile.applyClassList(classes);
  });
}

qkl::Signal<bool> QKLProfileFetches::fectchBehaviourConfig(QKLUserProfileManager& profile) {
  return fetch<QKLGetPerformanceReportConfigReq, QKLGetPerformanceReportConfigRsp>(
      [&profile](const std::shared_ptr<QKLGetPerformanceReportConfigRsp>& reply) {
        auto configs = reply && reply->behaviorConfigs() ? reply->behaviorConfigs()
                                                          : std::make_shared<QKLUserProfileManager::BehaviourConfig>();
        profile.applyBehaviourConfigs(configs);
        preDownloadBehaviourIcons(profile);
      });
}

qkl::Signal<bool> QKLProfileFetches::fectchScoreConfig(QKLUserProfileManager& profile) {
  return fetch<QKLGetExamConfigReq, QKLGetExamConfigRsp>([&profile](const std::shared_ptr<QKLGetExamConfigRsp>& reply) {
    std::vector<std::shared_ptr<QKLExamConfig>> entries;
    if (reply && reply->examConfig()) entries = *reply->examConfig();
    profile.mergeScoreConfigs(entries);
  });
}

void QKLProfileFetches::fetchAllConfigs(QKLUserProfileManager& profile) {
  auto ignore = [](const bool&) {};
  auto ignoreError = [](const qkl::Error&) {};
  fectchClassList(profile).subscribe(ignore, ignoreError);
  fectchBehaviourConfig(profile).subscribe(ignore, ignoreError);
  fectchScoreConfig(profile).subscribe(ignore, ignoreError);
}

void QKLProfileFetches::preDownloadBehaviourIcons(const QKLUserProfileManager& profile) {
  IconDownloader downloader;
  {
    std::lock_guard lock(gDownloaderMutex);
    downloader = gDownloader;
  }
  if (!downloader || !profile.behaviourConfig()) return;
  for (const auto& [classId, config] : *profile.behaviourConfig()) {
    if (!config || !config->subjectList()) continue;
    for (const auto& subject : *config->subjectList()) {
      if (!subject || !subject->supportValues()) continue;
      for (const auto& value : *subject->supportValues()) {
        if (!value) continue;
        if (value->iconPresentationURL()) downloader(*value->iconPresentationURL());
        if (value->iconOperationURL()) downloader(*value->iconOperationURL());
      }
    }
  }
}

void QKLProfileFetches::setIconDownloader(IconDownloader downloader) {
  std::lock_guard lock(gDownloaderMutex);
  gDownloader = std::move(downloader);
}
