#ifndef QKL_TOOLS_DEVSERVER_NEWS_NEWSDEMO_H_
#define QKL_TOOLS_DEVSERVER_NEWS_NEWSDEMO_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qkl::devserver {

// The news service's demo data: categories, articles and their comments as the service starts.
struct NewsDemo {
  struct Category {
    int64_t id = 0;
    std::string key;
    std::string title;
    std::string subtitle;
    std::string iconUrl;
    std::string jumpUrl;
    int64_t time = 0;
    bool home = true;
  };
  struct Comment {
    int64_t commentId = 0;
    int64_t authorId = 0;
    std::string name;
    std::string school;
    std::string content;
    int64_t time = 0;
    std::set<int64_t> likers;
    int64_t baseLikes = 0;  // likes of people outside the demo accounts
  };
  struct Article {
    int64_t newsId = 0;
    int64_t categoryId = 0;
    std::string title;
    std::string summary;
    std::string bannerUrl;
    int16_t type = 0;
    int64_t browseCount = 0;
    int64_t praiseCount = 0;
    int64_t publicTime = 0;
    bool deleted = false;
    std::vector<Comment> comments;  // oldest first
  };

  std::vector<Category> categories;  // home topics first, then the rest
  std::vector<Article> articles;     // newest first within each category
  std::vector<std::pair<int64_t, int64_t>> collected;  // (user id, news id), oldest first

  // The demo set; `now` is seconds since 1970, `pictureBase` prefixes the covers.
  static NewsDemo make(int64_t now, const std::string& pictureBase);
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_NEWS_NEWSDEMO_H_
