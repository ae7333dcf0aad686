#ifndef QKL_NOTICES_SCREENS_NOTICESCREENSERVICES_H_
#define QKL_NOTICES_SCREENS_NOTICESCREENSERVICES_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notices/NoticeServices.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

class NotificationCenter;
class PhotoPicker;
class ScreenRegistry;
class UserDefaults;
class ViewController;

// What the notice screens use beyond the models' services, filled by the app (and the tour and
// tests with what they need). A missing service leaves its action without effect.
// Main thread only.
struct NoticeScreenServices {
  NoticeServices models;
  // Screens of other features by class name (the web browser, the composer, read status).
  ScreenRegistry* screens = nullptr;
  // Where the one-time feature guides remember what was shown.
  UserDefaults* defaults = nullptr;
  // Announces "BaseServiceBuySuccess" after a purchase on a web page.
  NotificationCenter* notifications = nullptr;
  // Clears the first tab's unread count of a count key ("main.classNotice").
  std::function<void(const std::string& key)> clearCount;
  // A page event that starts when a screen shows and is cancelled when it goes.
  std::function<void(const std::string& eventId)> pageEvent;
  std::function<void(const std::string& eventId)> cancelPageEvent;
  // Makes the in-app browser on an address, navigation buttons hidden; none: the registry's
  // "QKLWebBrowser" with route values.
  std::function<std::shared_ptr<ViewController>(const std::string& url)> makeWebBrowser;

  // The composer's photo library; none: a file dialog over the pictures folder.
  std::shared_ptr<PhotoPicker> photos;
  // The class picker over the author's classes with `selected` checked; its confirm button hands
  // the checked classes to `chosen`. None: the receivers cannot be changed.
  using ClassInfos = std::vector<std::shared_ptr<QKLClassInfo>>;
  std::function<std::shared_ptr<ViewController>(const ClassInfos& selected,
                                                std::function<void(const ClassInfos&)> chosen)>
      makeClassPicker;

  // One page of the receiver chooser: a person picker over groups the chooser hands it. None: the
  // chooser has no pages.
  using Members = std::vector<std::shared_ptr<QKLMember>>;
  using Groups = std::vector<std::shared_ptr<QKLGroupV2>>;
  struct PersonPage {
    std::shared_ptr<ViewController> screen;
    std::function<void(std::shared_ptr<Groups>)> setGroupList;
    // Marks these members once groups are there; reports the choice through the changed block.
    std::function<void(Members)> selectPersons;
    // (distinct people chosen) after each change of the choice.
    std::function<void(std::function<void(size_t)>)> setSelectionChanged;
    std::function<Members()> getSelectedPerson;
    std::function<bool()> isAllPersonSelectd;
  };
  std::function<PersonPage()> makePersonPage;

  // A new screen of `className`, or nullptr.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
  // The in-app browser on `url`, its navigation buttons hidden, the address not shown while it
  // loads; nullptr without a browser.
  std::shared_ptr<ViewController> webBrowser(const std::string& url) const;
  // The signed-in user's role (-1 when none).
  int32_t role() const;
};

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_NOTICESCREENSERVICES_H_
