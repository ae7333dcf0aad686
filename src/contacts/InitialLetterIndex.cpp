/*
 * Sorts persons into sections by a one-character key taken from the start of the name. build()
 * asks keyForName() for each person, which decodes just the first character and sends it to the
 * pinyin table unless ASCII settles it.
 */
#include "contacts/InitialLetterIndex.h"

#include "foundation/Utf16.h"
#include "protocol/accounts/ChinesePinyin.h"

namespace {

// The first UTF-16 unit of a UTF-8 text: a high surrogate for a character beyond the BMP.
char16_t firstUnit(const std::string& text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  // Reads byte 0 unchecked: the text must not be empty, which keyForName() makes sure of.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0 && text.size() >= 2) return static_cast<char16_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F));
  if ((lead & 0xF0) == 0xE0 && text.size() >= 3) {
    // "张" is E5 BC A0: 0x5000 | 0x0F00 | 0x20 gives U+5F20.
    return static_cast<char16_t>(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
  }
  return 0xD800;  // four bytes (or a broken sequence): no ideograph of the table
}

}  // namespace

std::optional<std::string> InitialLetterIndex::keyForName(const std::optional<std::string>& name) {
  if (!name || name->empty()) return std::nullopt;
  const char16_t unit = firstUnit(*name);
  if (unit < 0x80 && qkl::utf16Length(*name) >= 2) return std::string(1, static_cast<char>(unit));
  char letter = qkl::pinyinFirstLetter(unit);
  // Raised to a capital so that "张三" shares the section "Z" with a name such as "Zoe".
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return std::string(1, letter);
}

InitialLetterIndex InitialLetterIndex::build(const std::vector<std::shared_ptr<QKLPerson>>& persons) {
  InitialLetterIndex index;
  for (const auto& person : persons) {
    if (!person) continue;
    std::optional<std::string> key = keyForName(person->name());
    if (key) index.groupDic[*key].push_back(person);
  }
  index.keys.reserve(index.groupDic.size());
  // Taken from the finished map, so every key has at least one person and the order is the map's.
  for (const auto& entry : index.groupDic) index.keys.push_back(entry.first);
  return index;
}
