#ifndef QKL_CONTACTS_PERSONINFOVIEWMODEL_H_
#define QKL_CONTACTS_PERSONINFOVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/AddressBookManager.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"

// A contact's details page: the contact's latest photos. A request in flight ends with the view
// model. Main thread only.
class PersonInfoViewModel : public qkl::ReactiveViewModel {
 public:
  explicit PersonInfoViewModel(AddressBookManager::Sender sender) : sender_(std::move(sender)) {}
  ~PersonInfoViewModel() override { requests_.dispose(); }

  // Each subscription sends one "GetUserLatestAlbumReq"; on the reply fetchedAlbums() takes its
  // photos, which are then sent before the signal completes. A failure ends it with the sender's
  // error and leaves the photos as they were.
  qkl::Signal<std::vector<std::string>> fetchUserLatestAlbumWithUserID(int64_t userId);

  const std::vector<std::string>& fetchedAlbums() const { return fetchedAlbums_; }

 private:
  const AddressBookManager::Sender sender_;
  std::vector<std::string> fetchedAlbums_;
  qkl::CompositeDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_CONTACTS_PERSONINFOVIEWMODEL_H_
