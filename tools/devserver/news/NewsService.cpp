/*
 * Answers news requests by name from demo data held in memory. asService hands out handle as a
 * callback; handle picks a branch by name, decodes the body, takes mutex_ and builds a reply from
 * data_, or gives nullopt for an unknown name. Comments and article actions go to writeComment and
 * action, which lock for themselves, so handle must not hold the mutex when it calls them. New
 * comments and collected entries are appended at the end, and the lists shown newest first walk
 * them backwards.
 */
#include "devserver/news/NewsService.h"

#include <algorithm>
#include <chrono>
#include <charconv>

#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/news/NewsTypes.h"
#include "protocol/vq/VqTypes.h"

namespace qkl::devserver {
namespace {

constexpr int32_t kVisitor = 7;

MessageServer::ServiceReply ok(std::shared_ptr<ProtocolStruct> body) { return {0, "", std::move(body), {}}; }
MessageServer::ServiceReply refuse(int32_t code, std::string message) { return {code, std::move(message), nullptr, {}}; }

// Counts UTF-8 code points by skipping continuation bytes, whose top two bits are 10. "评论" is six
// bytes but counts as 2, so the kMaxText limit does not shrink for Chinese text.
size_t characters(const std::string& text) {
  size_t count = 0;
  for (unsigned char byte : text) count += (byte & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// Only the four ASCII characters tested here count as blank; a full-width space is text. all_of is
// true for an empty range, so an empty string is blank as well.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
}

// The offset a page context carries (0 for none or a context of another kind).
size_t offsetOf(const std::shared_ptr<QKLCommonPageContext>& context) {
  if (!context || !context->member()) return 0;
  const std::string& text = *context->member();
  size_t value = 0;
  // The whole text must be one number that fits. "20" gives 20, while "20x", "-1", an empty text
  // or an overflowing number gives 0, which restarts the list at its first page.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::shared_ptr<QKLCommonPageContext> contextAt(size_t offset) {
  auto context = std::make_shared<QKLCommonPageContext>();
  context->setMember(std::to_string(offset));
  return context;
}

// The demo's starting likes plus one for each user who liked it here: a base of 3 with two likers
// gives 5. Unliking removes a liker and leaves the base as it is.
int64_t likeCount(const NewsDemo::Comment& comment) {
  return comment.baseLikes + static_cast<int64_t>(comment.likers.size());
}

// userId is the user who reads the comment, not its author, and decides only the isLiked flag.
std::shared_ptr<QKLNewsCommentDetail> commentRecord(const NewsDemo::Comment& comment, int64_t userId) {
  auto creator = std::make_shared<QKLUserChip>();
  creator->setUserId(comment.authorId);
  creator->setName(comment.name);
  creator->setSchool(comment.school);
  auto detail = std::make_shared<QKLNewsCommentDetail>();
  detail->setCommentId(comment.commentId);
  detail->setCreator(creator);
  detail->setCommentTime(comment.time);
  detail->setContent(comment.content);
  detail->setPraiseCount(likeCount(comment));
  detail->setIsLiked(comment.likers.count(userId) > 0);
  return detail;
}

}  // namespace

NewsService::NewsService(Options options) : options_(std::move(options)) {
  // Read from options_, because the parameter was already moved from in the initialiser list.
  int64_t now = options_.now;
  if (now == 0) {
    now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  }
  data_ = NewsDemo::make(now, options_.pictureBase);
}

MessageServer::Service NewsService::asService() {
  // The callback keeps a plain pointer to this object, so the service must outlive whatever holds
  // the callback.
  return [this](const std::string& name, const std::string& body, int64_t userId) { return handle(name, body, userId); };
}

std::vector<std::pair<int64_t, std::string>> NewsService::questions() const {
  std::lock_guard lock(mutex_);
  return questions_;
}

std::vector<int64_t> NewsService::commentIds(int64_t newsId) const {
  std::lock_guard lock(mutex_);
  std::vector<int64_t> ids;
  for (const auto& article : data_.articles) {
    // Deleted articles are not skipped here, unlike in article(). An unknown id gives an empty
    // list.
    if (article.newsId != newsId) continue;
    for (auto it = article.comments.rbegin(); it != article.comments.rend(); ++it) ids.push_back(it->commentId);
  }
  return ids;
}

int64_t NewsService::likes(int64_t newsId, int64_t commentId) const {
  std::lock_guard lock(mutex_);
  for (const auto& article : data_.articles) {
    if (article.newsId != newsId) continue;
    for (const auto& comment : article.comments) {
      if (comment.commentId == commentId) return likeCount(comment);
    }
  }
  return -1;
}

// Gives -1 when there is no lookup callback or no record for the user. It reads only the constant
// options_, so it needs no lock.
int32_t NewsService::roleOf(int64_t userId) const {
  std::shared_ptr<QKLUserInfo> user = options_.userInfo ? options_.userInfo(userId) : nullptr;
  return user ? user->role() : -1;
}

// The pointer leads into data_.articles and must not be kept after mutex_ is released. A deleted
// article gives nullptr just like an unknown one, which callers turn into kArticleGone.
NewsDemo::Article* NewsService::article(int64_t newsId) {
  for (auto& article : data_.articles) {
    if (article.newsId == newsId && !article.deleted) return &article;
  }
  return nullptr;
}

bool NewsService::isCollected(int64_t userId, int64_t newsId) const {
  return std::find(data_.collected.begin(), data_.collected.end(), std::make_pair(userId, newsId)) != data_.collected.end();
}

// Builds the article as userId sees it: the collected flag depends on the user, the rest is the
// same for everyone. The comment count is taken from the stored comments, so it follows posts and
// deletions without a counter of its own.
std::shared_ptr<QKLNews> NewsService::record(const NewsDemo::Article& article, int64_t userId) const {
  auto news = std::make_shared<QKLNews>();
  news->setNewsId(article.newsId);
  news->setTitle(article.title);
  news->setBrowseCount(article.browseCount);
  news->setCommentCount(static_cast<int64_t>(article.comments.size()));
  news->setType(article.type);
  news->setIsCollected(isCollected(userId, article.newsId));
  news->setBannerUrl(article.bannerUrl);
  news->setSummary(article.summary);
  news->setPublicTime(article.publicTime);
  news->setH5Url(options_.articlePage + "?newsId=" + std::to_string(article.newsId));
  news->setPraiseCount(article.praiseCount);
  return news;
}

std::optional<MessageServer::ServiceReply> NewsService::handle(const std::string& name, const std::string& body,
                                                              int64_t userId) {
  if (name == "VQGetNewsCategoryListReq" || name == "GetNewsCategoryListReq") {
    auto request = MessageServer::decodeRequest<VQGetNewsCategoryListReq>(body);
    // Both request names are decoded as the same type, and isHome alone chooses between the short
    // and the full list.
    const bool home = request->isHome();
    auto list = std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>();
    std::lock_guard lock(mutex_);
    for (const auto& category : data_.categories) {
      // The home list holds the home categories and ends with the way to all of them; the full
      // list holds every category and no such entry.
      if (home && !category.home && category.key != "moreTopicItem") continue;
      if (!home && category.key == "moreTopicItem") continue;
      auto plugin = std::make_shared<VQPlugin>();
      plugin->setKey(category.key);
      plugin->setTitle(category.title);
      plugin->setIconUrl(category.iconUrl);
      plugin->setJumpUrl(category.jumpUrl);
      // A category with neither a subtitle nor a time gets no count object at all, rather than an
      // empty one.
      if (!category.subtitle.empty() || category.time != 0) {
        auto count = std::make_shared<VQCount>();
        count->setKey(category.key);
        count->setType(3);
        count->setContent(category.subtitle);
        count->setTime(category.time);
        plugin->setCount(count);
      }
      list->push_back(plugin);
    }
    auto reply = std::make_shared<VQGetNewsCategoryListRsp>();
    reply->setCategoryList(list);
    return ok(reply);
  }
  if (name == "GetNewsTop10Req") {
    std::lock_guard lock(mutex_);
    std::vector<const NewsDemo::Article*> live;
    for (const auto& article : data_.articles) {
      if (!article.deleted) live.push_back(&article);
    }
    // Sorts pointers, so the order of data_.articles stays untouched. The stable sort keeps
    // articles with equal browse counts in their stored order.
    std::stable_sort(live.begin(), live.end(), [](auto* a, auto* b) { return a->browseCount > b->browseCount; });
    auto list = std::make_shared<std::vector<std::shared_ptr<QKLNews>>>();
    for (size_t i = 0; i < live.size() && i < 10; ++i) list->push_back(record(*live[i], userId));
    auto reply = std::make_shared<QKLGetNewsTop10Rsp>();
    reply->setNewsList(list);
    return ok(reply);
  }
  if (name == "GetNewsListPageReq") {
    auto request = MessageServer::decodeRequest<QKLGetNewsListPageReq>(body);
    std::lock_guard lock(mutex_);
    std::vector<const NewsDemo::Article*> rows;
    if (request->actionType() == 2) {
      // Collecting appends to the end, so the backward walk lists the latest collected article
      // first. Entries of deleted articles stay stored but are left out, as article() does not
      // find them.
      for (auto it = data_.collected.rbegin(); it != data_.collected.rend(); ++it) {
        if (it->first != userId) continue;
        if (const NewsDemo::Article* found = article(it->second)) rows.push_back(found);
      }
    } else {
      for (const auto& article : data_.articles) {
        if (article.deleted) continue;
        // A category id of 0 or less means no filter: articles of all categories are listed.
        if (request->categoryId() > 0 && article.categoryId != request->categoryId()) continue;
        rows.push_back(&article);
      }
    }
    const size_t pageSize = request->pageSize() > 0 ? static_cast<size_t>(request->pageSize()) : kPageSize;
    // The offset is clamped to the row count, so one past the end gives an empty page instead of
    // reading out of range. With 23 rows, page size 10 and offset 20, from is 20 and to is 23;
    // hasMore is false and the next context carries "23".
    const size_t from = std::min(offsetOf(request->context()), rows.size());
    const size_t to = std::min(from + pageSize, rows.size());
    auto page = std::make_shared<std::vector<std::shared_ptr<QKLNews>>>();
    for (size_t i = from; i < to; ++i) page->push_back(record(*rows[i], userId));
    auto reply = std::make_shared<QKLGetNewsListPageRsp>();
    reply->setNewsListPage(page);
    reply->setHasMore(to < rows.size());
    reply->setContext(contextAt(to));
    return ok(reply);
  }
  if (name == "GetNewsDetailReq") {
    auto request = MessageServer::decodeRequest<QKLGetNewsDetailReq>(body);
    std::lock_guard lock(mutex_);
    NewsDemo::Article* found = article(request->newsId());
    if (!found) return refuse(kArticleGone, "本文章已被删除");
    // Counted before the record is built, so the reply already includes this view.
    found->browseCount += 1;
    auto reply = std::make_shared<QKLGetNewsDetailRsp>();
    reply->setNewsDetail(record(*found, userId));
    return ok(reply);
  }
  if (name == "GetNewsCommentListReq") {
    auto request = MessageServer::decodeRequest<QKLGetNewsCommentListReq>(body);
    std::lock_guard lock(mutex_);
    NewsDemo::Article* found = article(request->newsId());
    if (!found) return refuse(kArticleGone, "本文章已被删除");
    std::vector<const NewsDemo::Comment*> rows;
    // Comments are stored in posting order; this gives the newest-first order that the plain list
    // uses and the hot list starts from.
    for (auto it = found->comments.rbegin(); it != found->comments.rend(); ++it) rows.push_back(&*it);
    if (request->actType() == 2) {
      // Hot: the most liked first, newer first among equals; only liked comments count as hot.
      std::erase_if(rows, [](auto* c) { return likeCount(*c) == 0; });
      // Must be a stable sort, since that keeps the reversed order among equals. Likes of 2, 5 and
      // 2, newest first, become 5, then the newer 2, then the older 2.
      std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return likeCount(*a) > likeCount(*b); });
    }
    const size_t from = std::min(offsetOf(request->context()), rows.size());
    const size_t to = std::min(from + kPageSize, rows.size());
    auto page = std::make_shared<std::vector<std::shared_ptr<QKLNewsCommentDetail>>>();
    for (size_t i = from; i < to; ++i) page->push_back(commentRecord(*rows[i], userId));
    auto reply = std::make_shared<QKLGetNewsCommentListRsp>();
    reply->setCommentList(page);
    reply->setHasMore(to < rows.size());
    reply->setContext(contextAt(to));
    return ok(reply);
  }
  if (name == "PostWriteCommentReq") return writeComment(body, userId);
  if (name == "PostNewsActionReq") return action(body, userId);
  if (name == "PostQuestionReq") {
    auto request = MessageServer::decodeRequest<QKLPostQuestionReq>(body);
    const std::string text = request->question().value_or("");
    // A missing question was turned into an empty text above, so it is refused here too. A text of
    // 600 spaces gets this message, not the length one.
    if (text.empty() || blank(text)) return refuse(kBadText, "问题不能为空");
    if (characters(text) > kMaxText) return refuse(kBadText, "问题不能超过500字");
    // The text checks touch no shared data, so the lock is taken only once there is something to
    // store.
    std::lock_guard lock(mutex_);
    questions_.emplace_back(userId, text);
    return ok(std::make_shared<QKLPostQuestionRsp>());
  }
  return std::nullopt;
}

