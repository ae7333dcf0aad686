#include "ui/TextMeasuring.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/Fonts.h"

namespace qkl {
namespace {

// Qt lays text out in fixed point, 1/64 of a pixel.
int64_t toFixed(double value) { return std::llround(value * 64); }

// What QTextLine::setLineWidth makes of a width: at most QFIXED_MAX pixels, truncated to 1/64.
int64_t lineWidthInFixed(double width) {
  constexpr double kMaxWidth = 8388607;  // INT_MAX / 256
  return static_cast<int>(std::min(width, kMaxWidth) * 64);
}

int pixelSizeOf(const Font& font) { return std::max(1, static_cast<int>(std::lround(font.pointSize))); }

}  // namespace

LimitedSize sizeByTextLayout(std::string_view text, const Font& font, double maxWidth, int maxLines) {
  if (text.empty()) return {};
  QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  string.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(string, cachedQtFont(font));
  QTextOption option;
  if (maxWidth <= 0) {
    option.setWrapMode(QTextOption::NoWrap);
  } else {
    option.setWrapMode(font.charWrap ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  layout.setTextOption(option);
  double width = 0;
  double height = 0;
  int lines = 0;
  bool cut = false;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (maxLines > 0 && lines == maxLines) {
      cut = true;
      break;
    }
    line.setLineWidth(maxWidth > 0 ? maxWidth : 1e7);
    line.setPosition(QPointF(0, height));
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
    ++lines;
  }
  layout.endLayout();
  return {{std::ceil(width), std::ceil(height)}, lines, cut};
}

namespace {

// Longer texts are split into several shaping items by QTextLayout, which changes which glyph's
// overhang it looks at after a break; they take the layout path.
constexpr size_t kMaxFixedAdvanceLength = 4000;

enum class Kind : uint8_t { Glyph, Space, Separator };

bool isSpace(char16_t c) { return c == u' ' || c == u'\u3000'; }

// The characters measured without shaping: CJK ideographs, CJK symbols and punctuation, full-width
// digits and punctuation, and printable ASCII. Their advances depend on their neighbours only
// through pair kerning within one shaping item (a table per font holds the pairs); the
// vertical kana repeat marks (U+3031..U+3035) join, U+302A..U+302F are combining marks, and
// full-width letters take their own path (a corpus test holds the sums against QTextLayout).
bool hasFixedAdvance(char16_t c) {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  if (c == 0xB7) return true;
  if (c >= 0x3000 && c <= 0x303F) return c <= 0x3029 || c == 0x3030 || c >= 0x3036;
  if (c >= 0x3400 && c <= 0x4DBF) return true;
  if (c >= 0x4E00 && c <= 0x9FFF) return true;
  if (c >= 0xFF01 && c <= 0xFF60) return c <= 0xFF20 || (c >= 0xFF3B && c <= 0xFF40) || c >= 0xFF5B;
  return c >= 0xFFE0 && c <= 0xFFE6;
}

bool isLatinLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The characters that kern with nothing (nor with ideographs or CJK punctuation) in an item of
// ideographs or of neutral characters alone; their pairs need no look-up there.
bool neverKernsOutsideLatin(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= u'0' && c <= u'9') || c == u'/' || c == u':' || c == u'-' || c == u'.';
  return true;
}

// The script QTextLayout shapes a character with: letters are Latin, ideographs (and the few
// marks of their script) Han, everything else neutral and takes the script of the characters
// before it (at the start, after it).
enum class Script : uint8_t { Common, Latin, Han };

Script scriptOf(char16_t c) {
  if (c < 0x80) return isLatinLetter(c) ? Script::Latin : Script::Common;
  if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)) return Script::Han;
  if (c < 0x3000 || c > 0x303F) return Script::Common;
  return QChar::script(static_cast<char32_t>(c)) == QChar::Script_Han ? Script::Han : Script::Common;
}

// "ff", "fi" and "fl" (and so "ffi" and "ffl") are single glyphs in the system font.
bool hasLigature(const std::u16string& chars) {
  for (size_t i = 0; i + 1 < chars.size(); ++i) {
    if (chars[i] == u'f' && (chars[i + 1] == u'f' || chars[i + 1] == u'i' || chars[i + 1] == u'l')) return true;
  }
  return false;
}

