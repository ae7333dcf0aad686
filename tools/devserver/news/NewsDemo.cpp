/*
 * Builds the news demo set in one pass: categories, then articles, then comments and collected
 * pairs that refer to articles by position or id. Times are offsets back from the `now` passed in,
 * and counts and picture names are computed from running ids, so equal arguments give equal data.
 * The order of the steps matters, because ids come from counters and later steps index into the
 * articles already added.
 */
#include "devserver/news/NewsDemo.h"

namespace qkl::devserver {

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr int64_t kTeacherWang = 20001;
constexpr int64_t kParentLi = 20011;
constexpr int64_t kVisitorZhao = 20031;

}  // namespace

NewsDemo NewsDemo::make(int64_t now, const std::string& pictureBase) {
  NewsDemo demo;
  const char* titles[] = {"家庭教育", "校园动态", "升学指南", "健康成长", "亲子阅读", "安全教育", "兴趣培养"};
  const char* subtitles[] = {"陪伴孩子成长的每一天", "学校里的新鲜事", "小升初、中考政策解读", "饮食、睡眠与运动",
                             "每周一本好书",         "防溺水、防诈骗",   "发现孩子的天赋"};
  for (int64_t i = 0; i < 7; ++i) {
    Category category;
    category.id = i + 1;
    category.key = "news.category" + std::to_string(i + 1);
    category.title = titles[i];
    category.subtitle = subtitles[i];
    category.iconUrl = pictureBase + "topic" + std::to_string(i + 1) + ".png";
    category.jumpUrl = "qkl://newsList?categoryId=" + std::to_string(i + 1);
    // Topic 1 is an hour old, topics 2 to 6 are one to five days old, and topic 7 keeps time 0.
    category.time = i == 0 ? now - 3600 : (i == 6 ? 0 : now - i * kDay);
    demo.categories.push_back(category);
  }
  Category more;
  more.key = "moreTopicItem";
  more.title = "更多";
  more.iconUrl = "icon_more_topic";
  more.jumpUrl = "qkl://newscategorylist";
  demo.categories.push_back(more);
  Category hidden;
  hidden.id = 8;
  hidden.key = "news.category8";
  hidden.title = "心理健康";
  hidden.subtitle = "倾听孩子的心声";
  hidden.iconUrl = pictureBase + "topic8.png";
  hidden.jumpUrl = "qkl://newsList?categoryId=8";
  hidden.time = now - 10 * kDay;
  // Added after the "more" entry, so that the home entries stay in front.
  hidden.home = false;
  demo.categories.push_back(hidden);

  // Category 1 holds three pages of articles (25 at ten a page); the others a few each.
  int64_t id = 1;
  // The returned reference lasts only until the next add, since push_back may reallocate the
  // vector.
  auto add = [&](int64_t category, const std::string& title, int64_t age) -> Article& {
    Article article;
    article.newsId = id++;
    article.categoryId = category;
    article.title = title;
    article.summary = "“" + title + "”：老师和家长们都在关注的话题，点开看看专家怎么说。";
    // Cycles through news1 to news5: id 4 gives news5.png, id 5 gives news1.png.
    article.bannerUrl = pictureBase + "news" + std::to_string(article.newsId % 5 + 1) + ".png";
    article.browseCount = 100 + article.newsId * 37 % 900;
    article.praiseCount = article.newsId * 7 % 50;
    article.publicTime = now - age;
    demo.articles.push_back(article);
    return demo.articles.back();
  };
  // Ages grow by an hour per article, which keeps the category newest first.
  for (int64_t i = 0; i < 25; ++i) add(1, "家庭教育第" + std::to_string(i + 1) + "讲：如何与孩子沟通", i * 3600);
  demo.articles[2].type = 1;
  demo.articles[2].title = "投票：孩子每天写作业多久合适？";
  for (int64_t c = 2; c <= 7; ++c) {
    for (int64_t i = 0; i < 3; ++i) {
      add(c, std::string(titles[c - 1]) + "专题（" + std::to_string(i + 1) + "）", c * kDay + i * 3600);
    }
  }
  Article& gone = add(2, "已下线的文章", 40 * kDay);
  // Replaces the running id 44; the banner and counts were already derived from 44.
  gone.newsId = 10341;
  gone.deleted = true;

  // Comments of article 1: by the demo users, liked by some.
  int64_t commentId = 1;
  auto comment = [&](Article& article, int64_t author, const std::string& name, const std::string& text, int64_t age,
                     std::set<int64_t> likers, int64_t baseLikes) {
    Comment c;
    c.commentId = commentId++;
    c.authorId = author;
    c.name = name;
    c.school = author == kVisitorZhao ? "" : "阳光小学";
    c.content = text;
    c.time = now - age;
    c.likers = std::move(likers);
    c.baseLikes = baseLikes;
    article.comments.push_back(std::move(c));
  };
  // Taken after the last add, so the reference stays valid while comments are appended.
  Article& first = demo.articles[0];
  for (int64_t i = 0; i < 14; ++i) {
    const bool teacher = i % 2 == 0;
    // Ages fall from 8400 to 600 seconds, giving oldest first.
    comment(first, teacher ? kTeacherWang : kParentLi, teacher ? "王老师" : "李妈妈",
            "第" + std::to_string(i + 1) + "条评论：说得很好，受益匪浅！", (14 - i) * 600,
            i % 3 == 0 ? std::set<int64_t>{kParentLi} : std::set<int64_t>{}, i * 3 % 11);
  }
  comment(demo.articles[1], kParentLi, "李妈妈", "我家孩子也是这样，谢谢分享。", 1800, {kTeacherWang}, 2);
  demo.collected = {{kVisitorZhao, 2}, {kVisitorZhao, 5}, {kTeacherWang, 1}};
  return demo;
}

}  // namespace qkl::devserver
