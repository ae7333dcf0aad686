/*
 * Keeps feedback conversations in memory and serves them as JSON over three HTTP routes: read a
 * conversation, post a message, store a contact. A posted message joins the user's entries and
 * schedules an automatic answer; no timer runs, so a due answer is added when that user's
 * conversation is next read or posted to. Users, entries and the id counter share one mutex, which
 * the methods ending in Locked expect to be held already. The routes can be mounted on a caller's
 * server or on the one listen() starts.
 */
#include "devserver/feedback/FeedbackService.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include "devserver/http/GuardedServer.h"

namespace qkl::devserver {
namespace {

void reply(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

// Accepts 1 to 64 hexadecimal digits and dashes, so a UUID passes. The cast is needed because
// isxdigit is undefined for negative char values.
bool validUser(const std::string& user) {
  return !user.empty() && user.size() <= 64 &&
         std::all_of(user.begin(), user.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == '-'; });
}

// The body as a JSON object with a valid "user", or none.
std::optional<nlohmann::json> userBody(const httplib::Request& request) {
  // With exceptions off, malformed JSON gives a discarded value, which fails the is_object() test
  // like any other non-object.
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("user") || !body["user"].is_string() || !validUser(body["user"].get<std::string>())) {
    return std::nullopt;
  }
  return body;
}

// The first characters of a text, whole UTF-8 sequences only.
std::string opening(const std::string& text, size_t characters) {
  size_t i = 0;
  size_t count = 0;
  while (i < text.size() && count < characters) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xE4 shifted right by 4 is 0xE, so 3 bytes. A byte
    // that is no valid lead counts as one character. Cutting between sequences matters because
    // dump() throws on invalid UTF-8.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i += length;
    ++count;
  }
  // A truncated last sequence can carry i past the end, hence the min. The ellipsis appears when
  // text is left over, so exactly 20 characters with a limit of 20 get none.
  return text.substr(0, std::min(i, text.size())) + (i < text.size() ? "…" : "");
}

}  // namespace

FeedbackService::FeedbackService() : FeedbackService(Options{}) {}

FeedbackService::FeedbackService(Options options) : options_(std::move(options)) {}

FeedbackService::~FeedbackService() { stop(); }

std::chrono::steady_clock::time_point FeedbackService::now() const {
  return options_.now ? options_.now() : std::chrono::steady_clock::now();
}

// Both {"content":"hi"} and plain hi quote hi. A text such as 123 parses as JSON but is no object,
// so it is quoted unchanged.
std::string FeedbackService::demoReply(const std::string& content) {
  // The client's messages carry their text as a JSON object with "content"; others are the text.
  const nlohmann::json message = nlohmann::json::parse(content, nullptr, false);
  std::string text = content;
  if (message.is_object() && message.contains("content") && message["content"].is_string()) {
    text = message["content"].get<std::string>();
  }
  return "您好，您的反馈「" + opening(text, 20) + "」我们已经收到，客服会尽快处理，谢谢您的支持！";
}

// The handlers capture this, so the service must outlive the server they are mounted on.
void FeedbackService::mount(httplib::Server& server) {
  server.Get("/feedback/conversation",
             [this](const httplib::Request& request, httplib::Response& response) { handleConversation(request, response); });
  server.Post("/feedback/message",
              [this](const httplib::Request& request, httplib::Response& response) { handleMessage(request, response); });
  server.Post("/feedback/contact",
              [this](const httplib::Request& request, httplib::Response& response) { handleContact(request, response); });
}

int FeedbackService::listen(int port) {
  // Returns 0 when already running and leaves that server as it is.
  if (server_.isRunning()) return 0;
  ServerLimits limits;
  limits.maxBodyBytes = 64 << 10;
  auto server = std::make_unique<GuardedHttpServer>(limits);
  mount(*server);
  return server_.start(std::move(server), port);
}

void FeedbackService::stop() { server_.stop(); }

void FeedbackService::appendLocked(User& user, std::string type, std::string content) {
  user.entries.push_back(Entry{nextId_++, std::move(type), std::move(content)});
  // One entry is added per call, so dropping the oldest one is enough to keep the limit. Ids come
  // from a counter shared by all users and are not reused.
  if (user.entries.size() > kMaxEntriesPerUser) user.entries.erase(user.entries.begin());
}