MessageServer::ServiceReply NewsService::writeComment(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLPostWriteCommentReq>(body);
  // The full user record is fetched instead of roleOf because the name and school are copied into
  // the comment further down. A user without a record is refused like a visitor.
  std::shared_ptr<QKLUserInfo> user = options_.userInfo ? options_.userInfo(userId) : nullptr;
  if (!user || user->role() == kVisitor) return refuse(kNotAllowed, "游客不能发表评论");
  const std::string text = request->comment().value_or("");
  if (text.empty() || blank(text)) return refuse(kBadText, "评论不能为空");
  if (characters(text) > kMaxText) return refuse(kBadText, "评论不能超过500字");
  std::lock_guard lock(mutex_);
  NewsDemo::Article* found = article(request->newsId());
  if (!found) return refuse(kArticleGone, "本文章已被删除");
  NewsDemo::Comment comment;
  // The counter only grows, so the id of a deleted comment is not given out again.
  comment.commentId = nextCommentId_++;
  comment.authorId = userId;
  comment.name = user->nickName().value_or("");
  comment.school = user->schoolName().value_or("");
  comment.content = text;
  comment.time = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Must go to the end: commentIds and the comment list take stored order as age.
  found->comments.push_back(comment);
  auto reply = std::make_shared<QKLPostWriteCommentRsp>();
  reply->setCommentDetail(commentRecord(comment, userId));
  MessageServer::ServiceReply answer = ok(reply);
  // A comment earns credits: the reply's header carries the reward's text.
  answer.ext["pointCard"] = kCommentReward;
  return answer;
}

