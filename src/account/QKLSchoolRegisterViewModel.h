#ifndef QKL_ACCOUNT_QKLSCHOOLREGISTERVIEWMODEL_H_
#define QKL_ACCOUNT_QKLSCHOOLREGISTERVIEWMODEL_H_

#include <map>
#include <memory>
#include <string>

#include "account/ViewModelLifetime.h"
#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

namespace qkl {
class FeedbackClient;
}

// A school's application to use the service, sent as one message to the feedback service.
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLSchoolRegisterViewModel : public ViewModel {
 public:
  using Form = std::map<std::string, std::string>;

  // Without `feedback` a request fails with kNoFeedbackText.
  explicit QKLSchoolRegisterViewModel(std::shared_ptr<qkl::FeedbackClient> feedback);

  static constexpr const char* kNoFeedbackText = "提交失败，请稍后再试";

  // The form of the four entries, as indented JSON under "content".
  static std::string formText(const Form& form);

  // Posts the form; sends it and completes when the feedback service took it, else its error.
  qkl::Signal<Form> requestRegisterWithSchoolName(const std::string& schoolName, const std::string& personName,
                                                  const std::string& contact, const std::string& role);

 private:
  std::shared_ptr<qkl::FeedbackClient> feedback_;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_QKLSCHOOLREGISTERVIEWMODEL_H_
