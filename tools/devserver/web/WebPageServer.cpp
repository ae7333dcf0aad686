#include "devserver/web/WebPageServer.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "devserver/http/GuardedServer.h"

namespace qkl::devserver {
namespace {

std::string escapeHtml(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

WebPageServer::WebPageServer() = default;
WebPageServer::~WebPageServer() { stop(); }

int WebPageServer::listenHttp(int port) { return start(std::make_unique<GuardedHttpServer>(limits_), port); }

int WebPageServer::listenHttps(const std::filesystem::path& certificate, const std::filesystem::path& key, int port) {
  return start(std::make_unique<GuardedHttpsServer>(limits_, certificate.c_str(), key.c_str()), port);
}

int WebPageServer::start(std::unique_ptr<httplib::Server> server, int port) {
  stop();
  mount(*server);
  int bound = 0;
  if (auto* https = dynamic_cast<GuardedHttpsServer*>(server.get())) {
    bound = https->bindLoopback("127.0.0.1", port);
  } else if (auto* http = dynamic_cast<GuardedHttpServer*>(server.get())) {
    bound = http->bindLoopback("127.0.0.1", port);
  }
  if (bound == 0) return 0;
  server_ = std::move(server);
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  port_ = bound;
  return bound;
}

void WebPageServer::stop() {
  if (!server_) return;
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

std::vector<std::string> WebPageServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void WebPageServer::mount(httplib::Server& server) {
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    const auto query = request.target.find('?');
    std::lock_guard lock(mutex_);
    requests_.push_back(request.path + (query == std::string::npos ? "" : request.target.substr(query)));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get(R"(/connect.*)", [](const httplib::Request& request, httplib::Response& response) {
    const auto query = request.target.find('?');
    const std::string text = query == std::string::npos ? "" : request.target.substr(query + 1);
    response.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>connect</title></head><body>"
                         "<pre id=\"query\">" + escapeHtml(text) + "</pre></body></html>",
                         "text/html; charset=utf-8");
  });
  server.Get(R"(/([a-z]+\.html))", [](const httplib::Request& request, httplib::Response& response) {
    // The name is one lower-case word: no path of the request's choosing reaches the disk.
    std::ifstream in(std::string(QKL_WEB_PAGES_DIR) + "/" + request.matches[1].str(), std::ios::binary);
    if (!in) {
      response.status = 404;
      return;
    }
    response.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                         "text/html; charset=utf-8");
  });
}

}  // namespace qkl::devserver
