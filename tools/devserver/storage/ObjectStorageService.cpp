/*
 * Keeps uploaded objects in memory under bucket and key, and serves them back over HTTP. A put
 * passes through the address, signature and size checks, then the injected faults and the hold,
 * before it is stored. Handlers and the test-facing methods share one mutex, and one condition
 * variable tells waiters of stored objects, held puts and release. Tests set a fault or a hold
 * before the upload, then wait or read the record of puts.
 */
#include "devserver/storage/ObjectStorageService.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "devserver/http/GuardedServer.h"
#include "platform/ObjectStorageSignature.h"

namespace qkl::devserver {
namespace {

void refuse(httplib::Response& response, int status, const std::string& code, const std::string& message) {
  response.status = status;
  response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>" + message +
                           "</Message></Error>\n",
                       "application/xml");
}

}  // namespace

ObjectStorageService::ObjectStorageService(Options options) : options_(std::move(options)) {}

ObjectStorageService::~ObjectStorageService() { stop(); }

void ObjectStorageService::mount(httplib::Server& server) {
  server.Put(R"(/(.+))", [this](const httplib::Request& request, httplib::Response& response) { handlePut(request, response); });
  server.Get(R"(/(.+))", [this](const httplib::Request& request, httplib::Response& response) { handleGet(request, response); });
  // Tests outside the process (the acceptance flows) switch the put faults here:
  // "count" puts (0 clears) are answered with "status" (default 500).
  server.Post("/_faults/puts", [this](const httplib::Request& request, httplib::Response& response) {
    // A missing or non-numeric count makes std::stoi throw and ends in the 400 below, as does a
    // number too large for int. Only the status may be left out.
    int count = 0;
    int status = 500;
    try {
      count = std::stoi(request.get_param_value("count"));
      if (request.has_param("status")) status = std::stoi(request.get_param_value("status"));
    } catch (const std::exception&) {
      refuse(response, 400, "InvalidArgument", "count and status are numbers");
      return;
    }
    if (count < 0 || status < 400 || status > 599) {
      refuse(response, 400, "InvalidArgument", "count is not negative and status is an error status");
      return;
    }
    failNextPuts(count, status);
    response.status = 204;
  });
}

// A call while the server runs changes nothing and returns 0, not the port in use.
int ObjectStorageService::listen(int port) {
  if (server_.isRunning()) return 0;
  // The server's usual limits, with bodies up to the largest object.
  ServerLimits limits;
  // The extra byte leaves room for a body just over the limit to get handlePut's own
  // EntityTooLarge answer.
  limits.maxBodyBytes = options_.maxObjectSize + 1;
  auto server = std::make_unique<GuardedHttpServer>(limits);
  mount(*server);
  return server_.start(std::move(server), port);
}

void ObjectStorageService::stop() {
  // A held put blocks its worker in handlePut until holding ends, so the release must come before
  // the server is stopped.
  holdPuts(false);
  server_.stop();
}

std::optional<std::pair<std::string, std::string>> ObjectStorageService::address(const httplib::Request& request) const {
  const std::string path = request.path.size() > 1 ? request.path.substr(1) : std::string();
  if (path.empty()) return std::nullopt;
  const std::string host = request.get_header_value("Host");
  const std::string label = host.substr(0, host.find('.'));
  if (host.find('.') != std::string::npos && options_.buckets.count(label) != 0) {
    return std::pair{label, path};
  }
  const size_t slash = path.find('/');
  if (slash != std::string::npos && slash + 1 < path.size() && options_.buckets.count(path.substr(0, slash)) != 0) {
    return std::pair{path.substr(0, slash), path.substr(slash + 1)};
  }
  return std::nullopt;
}

std::string ObjectStorageService::checkSignature(const httplib::Request& request, const std::string& bucket,
                                                 const std::string& key) const {
  const auto credential = ObjectStorageSignature::parseAuthorization(request.get_header_value("Authorization"));
  if (!credential) return "missing or malformed Authorization";
  if (credential->accessKeyId != options_.accessKeyId) return "unknown access key id";
  const std::string date = request.get_header_value("Date");
  const auto sent = ObjectStorageSignature::parseHttpDate(date);
  if (!sent) return "missing or malformed Date";
  // The difference counts in both directions, so a clock running ahead is refused like one behind.
  // With the default of 900 seconds, exactly 900 still passes.
  const auto skew = std::chrono::abs(std::chrono::system_clock::now() - *sent);
  if (skew > options_.maxClockSkew) return "request time too skewed";
  // The Date goes in as the text that was sent, not reformatted from the parsed time, because the
  // signature covers the exact characters.
  const ObjectStorageSignature::Parts parts{request.method, request.get_header_value("Content-MD5"),
                                            request.get_header_value("Content-Type"), date, bucket, key};
  if (ObjectStorageSignature::sign(options_.accessKeySecret, parts) != credential->signature) {
    return "signature does not match";
  }
  return {};
}