void FeedbackService::deliverDueLocked(User& user) {
  const auto current = now();
  // Answers still waiting move to the front and due ones to the back. At time 10, answers due at
  // 12, 5 and 8 leave 12 waiting, while 5 and 8 are moved out, erased from the queue and appended
  // in order of due time. An answer due exactly now counts as due.
  auto due = std::stable_partition(user.replies.begin(), user.replies.end(),
                                   [&](const Scheduled& scheduled) { return scheduled.due > current; });
  std::vector<Scheduled> ready(std::make_move_iterator(due), std::make_move_iterator(user.replies.end()));
  user.replies.erase(due, user.replies.end());
  std::sort(ready.begin(), ready.end(), [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
  for (Scheduled& scheduled : ready) appendLocked(user, "dev_reply", demoReply(scheduled.answering));
}

nlohmann::json FeedbackService::conversation(const std::string& user) {
  nlohmann::json entries = nlohmann::json::array();
  std::lock_guard lock(mutex_);
  // Uses find so that reading an unknown user returns an empty list without creating a record that
  // would count towards kMaxUsers.
  auto found = users_.find(user);
  if (found != users_.end()) {
    deliverDueLocked(found->second);
    for (const Entry& entry : found->second.entries) {
      entries.push_back({{"id", entry.id}, {"type", entry.type}, {"content", entry.content}});
    }
  }
  return {{"entries", std::move(entries)}};
}

nlohmann::json FeedbackService::contact(const std::string& user) const {
  std::lock_guard lock(mutex_);
  auto found = users_.find(user);
  // An unknown user gives JSON null.
  return found == users_.end() ? nlohmann::json() : found->second.contact;
}

void FeedbackService::handleConversation(const httplib::Request& request, httplib::Response& response) {
  const std::string user = request.get_param_value("user");
  if (!validUser(user)) return reply(response, 400, {{"error", "a user identifier is required"}});
  reply(response, 200, conversation(user));
}

void FeedbackService::handleMessage(const httplib::Request& request, httplib::Response& response) {
  const std::optional<nlohmann::json> body = userBody(request);
  if (!body || !body->contains("content") || !(*body)["content"].is_string()) {
    return reply(response, 400, {{"error", "user and content are required"}});
  }
  std::string content = (*body)["content"].get<std::string>();
  if (content.empty() || content.size() > kMaxContentBytes) return reply(response, 400, {{"error", "content is empty or too long"}});
  const std::string name = (*body)["user"].get<std::string>();
  std::lock_guard lock(mutex_);
  // Checked before users_[name], which would create the record. At the limit new users are
  // refused, while known ones can go on posting.
  if (users_.find(name) == users_.end() && users_.size() >= kMaxUsers) return reply(response, 503, {{"error", "too many users"}});
  User& user = users_[name];
  // Due answers are appended first, so an answer to an earlier message stands before the new
  // message.
  deliverDueLocked(user);
  // Passes a copy, since the content is moved into the scheduled answer below.
  appendLocked(user, "user_reply", content);
  const int64_t id = user.entries.back().id;
  user.replies.push_back(Scheduled{now() + options_.replyDelay, std::move(content)});
  reply(response, 200, {{"id", id}});
}

void FeedbackService::handleContact(const httplib::Request& request, httplib::Response& response) {
  const std::optional<nlohmann::json> body = userBody(request);
  if (!body || !body->contains("contact") || !(*body)["contact"].is_object()) {
    return reply(response, 400, {{"error", "user and contact are required"}});
  }
  const std::string name = (*body)["user"].get<std::string>();
  std::lock_guard lock(mutex_);
  if (users_.find(name) == users_.end() && users_.size() >= kMaxUsers) return reply(response, 503, {{"error", "too many users"}});
  // Replaces the whole stored contact; fields of an earlier one are not merged in.
  users_[name].contact = (*body)["contact"];
  reply(response, 200, nlohmann::json::object());
}

}  // namespace qkl::devserver