// Decodes `text` into UTF-16 with "\n" as a line separator. False when a character is outside
// the fixed-advance set (or the text is not valid UTF-8). `kerns`: whether the text has a
// character that may kern (and so, also, whether it may have more than one script).
bool decodeFixedAdvanceText(std::string_view text, std::u16string& out, bool& kerns) {
  out.clear();
  kerns = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char lead = bytes[i];
    char32_t c;
    if (lead < 0x80) {
      c = lead;
      i += 1;
      kerns = kerns || !neverKernsOutsideLatin(static_cast<char16_t>(c));
    } else if ((lead & 0xE0) == 0xC0) {
      if (i + 1 >= size || (bytes[i + 1] & 0xC0) != 0x80) return false;
      c = (char32_t(lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
      if (c < 0x80) return false;
      i += 2;
    } else if ((lead & 0xF0) == 0xE0) {
      if (i + 2 >= size || (bytes[i + 1] & 0xC0) != 0x80 || (bytes[i + 2] & 0xC0) != 0x80) return false;
      c = (char32_t(lead & 0x0F) << 12) | (char32_t(bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F);
      if (c < 0x800) return false;
      i += 3;
    } else {
      return false;  // four-byte sequences are outside the set, and anything else is not UTF-8
    }
    if (c == u'\n') {
      out.push_back(u'\u2028');
    } else if (hasFixedAdvance(static_cast<char16_t>(c))) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      return false;
    }
  }
  return true;
}

// One character's measures in a font: its advance and how far its ink reaches past the advance
// (a negative right bearing, as a positive number), both in 1/64 pixel.
struct CharMeasures {
  static constexpr int32_t kUnknown = -1;
  static constexpr int32_t kUnusable = -2;  // drawn from another font, or of another height
  int32_t advance = kUnknown;
  int32_t overhang = 0;
};

// The advances of one font, measured with QTextLayout as characters turn up.
class FontAdvances {
 public:
  explicit FontAdvances(const QFont& font) : font_(font) {
    const QRawFont common = QRawFont::fromFont(font, QFontDatabase::Any);
    const QRawFont han = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    // Digits and punctuation take the script of the ideographs around them; both must come from
    // one font for their advances to be the same in either.
    if (!common.isValid() || !han.isValid() || common.familyName() != han.familyName() ||
        common.styleName() != han.styleName() || common.pixelSize() != han.pixelSize()) {
      return;
    }
    // Every line is as high as one of ideographs: also a line of only a separator, and the empty
    // line after a last separator.
    QTextLayout layout(QStringLiteral("\u4e00\u2028\u2028"), font_);
    layout.beginLayout();
    bool first = true;
    bool sameHeights = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(1e7);
      if (first) {
        ascent_ = line.ascent();
        descent_ = line.descent();
        lineHeight_ = line.height();
        first = false;
      } else {
        sameHeights = sameHeights && line.ascent() == ascent_ && line.descent() == descent_ && line.height() == lineHeight_;
      }
    }
    layout.endLayout();
    const QFontMetricsF metrics(font_);
    minOverhang_ = -std::min<int64_t>(0, static_cast<int>(metrics.minRightBearing() * 64));
    usable_ = sameHeights && lineHeight_ > 0;
  }

  bool usable() const { return usable_; }
  double lineHeight() const { return lineHeight_; }
  // How far past its advance Qt assumes any glyph of the font may reach.
  int64_t minOverhang() const { return minOverhang_; }

  CharMeasures& at(char16_t c) {
    std::unique_ptr<Page>& page = pages_[c >> 8];
    if (!page) page = std::make_unique<Page>();
    return (*page)[c & 0xFF];
  }

  // Measures `chars` (each not measured yet, no separators), each on a line of its own of one
  // layout, as it measures with its neighbours: a glyph's overhang shows as the difference of the
  // line's natural width and its advance.
  void measure(std::vector<char16_t>& chars) {
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    QString probe;
    probe.reserve(static_cast<qsizetype>(chars.size() * 2));
    for (size_t i = 0; i < chars.size(); ++i) {
      if (i > 0) probe.append(QChar::LineSeparator);
      probe.append(QChar(chars[i]));
    }
    QTextLayout layout(probe, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);  // a space's advance is all trailing
    layout.setTextOption(option);
    const QFontMetricsF metrics(font_);
    // Held only while measuring: a font engine kept past the application's end outlives its library.
    const QRawFont primary = QRawFont::fromFont(font_, QFontDatabase::Any);
    layout.beginLayout();
    size_t i = 0;
    for (QTextLine line = layout.createLine(); line.isValid() && i < chars.size(); line = layout.createLine(), ++i) {
      line.setLineWidth(1e7);
      const char16_t c = chars[i];
      CharMeasures& measures = at(c);
      const bool ownLine = line.textStart() == static_cast<int>(2 * i);
      const bool sameHeight = line.ascent() == ascent_ && line.descent() == descent_ && line.height() == lineHeight_;
      if (!ownLine || !sameHeight || !primary.supportsCharacter(QChar(c))) {
        measures.advance = CharMeasures::kUnusable;
      } else if (isSpace(c)) {
        // A break after spaces looks at the overhang of the last space; Qt counts only
        // negative right bearings.
        measures.advance = static_cast<int32_t>(toFixed(line.naturalTextWidth()));
        if (metrics.rightBearing(QChar(c)) < 0) measures.advance = CharMeasures::kUnusable;
      } else {
        measures.advance = static_cast<int32_t>(toFixed(line.horizontalAdvance()));
        measures.overhang = static_cast<int32_t>(toFixed(line.naturalTextWidth()) - measures.advance);
      }
    }
    layout.endLayout();
    for (char16_t c : chars) {
      if (at(c).advance == CharMeasures::kUnknown) at(c).advance = CharMeasures::kUnusable;
    }
  }

  // The kerning of `first` before `second` in an item of `script`, in 1/64 pixel: kUnknownKern
  // until measured, kUnusableKern when the probe did not lay the pair out on a line of its own.
  static constexpr int32_t kUnknownKern = INT32_MIN;
  static constexpr int32_t kUnusableKern = INT32_MIN + 1;
  int32_t kern(Script script, char16_t first, char16_t second) const {
    if (script == Script::Latin && first < 0x80 && second < 0x80) {
      return asciiKerns_.empty() ? kUnknownKern : asciiKerns_[first * 128 + second];
    }
    const auto found = kerns_.find(pairKey(script, first, second));
    return found == kerns_.end() ? kUnknownKern : found->second;
  }

  // Measures the pairs (each of measured characters, none a separator) as QTextLayout shapes
  // them in an item of `script`: each pair on a line of its own after a first line that sets the
  // script the neutral characters take. The kerning is what the pair's width lacks of the sum of
  // its advances and the overhang the line counts.
  void measurePairs(Script script, std::vector<std::pair<char16_t, char16_t>>& pairs) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    QString probe;
    probe.reserve(static_cast<qsizetype>(pairs.size() * 3 + 1));
    if (script == Script::Latin) probe.append(QLatin1Char('x'));
    if (script == Script::Han) probe.append(QChar(0x4E00));
    const int skip = probe.isEmpty() ? 0 : 1;
    if (skip > 0) probe.append(QChar::LineSeparator);
    for (const auto& [first, second] : pairs) {
      probe.append(QChar(first));
      probe.append(QChar(second));
      probe.append(QChar::LineSeparator);  // also after the last, so that every pair ends alike
    }
    QTextLayout layout(probe, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    int index = -skip;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++index) {
      line.setLineWidth(1e7);
      if (index < 0 || index >= static_cast<int>(pairs.size())) continue;
      const auto [first, second] = pairs[static_cast<size_t>(index)];
      const bool ownLine = line.textStart() == 2 * skip + 3 * index && line.textLength() == 3;
      int32_t value = 0;
      if (ownLine) {
        // A line that ends in a space before a separator takes the overhang of its last glyph.
        const int32_t overhang = isSpace(second) ? (isSpace(first) ? 0 : at(first).overhang) : at(second).overhang;
        value = static_cast<int32_t>(toFixed(line.naturalTextWidth()) - overhang - at(first).advance - at(second).advance);
      }
      store(script, first, second, ownLine ? value : kUnusableKern);
    }
    layout.endLayout();
    for (const auto& [first, second] : pairs) {
      if (kern(script, first, second) == kUnknownKern) store(script, first, second, kUnusableKern);
    }
  }

 private:
  static uint64_t pairKey(Script script, char16_t first, char16_t second) {
    return (uint64_t{static_cast<uint8_t>(script)} << 32) | (uint64_t{first} << 16) | second;
  }
  void store(Script script, char16_t first, char16_t second, int32_t value) {
    if (script == Script::Latin && first < 0x80 && second < 0x80) {
      if (asciiKerns_.empty()) asciiKerns_.assign(128 * 128, kUnknownKern);
      asciiKerns_[first * 128 + second] = value;
    } else {
      kerns_[pairKey(script, first, second)] = value;
    }
  }

  using Page = std::array<CharMeasures, 256>;
  QFont font_;
  bool usable_ = false;
  double ascent_ = 0;
  double descent_ = 0;
  double lineHeight_ = 0;
  int64_t minOverhang_ = 0;
  std::array<std::unique_ptr<Page>, 256> pages_;
  std::vector<int32_t> asciiKerns_;  // the pairs of ASCII characters in Latin items, made with the first
  std::unordered_map<uint64_t, int32_t> kerns_;
};

