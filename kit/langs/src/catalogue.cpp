/*
 * Holds the fixed table of 31 languages and turns user text into one of its rows.
 * canonical_language_code normalises a locale-like token. It trims it, cuts the modifier and
 * charset, lower-cases it, turns '_' into '-', rejects C/POSIX and checks the subtags. It then
 * maps the primary subtag through the Chinese rule, a few legacy aliases, or a table lookup.
 * resolve_catalogue_language tries that code path first and falls back to matching the language
 * names. Rows are static, so the returned pointers stay valid for the whole process.
 */
#include "langs/catalogue.h"

#include <array>
#include <vector>

#include "base/unicode_text.h"

namespace tolvane {
namespace {

// Table order is the catalogue order that catalogue_languages exposes. Codes are unique, and all
// but the two Chinese ones are lower case. Only ar, fa, ur and he are right-to-left.
constexpr std::array<CatalogueLanguage, kCatalogueSize> kCatalogue{{
    {"ar", "Arabic", "العربية", "العربية", "Arab",
     "نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق",
     "A pangram of all 28 letters: a wise text with a decisive secret, written on green cloth "
     "and bound in blue leather",
     true},
    {"en", "English", "الإنجليزية", "English", "Latn",
     "The quick brown fox jumps over the lazy dog", "The classic English pangram", false},
    {"fr", "French", "الفرنسية", "Français", "Latn",
     "Voix ambiguë d'un cœur qui, au zéphyr, préfère les jattes de kiwis",
     "A French pangram with accents and the oe ligature", false},
    {"fa", "Persian", "الفارسية", "فارسی", "Arab",
     "بنی آدم اعضای یک پیکرند که در آفرینش ز یک گوهرند",
     "The opening couplet of Saadi's poem Bani Adam", true},
    {"ur", "Urdu", "الأردية", "اردو", "Arab", "سارے جہاں سے اچھا ہندوستاں ہمارا",
     "The opening line of Iqbal's song Tarana-e-Hind", true},
    {"he", "Hebrew", "العبرية", "עברית", "Hebr", "דג סקרן שט בים מאוכזב ולפתע מצא חברה",
     "A Hebrew pangram: a curious fish sailed the sea, disappointed, and suddenly found a "
     "friend",
     true},
    {"de", "German", "الألمانية", "Deutsch", "Latn",
     "Victor jagt zwölf Boxkämpfer quer über den großen Sylter Deich",
     "A German pangram with umlauts and sharp s", false},
    {"es", "Spanish", "الإسبانية", "Español", "Latn",
     "El veloz murciélago hindú comía feliz cardillo y kiwi. La cigüeña tocaba el saxofón "
     "detrás del palenque de paja.",
     "The classic Spanish pangram", false},
    {"it", "Italian", "الإيطالية", "Italiano", "Latn",
     "Quel vituperabile xenofobo zelante assaggia il whisky ed esclama: alleluja!",
     "An Italian pangram", false},
    {"pt", "Portuguese", "البرتغالية", "Português", "Latn",
     "Luís argüia à Júlia que «brações, fé, chá, óxido, pôr, zângão» eram palavras do "
     "português.",
     "A Portuguese pangram with its accents", false},
    {"tr", "Turkish", "التركية", "Türkçe", "Latn", "Pijamalı hasta yağız şoföre çabucak güvendi.",
     "A Turkish pangram", false},
    {"ru", "Russian", "الروسية", "Русский", "Cyrl",
     "Съешь же ещё этих мягких французских булок, да выпей чаю.", "The classic Russian pangram",
     false},
    {"uk", "Ukrainian", "الأوكرانية", "Українська", "Cyrl",
     "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!", "A Ukrainian pangram", false},
    {"el", "Greek", "اليونانية", "Ελληνικά", "Grek", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία",
     "A Greek pangram: I uncover the soul-destroying abhorrence", false},
    {"hi", "Hindi", "الهندية", "हिन्दी", "Deva", "सारे जहाँ से अच्छा हिन्दोस्ताँ हमारा",
     "The opening line of Iqbal's song Tarana-e-Hind", false},
    {"bn", "Bengali", "البنغالية", "বাংলা", "Beng", "আমার সোনার বাংলা, আমি তোমায় ভালোবাসি।",
     "The opening line of Tagore's song Amar Shonar Bangla", false},
    {"ta", "Tamil", "التاميلية", "தமிழ்", "Taml", "யாதும் ஊரே யாவரும் கேளிர்",
     "A line of the Purananuru: every town is our town, everyone our kin", false},
    {"th", "Thai", "التايلاندية", "ไทย", "Thai", "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า กว่าบรรดาฝูงสัตว์เดรัจฉาน",
     "The opening line of the Thai pangram verse", false},
    {"zh-Hans", "Chinese (Simplified)", "الصينية (المبسطة)", "简体中文", "Hans",
     "天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。",
     "The opening of the Thousand Character Classic, in simplified characters", false},
    {"zh-Hant", "Chinese (Traditional)", "الصينية (التقليدية)", "繁體中文", "Hant",
     "天地玄黃，宇宙洪荒。日月盈昃，辰宿列張。",
     "The opening of the Thousand Character Classic, in traditional characters", false},
    {"ja", "Japanese", "اليابانية", "日本語", "Jpan", "色は匂へど 散りぬるを 我が世誰ぞ 常ならむ",
     "The opening of the Iroha, the classical kana pangram poem", false},
    {"ko", "Korean", "الكورية", "한국어", "Kore", "다람쥐 헌 쳇바퀴에 타고파",
     "A Korean pangram: the squirrel wants to ride the old wheel", false},
    {"am", "Amharic", "الأمهرية", "አማርኛ", "Ethi", "ድር ቢያብር አንበሳ ያስር",
     "A proverb: when spider webs unite, they can tie up a lion", false},
    {"hy", "Armenian", "الأرمنية", "Հայերեն", "Armn", "Մեր Հայրենիք, ազատ, անկախ",
     "The opening words of the Armenian national anthem", false},
    {"ka", "Georgian", "الجورجية", "ქართული", "Geor", "რომელმან შექმნა სამყარო ძალითა მით ძლიერითა",
     "The opening line of Rustaveli's The Knight in the Panther's Skin", false},
    {"ms", "Malay", "الملايوية", "Bahasa Melayu", "Latn", "Selamat pagi, apa khabar?",
     "A greeting: good morning, how are you?", false},
    {"id", "Indonesian", "الإندونيسية", "Bahasa Indonesia", "Latn",
     "Bersatu kita teguh, bercerai kita runtuh.", "A proverb: united we stand, divided we fall",
     false},
    {"sw", "Swahili", "السواحلية", "Kiswahili", "Latn", "Haba na haba hujaza kibaba.",
     "A proverb: little by little fills the measure", false},
    {"vi", "Vietnamese", "الفيتنامية", "Tiếng Việt", "Latn",
     "Trăm năm trong cõi người ta, chữ tài chữ mệnh khéo là ghét nhau.",
     "The opening couplet of Nguyen Du's Tale of Kieu", false},
    {"pl", "Polish", "البولندية", "Polski", "Latn", "Pchnąć w tę łódź jeża lub ośm skrzyń fig.",
     "The classic Polish pangram", false},
    {"nl", "Dutch", "الهولندية", "Nederlands", "Latn",
     "Pa's wijze lynx bezag vroom het fikse aquaduct.", "A Dutch pangram", false},
}};

// Checks explicit ASCII ranges, so the result does not depend on the locale and every non-ASCII
// byte fails.
bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Splits at every '-' and checks the subtag rule: 1 to 8 ASCII letters or digits each.
std::optional<std::vector<std::string_view>> split_subtags(std::string_view s) {
  // For example, "en-us" gives {"en","us"}. "en--us" and "en-" fail on their empty piece, and a
  // nine-character piece fails on length.
  std::vector<std::string_view> subtags;
  std::size_t start = 0;
  while (true) {
    const std::size_t dash = s.find('-', start);
    const std::string_view tag =
        s.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (tag.empty() || tag.size() > 8) return std::nullopt;
    for (char c : tag)
      if (!is_ascii_alnum(c)) return std::nullopt;
    subtags.push_back(tag);
    if (dash == std::string_view::npos) return subtags;
    start = dash + 1;
  }
}

}  // namespace

std::span<const CatalogueLanguage, kCatalogueSize> catalogue_languages() {
  // The span views the static array directly; no copy is made.
  return kCatalogue;
}

const CatalogueLanguage* find_catalogue_language(std::string_view code) {
  // The search is linear and compares bytes exactly, so "EN" or "zh-hans" finds nothing. Callers
  // canonicalise first.
  for (const CatalogueLanguage& row : kCatalogue)
    if (row.code == code) return &row;
  return nullptr;
}

bool chinese_script_code(std::span<const std::string_view> subtags) {
  // Any later subtag counts, so "zh-cn-hant" is Traditional. Upper-case "Hant" would not match,
  // which is why canonical_language_code lowers the text before calling this.
  for (std::string_view tag : subtags)
    if (tag == "hant" || tag == "tw" || tag == "hk" || tag == "mo") return true;
  return false;
}

// Trace for " de_DE.UTF-8@euro ": trimming, cutting at '@' and then at '.' give "de_DE". Lowering
// gives "de_de", then '-' gives "de-de". The subtags are {"de","de"}, so the result is "de".
std::optional<std::string> canonical_language_code(std::string_view token) {
  std::string_view s = trim_white_space(token);
  if (s.empty()) return std::nullopt;
  s = s.substr(0, s.find('@'));
  s = s.substr(0, s.find('.'));
  // A token such as ".UTF-8" or "@euro" is empty after the cuts.
  if (s.empty()) return std::nullopt;

  std::string lowered = lower_case_ascii(s);
  for (char& c : lowered)
    if (c == '_') c = '-';
  // The check runs after lowering and cutting, so "POSIX", "Posix" and "C.UTF-8" are all rejected.
  if (lowered == "c" || lowered == "posix") return std::nullopt;

  const auto subtags = split_subtags(lowered);
  // Any space, punctuation or overlong piece makes the whole token unknown rather than partly
  // parsed.
  if (!subtags) return std::nullopt;
  const std::string_view primary = subtags->front();
  // A bare "zh" or "zh-sg" gives Simplified. "zh-tw", "zh-hk" and "zh-hant" give Traditional.
  if (primary == "zh") {
    const bool traditional = chinese_script_code(std::span(*subtags).subspan(1));
    return std::string(traditional ? "zh-Hant" : "zh-Hans");
  }
  // These aliases are not table codes, so they must be mapped before the lookup below.
  if (primary == "iw") return "he";
  if (primary == "in") return "id";
  if (primary == "zsm") return "ms";
  if (primary == "pes" || primary == "prs") return "fa";
  // Only the primary subtag decides: "pt-br" gives "pt" and "xx-yy" gives nothing. Every value
  // returned here is a table code.
  if (const CatalogueLanguage* row = find_catalogue_language(primary))
    return std::string(row->code);
  return std::nullopt;
}

const CatalogueLanguage* resolve_catalogue_language(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return nullptr;
  // A text that canonicalises is settled here. "English" lowers to a valid subtag "english" that
  // is in no row, so it falls through to the name search.
  if (const auto code = canonical_language_code(trimmed)) return find_catalogue_language(*code);

  // Code, English and native names are compared after lower_case_full on both sides. The Arabic
  // name must match the trimmed text exactly. The first matching row in table order wins.
  const std::string wanted = lower_case_full(trimmed);
  for (const CatalogueLanguage& row : kCatalogue) {
    if (lower_case_full(row.code) == wanted || lower_case_full(row.english_name) == wanted ||
        row.arabic_name == trimmed || lower_case_full(row.native_name) == wanted)
      return &row;
  }
  return nullptr;
}

}  // namespace tolvane
