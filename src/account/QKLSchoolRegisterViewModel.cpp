/*
 * Packs the four entries into a map and posts them as JSON text through the feedback client on
 * subscription; the client's callback becomes either the form and a completion, or an error.
 */
#include "account/QKLSchoolRegisterViewModel.h"

#include <nlohmann/json.hpp>

#include "foundation/MainQueue.h"
#include "foundation/ErrorReason.h"
#include "platform/FeedbackClient.h"

QKLSchoolRegisterViewModel::QKLSchoolRegisterViewModel(std::shared_ptr<qkl::FeedbackClient> feedback)
    : feedback_(std::move(feedback)) {}

// The map puts the entries in key order, not in the order they were listed. dump() throws when a
// text is not valid UTF-8.
std::string QKLSchoolRegisterViewModel::formText(const Form& form) { return nlohmann::json(form).dump(2); }

qkl::Signal<QKLSchoolRegisterViewModel::Form> QKLSchoolRegisterViewModel::requestRegisterWithSchoolName(
    const std::string& schoolName, const std::string& personName, const std::string& contact, const std::string& role) {
  Form form{{"学校名称", schoolName}, {"联系人", personName}, {"联系电话", contact}, {"角色", role}};
  // The lambda holds the client itself rather than `this`, so posting does not depend on the view
  // model still existing.
  auto feedback = feedback_;
  qkl::Signal<Form> posted = qkl::Signal<Form>::create([feedback, form](const qkl::Subscriber<Form>& subscriber) {
    if (!feedback) {
      subscriber.sendError(errorWithCode(-1, std::string(kNoFeedbackText)));
      return qkl::Disposable();
    }
    feedback->post({{"content", formText(form)}}, [subscriber, form](const std::optional<qkl::Error>& error) {
      if (error) {
        subscriber.sendError(*error);
      } else {
        subscriber.sendNext(form);
        subscriber.sendCompleted();
      }
    });
    return qkl::Disposable();
  });
  return lifetime_.bind(posted.deliverOnMainThread());
}
