#ifndef QKL_IM_XMLNODE_H_
#define QKL_IM_XMLNODE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qkl {

// A copy of one XMPP stanza as plain data: what the connection's I/O thread hands the client and
// the client hands back to be sent, so no libstrophe object ever leaves that thread.
struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attributes;  // "xmlns" included
  std::string text;                               // for a text node (name empty)
  std::vector<XmlNode> children;

  XmlNode() = default;
  explicit XmlNode(std::string elementName, std::map<std::string, std::string> attrs = {})
      : name(std::move(elementName)), attributes(std::move(attrs)) {}

  static XmlNode textNode(std::string value) {
    XmlNode node;
    node.text = std::move(value);
    return node;
  }

  bool isText() const { return name.empty(); }
  std::string attr(const std::string& key) const {
    auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
  }
  std::string ns() const { return attr("xmlns"); }
  // The first child element named `child` (and in `xmlns`, when given), or nullptr.
  const XmlNode* child(const std::string& childName, const std::string& xmlns = {}) const {
    for (const auto& node : children) {
      if (node.name == childName && (xmlns.empty() || node.ns() == xmlns)) return &node;
    }
    return nullptr;
  }
  // The concatenated text of the direct text children.
  std::string innerText() const {
    std::string out;
    for (const auto& node : children) {
      if (node.isText()) out += node.text;
    }
    return out;
  }
  // The XML text of the node: attribute values in double quotes, & < > " escaped in them and in
  // text; an element without children closes itself.
  std::string toXml() const {
    std::string out;
    out.reserve(256);
    appendXml(out);
    return out;
  }
  void appendXml(std::string& out) const {
    if (isText()) {
      appendEscaped(out, text);
      return;
    }
    out += '<';
    out += name;
    for (const auto& [key, value] : attributes) {
      out += ' ';
      out += key;
      out += "=\"";
      appendEscaped(out, value);
      out += '"';
    }
    if (children.empty()) {
      out += "/>";
      return;
    }
    out += '>';
    for (const auto& child : children) child.appendXml(out);
    out += "</";
    out += name;
    out += '>';
  }
  static void appendEscaped(std::string& out, const std::string& value) {
    size_t plain = 0;
    for (size_t i = 0; i < value.size(); ++i) {
      const char* entity = nullptr;
      switch (value[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        default: continue;
      }
      out.append(value, plain, i - plain);
      out += entity;
      plain = i + 1;
    }
    out.append(value, plain, std::string::npos);
  }

  XmlNode& add(XmlNode node) {
    children.push_back(std::move(node));
    return children.back();
  }
  XmlNode& addText(const std::string& childName, const std::string& value) {
    XmlNode& node = add(XmlNode(childName));
    node.children.push_back(textNode(value));
    return node;
  }
};

}  // namespace qkl

#endif  // QKL_IM_XMLNODE_H_
