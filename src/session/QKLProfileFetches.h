#ifndef QKL_SESSION_QKLPROFILEFETCHES_H_
#define QKL_SESSION_QKLPROFILEFETCHES_H_

#include <functional>
#include <string>

#include "foundation/Signal.h"

class QKLUserProfileManager;

// The profile's fetches from the message server: the class list with its pupils, the behaviour
// configuration of each class and the score-report entry labels. Each is a cold signal that sends
// one request per subscription, hands the reply to the profile (which updates and saves) and then
// completes without a value, or fails with the session's error, leaving the profile as it was.
// A reply that arrives once the profile is over another user store than when the request went
// out (role switch, sign-out) is dropped: the fetch completes and neither the profile nor any
// store changes. Not an error: a reply that arrives after the profile is destroyed (the client
// core let go while the request ran) only ends the fetch, and a subscription made after that
// completes at once.
//
// Main thread: replies are applied there, where the profile lives.
class QKLProfileFetches {
 public:
  static qkl::Signal<bool> fectchClassList(QKLUserProfileManager& profile);
  static qkl::Signal<bool> fectchBehaviourConfig(QKLUserProfileManager& profile);
  static qkl::Signal<bool> fectchScoreConfig(QKLUserProfileManager& profile);
  // Subscribes to the three fetches in that order, ignoring their outcomes.
  static void fetchAllConfigs(QKLUserProfileManager& profile);

  // Asks the image loader to cache every presentation and operation icon of the profile's
  // behaviour configuration; does not wait for them.
  static void preDownloadBehaviourIcons(const QKLUserProfileManager& profile);

  // The image loader's download into its disk cache (the app installs it; none: icons are not
  // fetched ahead).
  using IconDownloader = std::function<void(const std::string& url)>;
  static void setIconDownloader(IconDownloader downloader);
};

#endif  // QKL_SESSION_QKLPROFILEFETCHES_H_
