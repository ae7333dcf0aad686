/*
 * Builds XMPP request stanzas as XmlNode trees and reads addresses, item lists, archive results
 * and timestamps out of replies. The functions share no state. An archive is read page by page:
 * archiveQuery() asks for a page, archiveFin() reads its end, and `last` goes back in as `after`
 * until `complete` is set. The iq builders set no id, which XMPP uses to match a reply to its
 * request, so the sender has to supply one.
 */
#include "im/ImStanzas.h"

#include <cstdio>
#include <ctime>

namespace qkl::stanzas {

std::string bareOf(const std::string& jid) { return jid.substr(0, jid.find('/')); }

// The resource is cut off first because it may itself contain an '@': "room@host/a@b" gives
// "room", while "host/a@b" has no node and gives an empty string.
std::string nodeOf(const std::string& jid) {
  const std::string bare = bareOf(jid);
  const auto at = bare.find('@');
  return at == std::string::npos ? std::string() : bare.substr(0, at);
}

std::string domainOf(const std::string& jid) {
  const std::string bare = bareOf(jid);
  const auto at = bare.find('@');
  // An address without '@' is all domain, as with a server or a room service.
  return at == std::string::npos ? bare : bare.substr(at + 1);
}

// Splits at the first slash only, so "a@b/c/d" gives "c/d".
std::string resourceOf(const std::string& jid) {
  const auto slash = jid.find('/');
  return slash == std::string::npos ? std::string() : jid.substr(slash + 1);
}

XmlNode ping(const std::string& to) {
  XmlNode iq("iq", {{"type", "get"}, {"to", to}});
  iq.add(XmlNode("ping", {{"xmlns", kPingNs}}));
  return iq;
}

XmlNode archiveQuery(const std::string& archive, const std::string& queryId, const std::string& after, int max) {
  XmlNode iq("iq", {{"type", "set"}});
  // Without a `to`, the server takes the query to be for the user's own archive; a room's archive
  // needs the room's address.
  if (!archive.empty()) iq.attributes["to"] = archive;
  XmlNode& query = iq.add(XmlNode("query", {{"xmlns", kMamNs}, {"queryid", queryId}}));
  XmlNode& form = query.add(XmlNode("x", {{"xmlns", kDataNs}, {"type", "submit"}}));
  // The hidden FORM_TYPE field tells the server which protocol the submitted form belongs to.
  form.add(XmlNode("field", {{"var", "FORM_TYPE"}, {"type", "hidden"}})).addText("value", kMamNs);
  XmlNode& set = query.add(XmlNode("set", {{"xmlns", kRsmNs}}));
  set.addText("max", std::to_string(max));
  // Leaving `after` out asks for the first page.
  if (!after.empty()) set.addText("after", after);
  return iq;
}

XmlNode discoItems(const std::string& to) {
  XmlNode iq("iq", {{"type", "get"}, {"to", to}});
  iq.add(XmlNode("query", {{"xmlns", kDiscoItemsNs}}));
  return iq;
}

XmlNode discoInfo(const std::string& to) {
  XmlNode iq("iq", {{"type", "get"}, {"to", to}});
  iq.add(XmlNode("query", {{"xmlns", kDiscoInfoNs}}));
  return iq;
}

XmlNode affiliationQuery(const std::string& room, const std::string& affiliation) {
  XmlNode iq("iq", {{"type", "get"}, {"to", room}});
  // add() returns the node just added, so the item ends up inside the query, not beside it.
  iq.add(XmlNode("query", {{"xmlns", kMucAdminNs}})).add(XmlNode("item", {{"affiliation", affiliation}}));
  return iq;
}

XmlNode affiliationSet(const std::string& room, const std::string& jid, const std::string& affiliation) {
  XmlNode iq("iq", {{"type", "set"}, {"to", room}});
  iq.add(XmlNode("query", {{"xmlns", kMucAdminNs}})).add(XmlNode("item", {{"affiliation", affiliation}, {"jid", jid}}));
  return iq;
}

// The address must carry the nickname as its resource. Asking for 0 history stanzas keeps the room
// from replaying old messages on joining.
XmlNode joinRoom(const std::string& roomJidWithNick) {
  XmlNode presence("presence", {{"to", roomJidWithNick}});
  presence.add(XmlNode("x", {{"xmlns", kMucNs}})).add(XmlNode("history", {{"maxstanzas", "0"}}));
  return presence;
}

XmlNode presence() { return XmlNode("presence"); }

std::vector<std::pair<std::string, std::string>> items(const XmlNode& reply, const std::string& ns) {
  std::vector<std::pair<std::string, std::string>> found;
  const XmlNode* query = reply.child("query", ns);
  if (!query) return found;
  for (const auto& item : query->children) {
    // Items without an address are skipped; a missing name is kept as the attribute's value for
    // it. A reply without the query gives an empty list, just like an empty query.
    if (item.name == "item" && !item.attr("jid").empty()) found.emplace_back(item.attr("jid"), item.attr("name"));
  }
  return found;
}

ArchiveFin archiveFin(const XmlNode& reply) {
  ArchiveFin fin;
  const XmlNode* node = reply.child("fin", kMamNs);
  if (!node) return fin;
  fin.complete = node->attr("complete") == "true";
  if (const XmlNode* set = node->child("set", kRsmNs)) {
    if (const XmlNode* last = set->child("last")) fin.last = last->innerText();
  }
  // Without this, a caller would pass the empty `last` back as `after` and start again from the
  // first page.
  if (fin.last.empty()) fin.complete = true;  // an empty page ends the walk
  return fin;
}

// Returns milliseconds since 1970, or -1 when the date and time do not parse. The stamp must be in
// UTC, as a zone offset after the time is not read.
long long parseStamp(const std::string& stamp) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(stamp.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute, &second) != 6) return -1;
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  // timegm() reads the fields as UTC, so the result does not depend on the machine's time zone.
  const time_t seconds = timegm(&time);
  long long millis = 0;
  const auto dot = stamp.find('.');
  if (dot != std::string::npos) {
    // Keeps at most three digits and pads shorter fractions: ".5" becomes 500 and ".123456"
    // becomes 123, so "1970-01-01T00:00:01.5Z" gives 1500.
    int digits = 0;
    for (size_t i = dot + 1; i < stamp.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(stamp[i])); ++i, ++digits) {
      millis = millis * 10 + (stamp[i] - '0');
    }
    while (digits++ < 3) millis *= 10;
  }
  return static_cast<long long>(seconds) * 1000 + millis;
}

}  // namespace qkl::stanzas
