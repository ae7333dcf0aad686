/*
 * Keeps the feedback conversation as a list of chat bubbles and sends the user's messages.
 * Fetches, polls and successful posts all lead to rebuild(), which composes the whole list again
 * from the client's conversation behind a fixed greeting and publishes it through dataSource_.
 * Outgoing text is wrapped in a JSON object carrying the user's id, and rowFromEntry() unwraps it
 * and uses that id to show only the signed-in user's messages. Client callbacks may outlive the
 * object, so they hold a weak token and reach the list through onMain().
 */
#include "profile/QKLFeedbackViewModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "foundation/ErrorReason.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "platform/TextMeasurer.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl {
namespace {

// Room the bubble leaves around its text: avatars, margins and the name line.
constexpr double kTextInset = 115;
// Added to every text height; without a measurer a row is exactly this high.
constexpr double kBubbleFrame = 50;

// Strips the characters of `blanks` from both ends only: " a b " gives "a b". Text made of blanks
// alone gives an empty string.
std::string trimmed(const std::string& text, const char* blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Joins all digits of the text, whatever stands between them: "12-34 56" gives "123456". Bytes of
// Chinese characters never match, as UTF-8 encodes them outside the ASCII range.
std::string digitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace

QKLFeedbackViewModel::QKLFeedbackViewModel(ProfileServices services) : services_(std::move(services)) {
  std::weak_ptr<bool> alive = alive_;
  if (auto client = services_.feedback) {
    // The support learns the user's nickname only: no number, account or address leaves here.
    std::shared_ptr<QKLUserInfo> user = services_.loginUser();
    client->updateContact({{"name", user ? user->nickName().value_or("") : std::string()}}, {});
    // The error is ignored on purpose of display: the list is rebuilt even after a failed fetch,
    // so the greeting and whatever the client already holds appear. Polls below rebuild only on
    // success.
    client->fetchConversation([this, alive](const std::optional<Error>&) {
      if (!alive.expired()) reloadCellData();
    });
  }
  if (services_.feedbackPolls) {
    polls_.add(services_.feedbackPolls().subscribeNext([this, alive](const std::optional<Error>& error) {
      if (!error && !alive.expired()) reloadCellData();
    }));
  }
}

QKLFeedbackViewModel::~QKLFeedbackViewModel() { *alive_ = false; }

// Without a main queue the task is dropped. The token is tested when the task runs, not when it is
// posted, because the object may be destroyed in between; tasks can therefore capture `this`.
void QKLFeedbackViewModel::onMain(std::function<void()> task) const {
  std::shared_ptr<MainQueue> main = MainQueue::current();
  if (!main) return;
  std::weak_ptr<bool> alive = alive_;
  main->post([alive, task = std::move(task)] {
    if (!alive.expired()) task();
  });
}

void QKLFeedbackViewModel::reloadCellData() {
  onMain([this] { rebuild(); });
}

void QKLFeedbackViewModel::rebuild() {
  auto rows = std::make_shared<std::vector<ChatDataModel>>();
  // The greeting is row 0 in every list, even with no feedback client.
  rows->push_back(defaultChatDataModel());
  std::shared_ptr<QKLUserInfo> user = services_.loginUser();
  if (auto client = services_.feedback) {
    QKL_LOG_DEBUG("feedback: {} new replies", client->newReplies().size());
    for (const FeedbackClient::Entry& entry : client->conversation()) {
      // Entries that cannot be shown, or belong to another user, give none and leave no gap.
      if (auto row = rowFromEntry(entry, user.get())) rows->push_back(std::move(*row));
    }
  }
  // Published as a new vector in one step, so a half-built list is never seen.
  dataSource_.setValue(std::move(rows));
}

// Restyles the plain text in the standard body style, so own and support bubbles are measured
// alike. For example, a 375 point screen leaves 260 for the text; a measured height of 60 with 20
// per line is 3 lines, and a spacing of 5 adds 5 * 2 = 10. With the frame the row is 120 high.
double QKLFeedbackViewModel::heightOf(const AttributedText& text) const {
  const AttributedText styled = chatBodyAttributeString(*linkTextWithString(text.text));
  double height = 0;
  if (services_.measurer) {
    const Font font{"", styled.style.fontSize, false};
    height = services_.measurer->sizeOfText(styled.text, font, services_.screenWidth - kTextInset).height;
    // The bubble's label spaces its lines apart, which the measurer does not.
    const double line = services_.measurer->sizeOfText("字", font, 0).height;
    if (line > 0 && styled.style.lineSpacing > 0) {
      // At least one line, since an empty text measuring 0 would otherwise subtract a spacing.
      const double lines = std::max(1.0, std::round(height / line));
      height += styled.style.lineSpacing * (lines - 1);
    }
  }
  return height + kBubbleFrame;
}

// Composes the greeting from the configuration; missing values become empty text, and without a
// configuration an empty set of values stands in. This is also where the tappable links are
// collected.
ChatDataModel QKLFeedbackViewModel::defaultChatDataModel() const {
  const QKLConfigManager::Values empty;
  const QKLConfigManager::Values& values = services_.config ? services_.config->values() : empty;
  const std::string appName = values.appName.value_or("");
  ChatDataModel row;
  row.cellIdentifier = ChatDataModel::kOther;
  row.name = appName + "小秘书";
  const std::string text = trimmed("您好，欢迎使用" + appName +
                                       "。如果您在使用过程中遇到任何问题或有任何建议都可以告诉我，我将尽快回复您。" +
                                       values.WeChat_publicNo.value_or("") + values.QQGroup.value_or("") +
                                       "\n客服电话：" + values.ServiceTel.value_or("") + "\n客服时间：" +
                                       values.ServiceTime.value_or("") + "（国家法定节假日除外）",
                                   " \t");
  std::shared_ptr<QKLLinkText> linkText = linkTextWithString(text);
  row.content = chatBodyAttributeString(*linkText);
  row.cellHeight = heightOf(row.content);
  // The support's group number reads like a phone number: it is not offered as one to call.
  const std::string group = digitsOf(values.QQGroup.value_or(""));
  // An empty group counts as already dropped: searching for an empty string matches every link, so
  // the first real one would be lost.
  bool groupDropped = group.empty();
  if (auto links = detectLinks(*linkText)) {
    for (const auto& link : *links) {
      if (!link) continue;
      // Only the first link containing the group's digits is left out; a later one with the same
      // digits is kept.
      if (!groupDropped && link->link().value_or("").find(group) != std::string::npos) {
        groupDropped = true;
        continue;
      }
      row.contentLinks.push_back(LabelLink{link->location(), link->length(), link->link()});
    }
  }
  return row;
}

// Accepts two forms of content. A JSON object must hold an integer "userId" equal to the signed-in
// user's and a text "content", else there is no row: a message from user 7 is hidden from user 8
// and when nobody is signed in. Anything else is shown as it stands, including plain text that
// happens to be valid JSON, such as "123".
std::optional<ChatDataModel> QKLFeedbackViewModel::rowFromEntry(const FeedbackClient::Entry& entry,
                                                               const QKLUserInfo* user) const {
  auto type = entry.find("type");
  // An entry without a type counts as the user's own message.
  const bool reply = type != entry.end() && type->second == "dev_reply";
  auto content = entry.find("content");
  if (content == entry.end()) return std::nullopt;
  std::string text = content->second;
  // Parsing without exceptions: text that is not JSON yields a discarded value, which is not an
  // object and so stays plain.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_object()) {
    auto userId = message.find("userId");
    auto shown = message.find("content");
    if (userId == message.end() || !userId->is_number_integer() || shown == message.end() || !shown->is_string()) {
      return std::nullopt;
    }
    if (!user || userId->get<int64_t>() != user->userId()) return std::nullopt;
    text = shown->get<std::string>();
  }
  ChatDataModel row;
  if (reply) {
    row.cellIdentifier = ChatDataModel::kOther;
    row.name = services_.appName() + "小秘书";
  } else {
    row.cellIdentifier = ChatDataModel::kMine;
    row.name = user ? user->nickName().value_or("") + user->tag().value_or("") : std::string();
    // A user without a picture gets an empty address rather than none, because none selects the
    // support's picture.
    if (user) row.avatarUrl = user->avatarURL().value_or("");
  }
  std::shared_ptr<QKLLinkText> linkText = linkTextWithString(trimmed(text, " \t\r\n"));
  row.content = reply ? chatBodyAttributeString(*linkText) : chatWhiteBodyAttributeString(*linkText);
  row.cellHeight = heightOf(row.content);
  return row;
}

// The names "content" and "userId" must match what rowFromEntry() reads. Nickname, role and id are
// added only when they carry a value, so a role or id below 1 is omitted.
std::string QKLFeedbackViewModel::messageText(const std::string& text, const QKLUserInfo* user) {
  nlohmann::json message = {{"content", text}};
  if (user) {
    if (!user->nickName().value_or("").empty()) message["nickName"] = *user->nickName();
    if (user->role() >= 1) message["role"] = user->role();
    if (user->userId() >= 1) message["userId"] = user->userId();
  }
  message["qua"] = InfoPlist::qua();
  return message.dump(2);
}

// Empty text is ignored and `posted` does not run. Without a client `posted` gets its error
// directly, before this method returns; otherwise it runs through onMain(), and not at all once
// the view model is gone.
void QKLFeedbackViewModel::postFeedback(const std::string& text, Posted posted) {
  if (text.empty()) return;
  std::shared_ptr<FeedbackClient> client = services_.feedback;
  if (!client) {
    if (posted) posted(errorWithCode(-1, std::string("反馈不可用")));
    return;
  }
  std::shared_ptr<QKLUserInfo> user = services_.loginUser();
  std::weak_ptr<bool> alive = alive_;
  client->post({{"content", messageText(text, user.get())}},
               [this, alive, posted = std::move(posted)](const std::optional<Error>& error) {
                 if (alive.expired()) return;
                 onMain([this, error, posted] {
                   // Rebuilt directly, already on the main queue, so `posted` finds the new list
                   // in place. After an error the list stays as it was.
                   if (!error) rebuild();
                   if (posted) posted(error);
                 });
               });
}

// Gives 0 before the first list is published.
int QKLFeedbackViewModel::cellCount() const {
  Rows rows = dataSource();
  return rows ? static_cast<int>(rows->size()) : 0;
}

// Returns the height stored when the row was made, so nothing is measured here; a row out of range
// gives 0.
double QKLFeedbackViewModel::cellHeightForIndexPath(int row) const {
  Rows rows = dataSource();
  if (!rows || row < 0 || row >= static_cast<int>(rows->size())) return 0;
  return (*rows)[static_cast<size_t>(row)].cellHeight;
}

}  // namespace qkl