FontAdvances& advancesOf(const Font& font) {
  thread_local std::map<std::pair<int, bool>, std::unique_ptr<FontAdvances>> tables;
  const std::pair<int, bool> key{pixelSizeOf(font), font.bold};
  auto found = tables.find(key);
  if (found == tables.end()) found = tables.emplace(key, std::make_unique<FontAdvances>(cachedQtFont(font))).first;
  return *found->second;
}

// A text ready to be broken into lines: per character its kind, advance, overhang and whether a
// line may break before it.
struct MeasuredText {
  std::u16string chars;
  std::vector<Kind> kinds;
  std::vector<int32_t> advances;
  std::vector<int32_t> overhangs;
  std::vector<uint8_t> breaks;  // empty: no line breaks between words are needed
  // Where a shaping item starts (QTextLayout checks the line's width at each), and there the
  // character whose overhang it takes for the glyph before: it reads the previous item's glyph
  // index in the new item's glyphs (-1: none).
  std::vector<uint8_t> itemStarts;
  std::vector<int32_t> glyphBeforeItem;
  int64_t minOverhang = 0;
};

struct LineFill {
  int length = 0;    // characters on the line, a line separator included
  int trailing = 0;  // spaces after them that belong to the line but take no width
  int64_t width = 0;
};

// Fills one line from `from` as QTextLine::setLineWidth does: segments (runs of glyphs with no
// break opportunity inside, or single glyphs when breaking anywhere) join the line with the
// spaces before them while they fit; spaces at the end of a line take no width (unless they end
// the text and fit); the overhang of the line's last glyph counts, as Qt works it out. A segment
// goes on across the start of a shaping item, but Qt forgets the overhang it had worked out there.
LineFill fillLine(const MeasuredText& text, int from, int64_t lineWidth, bool manualWrap, bool breakAnywhere) {
  const int size = static_cast<int>(text.chars.size());
  LineFill line;
  if (from >= size) return line;
  constexpr int64_t kNotCalculated = -1;
  int64_t overhang = kNotCalculated;  // of the glyph Qt last looked at, reset for each run
  int64_t segmentWidth = 0;
  int segmentLength = 0;
  int64_t spaceWidth = 0;
  int spaceLength = 0;
  int previousGlyph = -1;
  bool lastWasSpace = true;
  int pos = from;
  const auto overhangNow = [&] { return overhang == kNotCalculated ? 0 : overhang; };
  // Adds the pending spaces and segment unless the line is full; true when it is full.
  const auto full = [&] {
    const int64_t width = line.width + segmentWidth + spaceWidth + overhangNow();
    if (line.length > 0 && !manualWrap && width > lineWidth) return true;
    line.width += segmentWidth + spaceWidth;
    line.length += segmentLength + spaceLength;
    segmentWidth = spaceWidth = 0;
    segmentLength = spaceLength = 0;
    return false;
  };
  bool ended = false;
  while (pos < size && !ended) {
    overhang = kNotCalculated;
    const Kind kind = text.kinds[pos];
    if (kind == Kind::Separator) {
      lastWasSpace = true;
      if (previousGlyph >= 0) overhang = text.overhangs[previousGlyph];
      line.width += segmentWidth;
      line.length += segmentLength + 1;
      segmentWidth = 0;
      segmentLength = 0;
      ended = true;
    } else if (kind == Kind::Space) {
      lastWasSpace = true;
      while (pos < size && text.kinds[pos] == Kind::Space) {
        spaceWidth += text.advances[pos];
        ++spaceLength;
        ++pos;
      }
      if (!manualWrap && spaceWidth > lineWidth) {
        spaceWidth = lineWidth;
        ended = true;
      }
    } else {
      lastWasSpace = false;
      previousGlyph = text.itemStarts[pos] ? text.glyphBeforeItem[pos] : pos - 1;
      bool segmentEnds = false;
      do {
        segmentWidth += text.advances[pos];
        ++segmentLength;
        ++pos;
        if (pos >= size || text.kinds[pos] != Kind::Glyph || (!text.breaks.empty() && text.breaks[pos])) {
          segmentEnds = true;
          break;
        }
        if (breakAnywhere) break;
      } while (!text.itemStarts[pos]);  // the segment goes on in the next item
      if (segmentEnds || breakAnywhere) {
        if (line.width + segmentWidth + spaceWidth + text.minOverhang > lineWidth) overhang = text.overhangs[pos - 1];
        if (full()) {
          if (previousGlyph >= 0) overhang = text.overhangs[previousGlyph];
          ended = true;
          continue;
        }
      }
      previousGlyph = pos - 1;
    }
  }
  if (!ended) full();  // the end of the text: its trailing spaces count when they fit
  if (overhang == kNotCalculated && !lastWasSpace) overhang = text.overhangs[pos - 1];
  line.width += overhangNow();
  if (line.length == 0) {
    line.width += segmentWidth;
    line.length += segmentLength;
  }
  line.trailing = spaceLength;
  return line;
}