void ObjectStorageService::handlePut(const httplib::Request& request, httplib::Response& response) {
  const auto target = address(request);
  // Takes the mutex itself, so it must be called without holding it. A put without a known bucket
  // is recorded under an empty bucket with its whole path as the key.
  auto record = [&](int status) {
    std::lock_guard lock(mutex_);
    puts_.push_back({target ? target->first : "", target ? target->second : request.path, status});
    changed_.notify_all();
  };
  if (!target) {
    refuse(response, 404, "NoSuchBucket", "The specified bucket does not exist.");
    return record(404);
  }
  if (std::string reason = checkSignature(request, target->first, target->second); !reason.empty()) {
    refuse(response, 403, "SignatureDoesNotMatch", reason);
    return record(403);
  }
  if (request.body.size() > options_.maxObjectSize) {
    refuse(response, 400, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size.");
    return record(400);
  }
  std::unique_lock lock(mutex_);
  // Reached only after the checks above, so a badly signed or oversized put does not use up an
  // injected fault. A fault also comes before the hold: a failing put neither waits nor takes a
  // let-through place.
  if (failCount_ > 0) {
    --failCount_;
    const int status = failStatus_;
    // record() locks the same non-recursive mutex and would deadlock if it were still held here.
    lock.unlock();
    refuse(response, status, "InjectedFault", "injected by the test");
    return record(status);
  }
  // After holdPuts(true, 2) the first two puts go straight on to be stored and the third waits.
  if (holding_ && letThrough_ > 0) {
    --letThrough_;
  } else if (holding_) {
    ++held_;
    // Wakes waitForHeld(), which shares the condition variable. The wait below gives up the mutex,
    // so other requests and the test's calls go on meanwhile.
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
    --held_;
  }
  // Storing and recording happen under one lock, so a reader who sees the object also finds its
  // 200 record. A put to an existing key replaces the object.
  objects_[*target] = Object{request.get_header_value("Content-Type"), request.body};
  puts_.push_back({target->first, target->second, 200});
  changed_.notify_all();
  response.status = 200;
}

void ObjectStorageService::putObject(const std::string& bucket, const std::string& key, std::string contentType,
                                     std::string body) {
  // Skips the signature, size, fault and hold steps of handlePut, and does not check that the
  // bucket is configured.
  std::lock_guard lock(mutex_);
  objects_[{bucket, key}] = Object{std::move(contentType), std::move(body)};
  changed_.notify_all();
}

void ObjectStorageService::handleGet(const httplib::Request& request, httplib::Response& response) const {
  const auto target = address(request);
  std::lock_guard lock(mutex_);
  auto it = target ? objects_.find(*target) : objects_.end();
  // A picture asked for with the image service's processing suffix ("key@100h_100w_...") is
  // answered with the picture as stored.
  if (it == objects_.end() && target && target->second.find('@') != std::string::npos) {
    it = objects_.find({target->first, target->second.substr(0, target->second.find('@'))});
  }
  if (it == objects_.end()) {
    refuse(response, 404, "NoSuchKey", "The specified key does not exist.");
    return;
  }
  response.status = 200;
  response.set_content(it->second.body, it->second.contentType.empty() ? "application/octet-stream" : it->second.contentType);
}

std::optional<ObjectStorageService::Object> ObjectStorageService::object(const std::string& bucket,
                                                                         const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find({bucket, key});
  if (it == objects_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ObjectStorageService::keys(const std::string& bucket) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // The map is ordered by bucket and then key, which gives the sorted result without a sort.
  for (const auto& [address, object] : objects_) {
    if (address.first == bucket) out.push_back(address.second);
  }
  return out;
}

std::vector<ObjectStorageService::PutRecord> ObjectStorageService::puts() const {
  std::lock_guard lock(mutex_);
  return puts_;
}

void ObjectStorageService::failNextPuts(int count, int status) {
  std::lock_guard lock(mutex_);
  // Replaces whatever remains of an earlier call rather than adding to it; a count of 0 ends the
  // faults.
  failCount_ = count;
  failStatus_ = status;
}

void ObjectStorageService::holdPuts(bool hold, size_t letThrough) {
  std::lock_guard lock(mutex_);
  holding_ = hold;
  // Each call sets the allowance anew, so unused let-through places do not carry over.
  letThrough_ = letThrough;
  changed_.notify_all();
}

size_t ObjectStorageService::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool ObjectStorageService::waitForHeld(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before waiting, so puts already held count at once. Released puts no
  // longer count.
  return changed_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

bool ObjectStorageService::waitForObjects(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // Counts distinct keys over all the buckets, including those from putObject(); overwriting an
  // object does not raise the number.
  return changed_.wait_for(lock, timeout, [&] { return objects_.size() >= count; });
}

}  // namespace qkl::devserver
