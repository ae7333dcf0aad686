/*
 * Fetches a device token over HTTP, registers it, and then keeps a long poll going that feeds
 * notifications to a handler. A successful registerDevice() reply stores the token and starts
 * poll(); each answer goes to handlePoll(), which polls again at once or after a delay until
 * stop() clears polling_. The changing state sits under mutex_, which is released before requests
 * are sent and callbacks run. The registration and poll callbacks hold weak references, so a
 * pending request does not keep the client alive.
 */
#include "platform/LinuxPushClient.h"

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "platform/JsonRequest.h"

namespace qkl {
namespace {

// Decodes 2 to 256 lowercase hex digits and gives none for an odd length, an uppercase letter or
// any other character. Each digit shifts the value left by 4 bits: "1f" becomes 1, then 16 | 15 =
// 31.
std::optional<Bytes> unhex(const std::string& text) {
  if (text.empty() || text.size() % 2 != 0 || text.size() > 256) return std::nullopt;
  Bytes bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = text[j];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
      else return std::nullopt;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

Error endpointError(const std::string& reason) { return Error{kAppErrorDomain, -1, reason, {}}; }

Error endpointStatusError(int status) { return endpointError("push endpoint answered " + std::to_string(status)); }

}  // namespace

// The constructor is private, so std::make_shared cannot be used. The object must be owned by a
// shared_ptr because weak_from_this() is used for the callbacks.
std::shared_ptr<LinuxPushClient> LinuxPushClient::create(std::shared_ptr<HttpClient> http, std::string endpoint) {
  return std::shared_ptr<LinuxPushClient>(new LinuxPushClient(std::move(http), std::move(endpoint)));
}

LinuxPushClient::LinuxPushClient(std::shared_ptr<HttpClient> http, std::string endpoint)
    : http_(std::move(http)), endpoint_(std::move(endpoint)) {}

LinuxPushClient::~LinuxPushClient() { stop(); }

// Clearing polling_ before the cancel means a reply that still arrives is dropped by handlePoll()
// instead of starting another poll. The cancel runs outside the lock, so code it triggers may take
// mutex_.
void LinuxPushClient::stop() {
  std::shared_ptr<HttpTask> task;
  {
    std::lock_guard lock(mutex_);
    polling_ = false;
    task = std::move(pollTask_);
  }
  if (task) task->cancel();
}

void LinuxPushClient::startApp(uint64_t accessId, const std::string&) {
  std::lock_guard lock(mutex_);
  accessId_ = accessId;
}

void LinuxPushClient::setReregistrationCallback(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  reregister_ = std::move(callback);
}

// The token is set only by a successful registration and stop() does not clear it, so this stays
// false after polling ends.
bool LinuxPushClient::isUnRegisterStatus() const {
  std::lock_guard lock(mutex_);
  return token_.empty();
}

// Sends nothing by itself: the account, like the channel and access id, travels with the next
// registerDevice().
void LinuxPushClient::setAccount(const std::string& account) {
  std::lock_guard lock(mutex_);
  account_ = account;
}

void LinuxPushClient::handleLaunching(const nlohmann::json&, Done done) {
  if (done) done(std::nullopt);
}

void LinuxPushClient::setChannel(const std::string& channel) {
  std::lock_guard lock(mutex_);
  channel_ = channel;
}

std::optional<std::string> LinuxPushClient::deviceTokenString(const Bytes& deviceToken) const {
  if (deviceToken.empty()) return std::nullopt;
  return hexString(deviceToken);
}

// The callback runs only for a reply with a valid hex token. Failed requests and unusable replies
// are logged and do not reach the caller.
void LinuxPushClient::registerForRemoteNotifications(std::function<void(const Bytes& token)> token) {
  if (endpoint_.empty() || !http_) return;
  auto main = requireMainQueue("LinuxPushClient");
  if (!main) return;
  http_->send(jsonPost(endpoint_ + "/push/device", nlohmann::json::object()), *main,
              [token = std::move(token)](HttpResponse response, std::optional<Error> error) {
                if (auto failure = statusError(response, error, endpointStatusError)) {
                  QKL_LOG_WARNING("push device token failed: {}", failure->reason);
                  return;
                }
                // With exceptions turned off, malformed text parses to a discarded value, which is
                // not an object, and so ends in the warning below.
                const auto reply = nlohmann::json::parse(toString(response.body), nullptr, false);
                std::optional<Bytes> bytes;
                if (reply.is_object() && reply.contains("token") && reply["token"].is_string()) {
                  bytes = unhex(reply["token"].get<std::string>());
                }
                if (!bytes) {
                  QKL_LOG_WARNING("push endpoint sent no device token");
                  return;
                }
                if (token) token(*bytes);
              });
}

void LinuxPushClient::registerDevice(const Bytes& deviceToken, Done done) {
  auto main = requireMainQueue("LinuxPushClient");
  // Every unmet precondition gives the same error, so "no push endpoint" can also mean an empty
  // device token or no main queue. done then runs before this method returns.
  if (endpoint_.empty() || !http_ || !main || deviceToken.empty()) {
    if (done) done(endpointError("no push endpoint"));
    return;
  }
  nlohmann::json body;
  {
    std::lock_guard lock(mutex_);
    body = {{"token", hexString(deviceToken)}, {"account", account_}, {"accessId", accessId_}, {"channel", channel_}};
  }
  std::weak_ptr<LinuxPushClient> weak = weak_from_this();
  const std::string token = hexString(deviceToken);
  http_->send(jsonPost(endpoint_ + "/push/register", body), *main,
              [weak, token, done = std::move(done)](HttpResponse response, std::optional<Error> error) {
                auto failure = statusError(response, error, endpointStatusError);
                if (auto self = weak.lock(); self && !failure) {
                  bool start = false;
                  {
                    std::lock_guard lock(self->mutex_);
                    self->token_ = token;
                    // Only the reply that turns polling_ from false to true starts the loop. A
                    // repeated registration just replaces the token, which the running loop uses
                    // from its next request on.
                    start = !self->polling_;
                    self->polling_ = true;
                  }
                  if (start) self->poll();
                }
                // Runs even when the client is already gone, since done belongs to the callback
                // and not to the client.
                if (done) done(failure);
              });
}

void LinuxPushClient::poll() {
  auto main = requireMainQueue("LinuxPushClient");
  if (!main) return;
  HttpRequest request;
  request.method = HttpMethod::kGet;
  {
    std::lock_guard lock(mutex_);
    // A retry that was queued before stop() ends here.
    if (!polling_) return;
    request.url = endpoint_ + "/push/poll?token=" + token_;
  }
  // 20 + 10 = 30 s, which leaves room for an answer that comes at the very end of the poll wait.
  request.timeout = kPollWait + std::chrono::seconds(10);
  std::weak_ptr<LinuxPushClient> weak = weak_from_this();
  auto task = http_->send(std::move(request), *main, [weak](HttpResponse response, std::optional<Error> error) {
    if (auto self = weak.lock()) self->handlePoll(response, error);
  });
  std::lock_guard lock(mutex_);
  if (polling_) pollTask_ = std::move(task);
}

void LinuxPushClient::handlePoll(const HttpResponse& response, const std::optional<Error>& error) {
  std::function<void(const nlohmann::json&)> handler;
  {
    std::lock_guard lock(mutex_);
    pollTask_.reset();
    if (!polling_) return;
    // Copied so that it can be called without the lock; a handler may then call stop() or
    // setNotificationHandler() without deadlock.
    handler = handler_;
  }
  std::optional<Error> failure = statusError(response, error, endpointStatusError);
  if (!failure) {
    const auto payloads = nlohmann::json::parse(toString(response.body), nullptr, false);
    if (!payloads.is_array()) {
      failure = endpointError("push poll reply is not a list");
    } else {
      // An empty array is a normal answer: nothing is delivered and the next poll starts at once.
      for (const auto& payload : payloads) {
        if (!payload.is_object()) {
          QKL_LOG_WARNING("push poll: dropped a notification that is not an object");
          continue;
        }
        if (handler) handler(payload);
      }
    }
  }
  if (!failure) {
    // poll() checks polling_ again, so a handler that called stop() ends the loop here.
    poll();
    return;
  }
  QKL_LOG_WARNING("push poll failed: {}", failure->reason);
  auto main = requireMainQueue("LinuxPushClient");
  if (!main) return;
  std::weak_ptr<LinuxPushClient> weak = weak_from_this();
  // The delay keeps a failing endpoint from being asked in a tight loop. The weak reference lets
  // the client be destroyed while the retry waits.
  main->postAfter(kRetryDelay, [weak] {
    if (auto self = weak.lock()) self->poll();
  });
}

void LinuxPushClient::setNotificationHandler(std::function<void(const nlohmann::json& payload)> handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LinuxPushClient::setApplicationIconBadgeNumber(int64_t number) {
  std::lock_guard lock(mutex_);
  badge_ = number;
}

int64_t LinuxPushClient::applicationIconBadgeNumber() const {
  std::lock_guard lock(mutex_);
  return badge_;
}

}  // namespace qkl