LimitedSize breakIntoLines(const MeasuredText& text, double lineHeight, int64_t lineWidth, bool manualWrap,
                           bool breakAnywhere, int maxLines) {
  const int size = static_cast<int>(text.chars.size());
  int from = 0;
  int lines = 0;
  int previousLength = 0;
  int64_t width = 0;
  bool cut = false;
  while (true) {
    // QTextLayout::createLine: past the end there is one more, empty line only after a last
    // line separator.
    if (lines > 0 && from >= size && (previousLength == 0 || text.chars[size - 1] != u'\u2028')) break;
    if (maxLines > 0 && lines == maxLines) {
      cut = true;
      break;
    }
    LineFill line = fillLine(text, from, lineWidth, manualWrap, breakAnywhere);
    if (from < size && line.length + line.trailing == 0) break;  // cannot happen: every line takes something
    // A word wider than the line: Qt lays the line out again, breaking anywhere.
    if (!manualWrap && !breakAnywhere && line.width > lineWidth) line = fillLine(text, from, lineWidth, false, true);
    width = std::max(width, line.width);
    previousLength = line.length;
    from += line.length + line.trailing;
    ++lines;
  }
  return {{std::ceil(static_cast<double>(width) / 64), std::ceil(lines * lineHeight)}, lines, cut};
}

