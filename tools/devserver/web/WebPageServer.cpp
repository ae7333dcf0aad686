#include "devserver/web/WebPageServer.h"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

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
  return server_.start(std::move(server), port);
}

void WebPageServer::stop() { server_.stop(); }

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
  // A server's redirect to an app link, which no page may use to open the client's screens.
  server.Get("/applink", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("qkl://news?newsId=2");
  });
  // The news service's article pages: one page whatever the article ("?newsId=N").
  server.Get("/news/article.html", [](const httplib::Request&, httplib::Response& response) {
    std::ifstream in(std::string(QKL_WEB_PAGES_DIR) + "/article.html", std::ios::binary);
    response.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                         "text/html; charset=utf-8");
  });
  // The ranking's rules page, at the path the client asks for on the service's web host.
  server.Get("/apph5/bdgz.html", [](const httplib::Request&, httplib::Response& response) {
    std::ifstream in(std::string(QKL_WEB_PAGES_DIR) + "/bdgz.html", std::ios::binary);
    response.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                         "text/html; charset=utf-8");
  });
  // The score report page; its script fetches the report with the client's session token, which
  // travels in the body, never in the recorded query.
  server.Get("/project/report.php", [](const httplib::Request&, httplib::Response& response) {
    std::ifstream in(std::string(QKL_WEB_PAGES_DIR) + "/report.html", std::ios::binary);
    response.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                         "text/html; charset=utf-8");
  });
  server.Post("/project/report.json", [this](const httplib::Request& request, httplib::Response& response) {
    std::pair<bool, std::string> answer{false, "服务暂不可用"};
    const std::string token = request.get_param_value("token");
    if (token.empty()) {
      answer = {false, "请在客户端内打开"};
    } else if (scoreReports_) {
      answer = scoreReports_(token, request.get_param_value("userId"), request.get_param_value("examId"));
    }
    response.set_content(nlohmann::json{{"ok", answer.first}, {"text", answer.second}}.dump(), "application/json; charset=utf-8");
  });
  // The demo purchase: the token travels in the body, never in the recorded query.
  server.Post("/buy.json", [this](const httplib::Request& request, httplib::Response& response) {
    std::pair<bool, std::string> answer{false, "服务暂不可用"};
    const std::string token = request.get_param_value("token");
    if (token.empty()) {
      answer = {false, "请在客户端内开通"};
    } else if (purchases_) {
      answer = purchases_(token, request.get_param_value("service"));
    }
    response.set_content(nlohmann::json{{"ok", answer.first}, {"text", answer.second}}.dump(), "application/json; charset=utf-8");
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
