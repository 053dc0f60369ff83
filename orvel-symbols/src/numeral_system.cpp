/*
 * Turns unsigned 64-bit numbers into text in thirty numbering styles, from plain digits to
 * letters, additive numerals and Chinese. Constant tables hold the UTF-8 symbols, and kSystems
 * ties a name to a kind of algorithm and its table. A caller looks up a system by name and passes
 * it to represent(), which refuses a number the system cannot write or would write at too great a
 * length. The result goes to write_numeral(), whose writers append to the caller's string. They
 * repeat none of those checks, so the two functions must agree on the limits.
 */
#include "orvel-symbols/numeral_system.h"

#include <array>

namespace orvel::symbols {
namespace {

using SV = std::string_view;
using A = AdditiveSymbol;

// In the positional tables the index is the digit's value and the table size is the base, so order
// and length both matter.
constexpr SV kArabic[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr SV kCircled[] = {
    "⓪", "①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩", "⑪", "⑫",
    "⑬", "⑭", "⑮", "⑯", "⑰", "⑱", "⑲", "⑳", "㉑", "㉒", "㉓", "㉔", "㉕",
    "㉖", "㉗", "㉘", "㉙", "㉚", "㉛", "㉜", "㉝", "㉞", "㉟", "㊱", "㊲", "㊳",
    "㊴", "㊵", "㊶", "㊷", "㊸", "㊹", "㊺", "㊻", "㊼", "㊽", "㊾", "㊿"};
// Starts at one, so the symbol for n is at index n - 1 and zero must be refused before that
// subtraction.
constexpr SV kDoubleCircled[] = {"⓵", "⓶", "⓷", "⓸", "⓹", "⓺", "⓻", "⓼", "⓽", "⓾"};
// A bijective table has no zero digit: index 0 stands for 1, and with 26 letters 27 is written aa.
constexpr SV kLatin[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                         "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr SV kLatinUpper[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                              "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
// The overlined forms are the letter followed by U+0305 COMBINING OVERLINE.
constexpr A kRoman[] = {
    {"m\u0305", 1000000}, {"d\u0305", 500000}, {"c\u0305", 100000}, {"l\u0305", 50000},
    {"x\u0305", 10000}, {"v\u0305", 5000}, {"i\u0305v\u0305", 4000}, {"m", 1000},
    {"cm", 900}, {"d", 500}, {"cd", 400}, {"c", 100}, {"xc", 90}, {"l", 50}, {"xl", 40},
    {"x", 10}, {"ix", 9}, {"v", 5}, {"iv", 4}, {"i", 1}, {"n", 0}};
// Entries run from the largest value down, as the greedy subtraction in write_additive needs.
// Pairs such as CM are entries of their own, so 900 is taken as CM before D can match. The zero
// entry has to stay last, because zero is written from the back of the table.
constexpr A kRomanUpper[] = {
    {"M\u0305", 1000000}, {"D\u0305", 500000}, {"C\u0305", 100000}, {"L\u0305", 50000},
    {"X\u0305", 10000}, {"V\u0305", 5000}, {"I\u0305V\u0305", 4000}, {"M", 1000},
    {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100}, {"XC", 90}, {"L", 50}, {"XL", 40},
    {"X", 10}, {"IX", 9}, {"V", 5}, {"IV", 4}, {"I", 1}, {"N", 0}};
// Thousands carry U+0375 GREEK LOWER NUMERAL SIGN; zero is U+1018A GREEK ZERO SIGN.
constexpr A kGreek[] = {
    {"͵θ", 9000}, {"͵η", 8000}, {"͵ζ", 7000}, {"͵ϛ", 6000}, {"͵ε", 5000}, {"͵δ", 4000},
    {"͵γ", 3000}, {"͵β", 2000}, {"͵α", 1000}, {"ϡ", 900}, {"ω", 800}, {"ψ", 700},
    {"χ", 600}, {"φ", 500}, {"υ", 400}, {"τ", 300}, {"σ", 200}, {"ρ", 100}, {"ϟ", 90},
    {"π", 80}, {"ο", 70}, {"ξ", 60}, {"ν", 50}, {"μ", 40}, {"λ", 30}, {"κ", 20},
    {"ι", 10}, {"θ", 9}, {"η", 8}, {"ζ", 7}, {"στ", 6}, {"ε", 5}, {"δ", 4}, {"γ", 3},
    {"β", 2}, {"α", 1}, {"\U0001018A", 0}};
constexpr A kGreekUpper[] = {
    {"͵Θ", 9000}, {"͵Η", 8000}, {"͵Ζ", 7000}, {"͵Ϛ", 6000}, {"͵Ε", 5000}, {"͵Δ", 4000},
    {"͵Γ", 3000}, {"͵Β", 2000}, {"͵Α", 1000}, {"Ϡ", 900}, {"Ω", 800}, {"Ψ", 700},
    {"Χ", 600}, {"Φ", 500}, {"Υ", 400}, {"Τ", 300}, {"Σ", 200}, {"Ρ", 100}, {"Ϟ", 90},
    {"Π", 80}, {"Ο", 70}, {"Ξ", 60}, {"Ν", 50}, {"Μ", 40}, {"Λ", 30}, {"Κ", 20},
    {"Ι", 10}, {"Θ", 9}, {"Η", 8}, {"Ζ", 7}, {"ΣΤ", 6}, {"Ε", 5}, {"Δ", 4}, {"Γ", 3},
    {"Β", 2}, {"Α", 1}, {"\U0001018A", 0}};
// Ends at 1 with no entry for zero; represent() reads that from the last value and refuses 0.
constexpr A kArmenian[] = {
    {"ք", 9000}, {"փ", 8000}, {"ւ", 7000}, {"ց", 6000}, {"ր", 5000}, {"տ", 4000},
    {"վ", 3000}, {"ս", 2000}, {"ռ", 1000}, {"ջ", 900}, {"պ", 800}, {"չ", 700},
    {"ո", 600}, {"շ", 500}, {"ն", 400}, {"յ", 300}, {"մ", 200}, {"ճ", 100}, {"ղ", 90},
    {"ձ", 80}, {"հ", 70}, {"կ", 60}, {"ծ", 50}, {"խ", 40}, {"լ", 30}, {"ի", 20},
    {"ժ", 10}, {"թ", 9}, {"ը", 8}, {"է", 7}, {"զ", 6}, {"ե", 5}, {"դ", 4}, {"գ", 3},
    {"բ", 2}, {"ա", 1}};
constexpr A kArmenianUpper[] = {
    {"Ք", 9000}, {"Փ", 8000}, {"Ւ", 7000}, {"Ց", 6000}, {"Ր", 5000}, {"Տ", 4000},
    {"Վ", 3000}, {"Ս", 2000}, {"Ռ", 1000}, {"Ջ", 900}, {"Պ", 800}, {"Չ", 700},
    {"Ո", 600}, {"Շ", 500}, {"Ն", 400}, {"Յ", 300}, {"Մ", 200}, {"Ճ", 100}, {"Ղ", 90},
    {"Ձ", 80}, {"Հ", 70}, {"Կ", 60}, {"Ծ", 50}, {"Խ", 40}, {"Լ", 30}, {"Ի", 20},
    {"Ժ", 10}, {"Թ", 9}, {"Ը", 8}, {"Է", 7}, {"Զ", 6}, {"Ե", 5}, {"Դ", 4}, {"Գ", 3},
    {"Բ", 2}, {"Ա", 1}};
// 15 and 16 avoid spelling a name of God.
constexpr A kHebrew[] = {
    {"ת", 400}, {"ש", 300}, {"ר", 200}, {"ק", 100}, {"צ", 90}, {"פ", 80}, {"ע", 70},
    {"ס", 60}, {"נ", 50}, {"מ", 40}, {"ל", 30}, {"כ", 20}, {"יט", 19}, {"יח", 18},
    {"יז", 17}, {"טז", 16}, {"טו", 15}, {"י", 10}, {"ט", 9}, {"ח", 8}, {"ז", 7},
    {"ו", 6}, {"ה", 5}, {"ד", 4}, {"ג", 3}, {"ב", 2}, {"א", 1}};
constexpr SV kHiraganaAiueo[] = {
    "あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ", "た",
    "ち", "つ", "て", "と", "な", "に", "ぬ", "ね", "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み",
    "む", "め", "も", "や", "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "を", "ん"};
// Has 47 kana where the aiueo table has 46, since it holds ゐ and ゑ but not ん. So 47 is the single
// letter す here and the pair ああ there.
constexpr SV kHiraganaIroha[] = {
    "い", "ろ", "は", "に", "ほ", "へ", "と", "ち", "り", "ぬ", "る", "を", "わ", "か", "よ", "た",
    "れ", "そ", "つ", "ね", "な", "ら", "む", "う", "ゐ", "の", "お", "く", "や", "ま", "け", "ふ",
    "こ", "え", "て", "あ", "さ", "き", "ゆ", "め", "み", "し", "ゑ", "ひ", "も", "せ", "す"};
constexpr SV kKatakanaAiueo[] = {
    "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ",
    "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ",
    "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ヲ", "ン"};
constexpr SV kKatakanaIroha[] = {
    "イ", "ロ", "ハ", "ニ", "ホ", "ヘ", "ト", "チ", "リ", "ヌ", "ル", "ヲ", "ワ", "カ", "ヨ", "タ",
    "レ", "ソ", "ツ", "ネ", "ナ", "ラ", "ム", "ウ", "ヰ", "ノ", "オ", "ク", "ヤ", "マ", "ケ", "フ",
    "コ", "エ", "テ", "ア", "サ", "キ", "ユ", "メ", "ミ", "シ", "ヱ", "ヒ", "モ", "セ", "ス"};
constexpr SV kKoreanJamo[] = {"ㄱ", "ㄴ", "ㄷ", "ㄹ", "ㅁ", "ㅂ", "ㅅ",
                              "ㅇ", "ㅈ", "ㅊ", "ㅋ", "ㅌ", "ㅍ", "ㅎ"};
constexpr SV kKoreanSyllable[] = {"가", "나", "다", "라", "마", "바", "사",
                                  "아", "자", "차", "카", "타", "파", "하"};
constexpr SV kEasternArabic[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
// The fifth letter is heh with U+200D ZERO WIDTH JOINER, which keeps it in
// its joining form so it is not read as a digit.
constexpr SV kAbjad[] = {"أ", "ب", "ج", "د", "ه\u200D", "و", "ز", "ح", "ط", "ي",
                         "ك", "ل", "م", "ن", "س", "ع", "ف", "ص", "ق", "ر",
                         "ش", "ت", "ث", "خ", "ذ", "ض", "ظ", "غ"};
constexpr SV kPersian[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
constexpr SV kDevanagari[] = {"०", "१", "२", "३", "४", "५", "६", "७", "८", "९"};
constexpr SV kTibetan[] = {"༠", "༡", "༢", "༣", "༤", "༥", "༦", "༧", "༨", "༩"};
constexpr SV kBengali[] = {"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
constexpr SV kBengaliLetter[] = {"ক", "খ", "গ", "ঘ", "ঙ", "চ", "ছ", "জ", "ঝ", "ঞ", "ট",
                                 "ঠ", "ড", "ঢ", "ণ", "ত", "থ", "দ", "ধ", "ন", "প", "ফ",
                                 "ব", "ভ", "ম", "য", "র", "ল", "শ", "ষ", "স", "হ"};
constexpr SV kSymbols[] = {"*", "†", "‡", "§", "¶", "‖"};

// Leaves the additive table empty, so code must check the kind before it reads additive.back().
constexpr NumeralSystem digits(SV name, NumeralKind kind, std::span<const SV> d) {
  return {name, kind, d, {}, false, false};
}
constexpr NumeralSystem additive(SV name, std::span<const A> a) {
  return {name, NumeralKind::Additive, {}, a, false, false};
}
constexpr NumeralSystem chinese(SV name, bool simplified, bool lower) {
  return {name, NumeralKind::Chinese, {}, {}, simplified, lower};
}

using K = NumeralKind;
// Pairs such as latin and Latin differ by case alone; the capital selects the upper-case table or,
// for Chinese, the financial digits. RepresentedNumber points at an entry, which stays valid
// because the array has static storage.
constexpr NumeralSystem kSystems[] = {
    digits("arabic", K::Positional, kArabic),
    digits("arabic.o", K::FixedFromZero, kCircled),
    digits("arabic.oo", K::FixedFromOne, kDoubleCircled),
    digits("latin", K::Bijective, kLatin),
    digits("Latin", K::Bijective, kLatinUpper),
    additive("roman", kRoman),
    additive("Roman", kRomanUpper),
    additive("greek", kGreek),
    additive("Greek", kGreekUpper),
    additive("armenian", kArmenian),
    additive("Armenian", kArmenianUpper),
    additive("hebrew", kHebrew),
    chinese("chinese.simple", true, true),
    chinese("Chinese.simple", true, false),
    chinese("chinese.trad", false, true),
    chinese("Chinese.trad", false, false),
    digits("hiragana.aiueo", K::Bijective, kHiraganaAiueo),
    digits("hiragana.iroha", K::Bijective, kHiraganaIroha),
    digits("katakana.aiueo", K::Bijective, kKatakanaAiueo),
    digits("katakana.iroha", K::Bijective, kKatakanaIroha),
    digits("korean.jamo", K::Bijective, kKoreanJamo),
    digits("korean.syllable", K::Bijective, kKoreanSyllable),
    digits("arabic.eastern", K::Positional, kEasternArabic),
    digits("arabic.abjad", K::Bijective, kAbjad),
    digits("persian", K::Positional, kPersian),
    digits("devanagari", K::Positional, kDevanagari),
    digits("tibetan", K::Positional, kTibetan),
    digits("bengali", K::Positional, kBengali),
    digits("bengali.letter", K::Bijective, kBengaliLetter),
    digits("symbol", K::Symbolic, kSymbols),
};
static_assert(std::size(kSystems) == 30);

// The number of symbols the additive form of n writes, counted by
// subtraction and stopped just past the limit, so a huge n costs at most
// that many steps and common numbers need no division.
uint64_t additive_symbols(std::span<const A> pairs, uint64_t n) {
  uint64_t count = 0;
  for (const A& p : pairs) {
    // Subtracting 0 changes nothing, so a zero entry would run the inner loop up to the limit and
    // get an acceptable number refused.
    if (p.value == 0) continue;
    while (n >= p.value) {
      n -= p.value;
      if (++count > kMaxNumeralSymbols) return count;
    }
  }
  return count;
}

// The length k of the bijective form of n >= 1 in base b: the largest k with
// (b^k - 1) / (b - 1) <= n. The sums are 128-bit, so nothing overflows near
// 2^64, where (b - 1)(n + 1) would.
struct BijectiveLength {
  unsigned k;
  unsigned __int128 offset;  // (b^k - 1) / (b - 1)
};
// Needs b of at least 2, since power stays 1 for b = 1 and the loop would take n steps. offset +
// power is the smallest number with k + 1 digits, so the loop goes on while n reaches it. For b =
// 26 and n = 703, offset grows through 1, 27 and 703 and k ends at 3.
BijectiveLength bijective_length(uint64_t b, uint64_t n) {
  unsigned k = 0;
  unsigned __int128 offset = 0, power = 1;  // offset = 1 + b + ... + b^(k-1)
  while (offset + power <= n) {
    offset += power;
    power *= b;
    ++k;
  }
  return {k, offset};
}

// Collects digits from the least significant up, then writes them backwards. Sixty-four slots
// cover base 2, the longest case for 64 bits, and uint8_t holds a digit index for bases up to 256.
// The do loop runs once for n = 0, so zero writes its digit.
void write_positional(std::span<const SV> d, uint64_t n, std::string& out) {
  uint64_t b = d.size();
  std::array<uint8_t, 64> place{};
  size_t m = 0;
  do {
    place[m++] = static_cast<uint8_t>(n % b);
    n /= b;
  } while (n > 0);
  while (m > 0) out += d[place[--m]];
}

// Subtracts the first number of the same length and writes the rest as an ordinary base-b number.
// For Latin, 53 has length 2 and offset 27; the rest, 26, gives the places 1 and 0, which read BA.
void write_bijective(std::span<const SV> d, uint64_t n, std::string& out) {
  uint64_t b = d.size();
  BijectiveLength len = bijective_length(b, n);
  auto rest = static_cast<uint64_t>(n - len.offset);
  std::array<uint8_t, 64> place{};
  // Runs for len.k places and not until rest is 0, because leading index-0 digits count: 27 leaves
  // a rest of 0 and still has to write aa.
  for (unsigned i = 0; i < len.k; ++i) {
    place[i] = static_cast<uint8_t>(rest % b);
    rest /= b;
  }
  for (unsigned i = len.k; i > 0; --i) out += d[place[i - 1]];
}

// Takes the largest value that still fits, so the order of pairs decides the spelling: Hebrew 115
// is ק for 100 and then the entry טו for 15, before 10 and 5 can match. For n = 0 the last entry
// must be the zero sign, which represent() has checked.
void write_additive(std::span<const A> pairs, uint64_t n, std::string& out) {
  if (n == 0) {
    out += pairs.back().symbol;
    return;
  }
  // Represented numbers write at most kMaxNumeralSymbols symbols.
  for (const A& p : pairs) {
    if (p.value == 0) continue;
    for (; n >= p.value; n -= p.value) out += p.symbol;
  }
}

// Chinese numerals by the ten-thousand method. Our own forms: inside a group
// a run of zeros between two digits is one 零 and trailing zeros are dropped;
// a group below 1000 after a higher non-zero group, or any zero groups
// between two non-zero groups, give one 零 in front of it (10 0010 is
// 十万零一十). The lower-case forms drop the leading 一 of 10 to 19 (十, 十一),
// as speech does; the upper-case (financial) forms keep 壹拾, since those are
// written where a figure must not be altered.
void write_chinese(bool simplified, bool lower, uint64_t n, std::string& out) {
  static constexpr SV kLowerDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  static constexpr SV kUpperSimplified[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
  static constexpr SV kUpperTraditional[] = {"零", "壹", "貳", "參", "肆", "伍", "陸", "柒", "捌", "玖"};
  static constexpr SV kLowerPlaces[] = {"", "十", "百", "千"};
  static constexpr SV kUpperPlaces[] = {"", "拾", "佰", "仟"};
  static constexpr SV kSimplifiedUnits[] = {"", "万", "亿", "兆", "京"};
  static constexpr SV kTraditionalUnits[] = {"", "萬", "億", "兆", "京"};
  const SV* digit = lower ? kLowerDigits : simplified ? kUpperSimplified : kUpperTraditional;
  const SV* place = lower ? kLowerPlaces : kUpperPlaces;
  const SV* unit = simplified ? kSimplifiedUnits : kTraditionalUnits;
  if (n == 0) {
    out += digit[0];
    return;
  }
  std::array<unsigned, 5> groups{};  // 2^64 < 10^20: five groups of four digits
  int top = -1;
  for (int i = 0; n > 0; ++i) {
    groups[i] = static_cast<unsigned>(n % 10000);
    n /= 10000;
    top = i;
  }
  bool started = false, zero_pending = false;
  for (int g = top; g >= 0; --g) {
    unsigned v = groups[g];
    if (v == 0) {
      // Zero groups are just remembered here. One 零 is written when a non-zero group follows, so
      // 300000005 is 三亿零五, while the empty tail of 120000 adds nothing.
      zero_pending = started;
      continue;
    }
    if (started && (zero_pending || v < 1000)) out += digit[0];
    zero_pending = false;
    unsigned d[4] = {v / 1000, v / 100 % 10, v / 10 % 10, v % 10};
    bool seen = false, gap = false;
    for (int p = 0; p < 4; ++p) {
      if (d[p] == 0) {
        // gap stays false for a group's leading zeros, which the group test above has dealt with,
        // and a gap at the group's end is dropped. 1005 has the digits 1 0 0 5 and writes 一千零五.
        gap = seen;
        continue;
      }
      if (gap) out += digit[0];
      gap = false;
      // Applies to a ten that opens the whole number, so 120000 starts 十二万, while 110 keeps the 一
      // in 一百一十.
      bool bare_ten = lower && !started && !seen && p == 2 && d[p] == 1;
      if (!bare_ten) out += digit[d[p]];
      out += place[3 - p];
      seen = true;
    }
    out += unit[g];
    started = true;
  }
}

}  // namespace

std::span<const NumeralSystem> numeral_systems() { return kSystems; }

// Compares exact bytes, entry by entry, and returns null for an unknown name. The pointer refers
// to the static table, so the caller must not free it.
const NumeralSystem* find_numeral_system(std::string_view name) {
  for (const NumeralSystem& s : kSystems)
    if (s.name == name) return &s;
  return nullptr;
}

// Decides whether n can be written and pairs it with the system, without producing text. The
// result points at system, which must outlive it. Positional and Chinese take the full 64-bit
// range, as both can write zero and their length grows with the digit count.
support::Result<RepresentedNumber, NumeralError> represent(const NumeralSystem& system,
                                                           uint64_t n) {
  using E = NumeralError;
  auto zero = [] { return support::err(E::CannotRepresentZero); };
  auto large = [] { return support::err(E::TooLarge); };
  switch (system.kind) {
    case K::Positional:
    case K::Chinese:
      break;
    case K::Bijective:
      if (n == 0) return zero();
      break;
    case K::Additive:
      if (n == 0 && system.additive.back().value != 0) return zero();
      if (additive_symbols(system.additive, n) > kMaxNumeralSymbols) return large();
      break;
    case K::Symbolic:
      if (n == 0) return zero();
      // Rounds n / size up without adding to n, which could overflow near 2^64. With six symbols,
      // 6000 gives 5999 / 6 + 1 = 1000 repeats and 6001 gives 1001. The zero test comes first
      // because n - 1 would wrap.
      if ((n - 1) / system.digits.size() + 1 > kMaxNumeralSymbols) return large();
      break;
    case K::FixedFromZero:
      if (n >= system.digits.size()) return large();
      break;
    case K::FixedFromOne:
      if (n == 0) return zero();
      // The bound is > here and >= above, because index n - 1 still exists when n equals the table
      // size.
      if (n > system.digits.size()) return large();
      break;
  }
  return RepresentedNumber{&system, n};
}

// Expects a value that represent() returned: the indexing and the n - 1 below rely on its checks.
// Text is appended, so what out already holds stays.
void write_numeral(const RepresentedNumber& number, std::string& out) {
  const NumeralSystem& s = *number.system;
  uint64_t n = number.n;
  switch (s.kind) {
    case K::Positional: write_positional(s.digits, n, out); break;
    case K::Bijective: write_bijective(s.digits, n, out); break;
    case K::Additive: write_additive(s.additive, n, out); break;
    case K::Symbolic: {
      SV sym = s.digits[(n - 1) % s.digits.size()];
      // Must use the same formula as represent(), or the limit checked there would not hold here.
      // For n = 13, 12 % 6 = 0 picks * and 12 / 6 + 1 = 3 repeats it to ***.
      for (uint64_t i = (n - 1) / s.digits.size() + 1; i > 0; --i) out += sym;
      break;
    }
    case K::FixedFromZero: out += s.digits[n]; break;
    case K::FixedFromOne: out += s.digits[n - 1]; break;
    case K::Chinese: write_chinese(s.simplified, s.lower, n, out); break;
  }
}

}  // namespace orvel::symbols