// Splits `measured` into the shaping items QTextLayout makes and adds the kerning of each pair of
// neighbours in an item to the first one's advance. False when the text cannot be measured
// without shaping: a ligature, or a pair that could not be measured.
bool measureKerning(MeasuredText& measured, FontAdvances& advances) {
  if (hasLigature(measured.chars)) return false;
  const size_t size = measured.chars.size();

  // Shaping items as QTextLayout makes them: neutral characters join the script before them (at
  // the start, the first one after them); a new script and each line separator start an item.
  thread_local std::vector<Script> scripts;
  thread_local std::vector<size_t> starts;
  scripts.assign(size, Script::Common);
  Script current = Script::Common;
  for (size_t i = 0; i < size; ++i) {
    const Script script = scriptOf(measured.chars[i]);
    if (script != Script::Common && script != current) {
      if (current == Script::Common) std::fill(scripts.begin(), scripts.begin() + static_cast<std::ptrdiff_t>(i), script);
      current = script;
    }
    scripts[i] = current;
  }
  measured.glyphBeforeItem.assign(size, -1);
  starts.assign(1, 0);
  for (size_t i = 1; i < size; ++i) {
    if (scripts[i] != scripts[i - 1] || measured.kinds[i] == Kind::Separator || measured.kinds[i - 1] == Kind::Separator) {
      measured.itemStarts[i] = 1;
      starts.push_back(i);
    }
  }
  starts.push_back(size);
  for (size_t k = 1; k + 1 < starts.size(); ++k) {
    const size_t offset = starts[k] - 1 - starts[k - 1];
    if (offset < starts[k + 1] - starts[k]) measured.glyphBeforeItem[starts[k]] = static_cast<int32_t>(starts[k] + offset);
  }

  // Pair kerning inside an item, on the advance of the first of the pair as the shaper puts it.
  thread_local std::vector<int32_t> kerns;
  thread_local std::array<std::vector<std::pair<char16_t, char16_t>>, 3> pending;
  kerns.assign(size, 0);
  const auto kernPass = [&](bool& complete) {
    complete = true;
    for (size_t i = 0; i + 1 < size; ++i) {
      if (measured.itemStarts[i + 1] || measured.kinds[i] == Kind::Separator) continue;
      const char16_t first = measured.chars[i];
      const char16_t second = measured.chars[i + 1];
      const Script script = scripts[i];
      if (script != Script::Latin && neverKernsOutsideLatin(first) && neverKernsOutsideLatin(second)) continue;
      const int32_t kern = advances.kern(script, first, second);
      if (kern == FontAdvances::kUnknownKern) {
        pending[static_cast<size_t>(script)].emplace_back(first, second);
        complete = false;
      } else if (kern == FontAdvances::kUnusableKern) {
        return false;
      } else {
        kerns[i] = kern;
      }
    }
    return true;
  };
  bool complete = true;
  if (!kernPass(complete)) return false;
  if (!complete) {
    for (size_t script = 0; script < pending.size(); ++script) {
      if (!pending[script].empty()) advances.measurePairs(static_cast<Script>(script), pending[script]);
      pending[script].clear();
    }
    if (!kernPass(complete) || !complete) return false;
  }
  for (size_t i = 0; i < size; ++i) measured.advances[i] += kerns[i];
  return true;
}

}  // namespace

