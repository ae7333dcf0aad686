#ifndef QKL_TOOLS_DEVSERVER_WEB_WEBPAGESERVER_H_
#define QKL_TOOLS_DEVSERVER_WEB_WEBPAGESERVER_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/http/LoopbackServer.h"
#include "devserver/http/ServerLimits.h"

namespace httplib {
class Server;
}

namespace qkl::devserver {

// Demo web pages for the in-app browser, over HTTP or HTTPS on loopback: the files of pages/
// ("/bridge.html" calls every bridge handler, "/plain.html" and "/second.html" are plain pages
// with links, "/frames.html?inner=ADDRESS" holds a page in a frame and lists what reaches it,
// "/intruder.html" tries the bridge from a frame), "/news/article.html", the news service's
// article page, whose link asks the client for the comments and which counts the client's
// "reloadComment" calls in window.reloadCount, "/applink", which redirects to an app link,
// and "/connect..." on the open platform, which answers a page showing the query that reached it,
// and the score report page "/project/report.php?examId=N&userId=N", which asks the client for the
// session token through the bridge and posts it to "/project/report.json" to fetch what it shows,
// and the demo buy page "/buy.html?service=base|review", which on a tap posts the session token to
// "/buy.json" to open the service for its user, then tells the client through the bridge.
// Every request's path and query are recorded.
// Thread-safe.
class WebPageServer {
 public:
  WebPageServer();
  ~WebPageServer();

  // Listens on 127.0.0.1 (`port` 0: any free port); returns the port, 0 on failure.
  int listenHttp(int port = 0);
  // The same over HTTPS with the given certificate and key (PEM files).
  int listenHttps(const std::filesystem::path& certificate, const std::filesystem::path& key, int port = 0);
  void stop();
  int port() const { return server_.port(); }

  // What the score report page shows for a session token and the page's `userId` and `examId`
  // (texts as the page sent them): true with the text, or false with the reason shown instead.
  using ScoreReportSource =
      std::function<std::pair<bool, std::string>(const std::string& token, const std::string& userId, const std::string& examId)>;
  // Before listening. None: every score report page shows an error.
  void setScoreReportSource(ScoreReportSource source) { scoreReports_ = std::move(source); }

  // Opens a service for the user of a session token ("base": the school-home service of notices,
  // homework and behaviour reports; "review": the homework review service): true with the text the
  // page shows, or false with the reason.
  using PurchaseSink = std::function<std::pair<bool, std::string>(const std::string& token, const std::string& service)>;
  // Before listening. None: every purchase fails.
  void setPurchaseSink(PurchaseSink sink) { purchases_ = std::move(sink); }

  // "<path>?<query>" of every request so far, in arrival order.
  std::vector<std::string> requests() const;

 private:
  int start(std::unique_ptr<httplib::Server> server, int port);
  void mount(httplib::Server& server);

  ServerLimits limits_;
  LoopbackServer server_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  ScoreReportSource scoreReports_;
  PurchaseSink purchases_;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_WEB_WEBPAGESERVER_H_
