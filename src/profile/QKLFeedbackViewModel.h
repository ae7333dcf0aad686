#ifndef QKL_PROFILE_QKLFEEDBACKVIEWMODEL_H_
#define QKL_PROFILE_QKLFEEDBACKVIEWMODEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "platform/FeedbackClient.h"
#include "profile/ChatDataModel.h"
#include "profile/ProfileServices.h"

namespace qkl {

// The feedback conversation with the product's support as chat rows: a greeting made from the
// configuration, then the client's entries, the user's own messages only when he posted them
// himself (a shared machine hides the other users' messages), every reply of the support.
// Rows are built and published on the main queue; the client's completions and the polls may
// come from any thread.
// Main thread only.
class QKLFeedbackViewModel {
 public:
  using Rows = std::shared_ptr<const std::vector<ChatDataModel>>;
  using Posted = std::function<void(const std::optional<Error>& error)>;

  // Registers the user's nickname with the client, fetches the conversation and follows the
  // polls; each ends in a rebuild.
  explicit QKLFeedbackViewModel(ProfileServices services);
  ~QKLFeedbackViewModel();

  // Rebuilds the rows on the main queue; returns at once.
  void reloadCellData();
  ChatDataModel defaultChatDataModel() const;
  // Posts `text` (nothing for an empty one) as a message with the user's identity; `posted` runs
  // on the main thread with the client's outcome, after the rows were rebuilt on success.
  void postFeedback(const std::string& text, Posted posted = {});

  // None before the first rebuild.
  Rows dataSource() const { return dataSource_.value(); }
  // The current rows at once, then every new list.
  Signal<Rows> dataSourceValues() const { return dataSource_.values(); }
  int cellCount() const;
  // 0 for a row past the end.
  double cellHeightForIndexPath(int row) const;

  // The message posted for `text` by `user`: a JSON object of the text and the user's nickname,
  // role (1 and up), user id (1 and up) and the client's identity, pretty-printed.
  static std::string messageText(const std::string& text, const QKLUserInfo* user);

 private:
  std::optional<ChatDataModel> rowFromEntry(const FeedbackClient::Entry& entry, const QKLUserInfo* user) const;
  double heightOf(const AttributedText& text) const;
  void rebuild();
  void onMain(std::function<void()> task) const;

  ProfileServices services_;
  Property<Rows> dataSource_;
  ScopedDisposable polls_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_PROFILE_QKLFEEDBACKVIEWMODEL_H_