std::optional<LimitedSize> sizeByFixedAdvances(std::string_view text, const Font& font, double maxWidth,
                                               int maxLines) {
  if (!font.family.empty()) return std::nullopt;
  if (text.empty()) return LimitedSize{};
  thread_local MeasuredText measured;
  thread_local std::vector<char16_t> unknown;
  bool mayKern = false;
  if (!decodeFixedAdvanceText(text, measured.chars, mayKern)) return std::nullopt;
  const size_t size = measured.chars.size();
  if (size > kMaxFixedAdvanceLength) return std::nullopt;
  FontAdvances& advances = advancesOf(font);
  if (!advances.usable()) return std::nullopt;

  measured.kinds.resize(size);
  measured.advances.resize(size);
  measured.overhangs.resize(size);
  measured.breaks.clear();
  measured.minOverhang = advances.minOverhang();
  // Fills in the measures of each character; false when one is not measured yet (into `unknown`).
  const auto lookUp = [&](bool& usable) {
    unknown.clear();
    usable = true;
    for (size_t i = 0; i < size; ++i) {
      const char16_t c = measured.chars[i];
      if (c == u'\u2028') {
        measured.kinds[i] = Kind::Separator;
        measured.advances[i] = 0;
        measured.overhangs[i] = 0;
        continue;
      }
      const CharMeasures& measures = advances.at(c);
      if (measures.advance == CharMeasures::kUnknown) {
        unknown.push_back(c);
      } else if (measures.advance < 0) {
        usable = false;
        return true;
      }
      measured.kinds[i] = isSpace(c) ? Kind::Space : Kind::Glyph;
      measured.advances[i] = measures.advance;
      measured.overhangs[i] = measures.overhang;
    }
    return unknown.empty();
  };
  bool usable = true;
  if (!lookUp(usable)) {
    advances.measure(unknown);
    lookUp(usable);
  }
  if (!usable) return std::nullopt;
  measured.itemStarts.assign(size, 0);
  if (mayKern && !measureKerning(measured, advances)) return std::nullopt;

  // As the layout path sets up its layout and lines.
  const bool manualWrap = maxWidth <= 0;
  const bool breakAnywhere = !manualWrap && font.charWrap;
  const int64_t lineWidth = lineWidthInFixed(maxWidth > 0 ? maxWidth : 1e7);
  if (!manualWrap && !breakAnywhere) {
    // Where a paragraph fits on one line, where it could break makes no difference.
    int64_t paragraph = 0;
    int64_t widest = 0;
    for (size_t i = 0; i < size; ++i) {
      paragraph = measured.kinds[i] == Kind::Separator ? 0 : paragraph + measured.advances[i];
      widest = std::max(widest, paragraph);
    }
    if (widest + measured.minOverhang > lineWidth) {
      measured.breaks.assign(size + 1, 0);
      // Room for the finder's per-character attributes (a byte each), so that it allocates none.
      thread_local std::vector<unsigned char> scratch;
      scratch.resize(4 * (size + 1));
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QStringView(measured.chars.data(), static_cast<qsizetype>(size)),
                                 scratch.data(), static_cast<qsizetype>(scratch.size()));
      for (qsizetype pos = finder.toNextBoundary(); pos > 0 && pos < static_cast<qsizetype>(size); pos = finder.toNextBoundary()) {
        measured.breaks[static_cast<size_t>(pos)] = 1;
      }
    }
  }
  return breakIntoLines(measured, advances.lineHeight(), lineWidth, manualWrap, breakAnywhere, maxLines);
}

}  // namespace qkl
