#ifndef QKL_IM_IMSTANZAS_H_
#define QKL_IM_IMSTANZAS_H_

#include <string>
#include <vector>

#include "im/XmlNode.h"

// The XMPP stanzas the chat speaks, built and read as XmlNode, and the JID helpers.
namespace qkl::stanzas {

inline constexpr const char* kPingNs = "urn:xmpp:ping";
inline constexpr const char* kMamNs = "urn:xmpp:mam:2";
inline constexpr const char* kForwardNs = "urn:xmpp:forward:0";
inline constexpr const char* kDelayNs = "urn:xmpp:delay";
inline constexpr const char* kStanzaIdNs = "urn:xmpp:sid:0";
inline constexpr const char* kHintsNs = "urn:xmpp:hints";
inline constexpr const char* kOobNs = "jabber:x:oob";
inline constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
inline constexpr const char* kMucUserNs = "http://jabber.org/protocol/muc#user";
inline constexpr const char* kMucAdminNs = "http://jabber.org/protocol/muc#admin";
inline constexpr const char* kMucOwnerNs = "http://jabber.org/protocol/muc#owner";
inline constexpr const char* kDiscoItemsNs = "http://jabber.org/protocol/disco#items";
inline constexpr const char* kDiscoInfoNs = "http://jabber.org/protocol/disco#info";
inline constexpr const char* kRsmNs = "http://jabber.org/protocol/rsm";
inline constexpr const char* kDataNs = "jabber:x:data";
// The client's own elements: a command, and an image's thumbnail and pixel size.
inline constexpr const char* kCommandNs = "urn:qkl:im:command";
inline constexpr const char* kImageNs = "urn:qkl:im:image";

std::string bareOf(const std::string& jid);
std::string nodeOf(const std::string& jid);
std::string domainOf(const std::string& jid);
std::string resourceOf(const std::string& jid);

XmlNode ping(const std::string& to);
// A MAM query of `archive` (empty: the account's own) for what came after `after` (empty: all).
XmlNode archiveQuery(const std::string& archive, const std::string& queryId, const std::string& after, int max);
XmlNode discoItems(const std::string& to);
XmlNode discoInfo(const std::string& to);
XmlNode affiliationQuery(const std::string& room, const std::string& affiliation);
XmlNode affiliationSet(const std::string& room, const std::string& jid, const std::string& affiliation);
// Joins a room as `nick` without its history (the archive holds it).
XmlNode joinRoom(const std::string& roomJidWithNick);
XmlNode presence();
// The jids of the items of a disco#items or muc#admin reply, with their names.
std::vector<std::pair<std::string, std::string>> items(const XmlNode& reply, const std::string& ns);

// When the archive answered with `reply`, the last id it sent and whether it was the last page.
struct ArchiveFin {
  std::string last;
  bool complete = true;
};
ArchiveFin archiveFin(const XmlNode& reply);

// Milliseconds since 1970 of an XEP-0082 time stamp; -1 when it does not parse.
long long parseStamp(const std::string& stamp);

}  // namespace qkl::stanzas

#endif  // QKL_IM_IMSTANZAS_H_