// Action types: 1 deletes a comment, 2 likes and 3 unlikes one, 4 collects and 5 uncollects the
// article. The first three name their comment in extraId; the last two ignore it.
MessageServer::ServiceReply NewsService::action(const std::string& body, int64_t userId) {
  auto request = MessageServer::decodeRequest<QKLPostNewsActionReq>(body);
  const int16_t type = request->actionType();
  if (type < 1 || type > 5) return refuse(kNotAllowed, "不支持的操作");
  // The role is looked up before the lock is taken, so the userInfo callback does not run with
  // mutex_ held.
  if ((type == 2 || type == 3) && roleOf(userId) == kVisitor) return refuse(kNotAllowed, "游客不能点赞");
  std::lock_guard lock(mutex_);
  NewsDemo::Article* found = article(request->newsId());
  if (!found) return refuse(kArticleGone, "本文章已被删除");
  if (type == 4 || type == 5) {
    const auto entry = std::make_pair(userId, request->newsId());
    // Removing the entry first keeps at most one per user and article. Collecting again therefore
    // moves the article to the front of the user's list, and uncollecting one that was not
    // collected changes nothing.
    std::erase(data_.collected, entry);
    if (type == 4) data_.collected.push_back(entry);
    return ok(std::make_shared<QKLPostNewsActionRsp>());
  }
  auto comment = std::find_if(found->comments.begin(), found->comments.end(),
                              [&](const NewsDemo::Comment& c) { return c.commentId == request->extraId(); });
  if (comment == found->comments.end()) return refuse(kNoComment, "评论不存在");
  if (type == 1) {
    if (comment->authorId != userId) return refuse(kNotAllowed, "只能删除自己的评论");
    // erase keeps the order of the remaining comments, which the newest-first lists depend on.
    found->comments.erase(comment);
  } else if (type == 2) {
    // Liking twice leaves one entry, so the repeat succeeds without changing the count.
    comment->likers.insert(userId);
  } else {
    // Erasing a user who is not among the likers does nothing, so a repeated unlike is harmless to
    // the count.
    comment->likers.erase(userId);
  }
  return ok(std::make_shared<QKLPostNewsActionRsp>());
}

}  // namespace qkl::devserver
