/*
 * Detects the user's languages from three sources in a fixed priority. They are the LANGUAGE
 * variable, the input-method configuration (files plus IBUS_PRELOAD_ENGINES) and LC_ALL,
 * LC_MESSAGES and LANG. All three sources are read first. detect_languages then splits every
 * value, canonicalises each piece to a catalogue code, and keeps the first occurrence with the
 * source it came from. Input-method text passes through parse_input_method_config and
 * language_of_input_engine, which use the prefix rules and the two tables here. The re-detection
 * thread runs one detection, sends it over a channel and then asks for a repaint.
 */
#include "langs/detection.h"

#include <cerrno>
#include <filesystem>
#include <utility>

#include "base/files.h"
#include "base/path_order.h"
#include "base/thread.h"
#include "base/unicode_text.h"
#include "base/utf8.h"
#include "langs/catalogue.h"

namespace tolvane {
namespace {

// Input-method files are a few lines long; anything bigger is not one of them, and a
// device or FIFO must neither exhaust memory nor block the thread.
constexpr std::size_t kMaxConfigFileBytes = std::size_t{1} << 20;

// One token-to-catalogue-code pair. Both lookup tables below use this type.
struct SubtagCode {
  std::string_view token;
  std::string_view code;
};

// Maps lower-case language codes, three-letter codes and layout or country tokens to catalogue
// codes. The search is exact and linear, so the first matching token wins. This table is separate
// from canonical_language_code's aliases, so "in" gives "hi" here but "id" there.
constexpr SubtagCode kSubtagCodes[] = {
    {"ar", "ar"},      {"sy", "ar"},      {"eg", "ar"},       {"iq", "ar"},       {"ma", "ar"},
    {"dz", "ar"},      {"sa", "ar"},      {"ara", "ar"},      {"en", "en"},       {"us", "en"},
    {"gb", "en"},      {"au", "en"},      {"ca", "en"},       {"ie", "en"},       {"eng", "en"},
    {"uk_en", "en"},   {"fr", "fr"},      {"be", "fr"},       {"fra", "fr"},      {"fre", "fr"},
    {"fa", "fa"},      {"ir", "fa"},      {"af", "fa"},       {"fas", "fa"},      {"per", "fa"},
    {"ur", "ur"},      {"pk", "ur"},      {"urd", "ur"},      {"he", "he"},       {"il", "he"},
    {"heb", "he"},     {"de", "de"},      {"at", "de"},       {"ch", "de"},       {"deu", "de"},
    {"ger", "de"},     {"es", "es"},      {"spa", "es"},      {"latam", "es"},    {"it", "it"},
    {"ita", "it"},     {"pt", "pt"},      {"br", "pt"},       {"por", "pt"},      {"tr", "tr"},
    {"tur", "tr"},     {"ru", "ru"},      {"rus", "ru"},      {"uk", "uk"},       {"ua", "uk"},
    {"ukr", "uk"},     {"el", "el"},      {"gr", "el"},       {"ell", "el"},      {"gre", "el"},
    {"hi", "hi"},      {"in", "hi"},      {"hin", "hi"},      {"bn", "bn"},       {"bd", "bn"},
    {"ben", "bn"},     {"ta", "ta"},      {"tam", "ta"},      {"th", "th"},       {"tha", "th"},
    {"zh", "zh-Hans"}, {"cn", "zh-Hans"}, {"zho", "zh-Hans"}, {"chi", "zh-Hans"}, {"tw", "zh-Hant"},
    {"hk", "zh-Hant"}, {"ja", "ja"},      {"jp", "ja"},       {"jpn", "ja"},      {"ko", "ko"},
    {"kr", "ko"},      {"kor", "ko"},     {"am", "am"},       {"et", "am"},       {"amh", "am"},
    {"hy", "hy"},      {"hye", "hy"},     {"arm", "hy"},      {"am_arm", "hy"},   {"ka", "ka"},
    {"ge", "ka"},      {"kat", "ka"},     {"geo", "ka"},      {"ms", "ms"},       {"my", "ms"},
    {"msa", "ms"},     {"may", "ms"},     {"id", "id"},       {"ind", "id"},      {"sw", "sw"},
    {"ke", "sw"},      {"tz", "sw"},      {"swa", "sw"},      {"vi", "vi"},       {"vn", "vi"},
    {"vie", "vi"},     {"pl", "pl"},      {"pol", "pl"},      {"nl", "nl"},       {"nld", "nl"},
    {"dut", "nl"},
};

// Whole engine names with no structure to parse; each is compared with the full lowered name.
constexpr SubtagCode kFixedEngines[] = {
    {"kkc", "ja"},
    {"skk", "ja"},
    {"mozc", "ja"},
    {"mozc-jp", "ja"},
    {"anthy", "ja"},
    {"rime", "zh-Hans"},
    {"wubi", "zh-Hans"},
    {"pinyin", "zh-Hans"},
    {"libpinyin", "zh-Hans"},
    {"sunpinyin", "zh-Hans"},
    {"shuangpin", "zh-Hans"},
    {"zhuyin", "zh-Hant"},
    {"chewing", "zh-Hant"},
    {"libchewing", "zh-Hant"},
    {"cangjie", "zh-Hant"},
    {"array30", "zh-Hant"},
    {"bopomofo", "zh-Hant"},
    {"hangul", "ko"},
    {"ibus-hangul", "ko"},
    {"unikey", "vi"},
    {"bamboo", "vi"},
    {"ibus-unikey", "vi"},
    {"ibus-bamboo", "vi"},
};

bool is_c_locale(std::string_view s) {
  // Only these four spellings are caught. Others such as "Posix" pass here and are rejected later
  // by canonical_language_code.
  return s == "C" || s == "c" || s == "POSIX" || s == "posix";
}

// A variable read as text: unset or ill-formed UTF-8 counts as unset.
std::optional<std::string> text_var(const Environment& env, std::string_view name) {
  std::optional<std::string> value = env.get(name);
  // A value that is not valid UTF-8 is treated exactly like a missing one.
  if (value && !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// Splits at every character of `separators`, keeping empty pieces.
std::vector<std::string_view> split_any(std::string_view s, std::string_view separators) {
  // For example, "a::b" gives {"a","","b"}. An empty string gives {""}, so there is always at
  // least one piece.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find_first_of(separators, start);
    if (at == std::string_view::npos) {
      pieces.push_back(s.substr(start));
      return pieces;
    }
    pieces.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<std::string> code_of(std::string_view token) {
  // Copies the table's view into an owned string, as language_of_input_engine returns.
  if (const auto code = code_of_primary_subtag(token)) return std::string(*code);
  return std::nullopt;
}

// Reads a regular file of at most kMaxConfigFileBytes. Opening without blocking and checking
// the type after opening means a FIFO or device at the path is skipped, never waited on or
// read without end.
std::optional<std::string> read_config_file(const std::filesystem::path& path) {
  auto bytes = read_regular_file(path, kMaxConfigFileBytes);
  // Nothing is returned when the read fails or its result exceeds the limit.
  if (!bytes || bytes->size() > kMaxConfigFileBytes) return std::nullopt;
  return std::move(*bytes);
}

std::vector<std::filesystem::path> config_dirs(const Environment& env) {
  // Gives at most two directories: XDG_CONFIG_HOME first, then HOME/.config. Four file names each
  // make the eight-file bound. These are read with env.get rather than text_var, so non-UTF-8
  // paths are still used. Empty values are skipped.
  std::vector<std::filesystem::path> dirs;
  if (const auto xdg = env.get("XDG_CONFIG_HOME"); xdg && !xdg->empty()) dirs.emplace_back(*xdg);
  if (const auto home = env.get("HOME"); home && !home->empty()) {
    std::filesystem::path dot_config = std::filesystem::path(*home) / ".config";
    // HOME/.config is left out when compare_paths finds it equal to the XDG directory, so the same
    // files are not read twice.
    if (dirs.empty() || compare_paths(dirs.front(), dot_config) != 0)
      dirs.push_back(std::move(dot_config));
  }
  return dirs;
}

void add_engine(std::string_view name, std::vector<std::string>& codes) {
  // Unknown engines are ignored. A known code is appended only on its first appearance, keeping
  // first-seen order.
  std::optional<std::string> code = language_of_input_engine(name);
  if (!code) return;
  for (const std::string& have : codes)
    if (have == *code) return;
  codes.push_back(std::move(*code));
}

}  // namespace

std::optional<std::string_view> code_of_primary_subtag(std::string_view token) {
  // The match is case-sensitive, so callers pass lower-case tokens.
  for (const SubtagCode& entry : kSubtagCodes)
    if (entry.token == token) return entry.code;
  return std::nullopt;
}

std::optional<std::string> language_of_input_engine(std::string_view name) {
  // Surrounding quotes are stripped to any depth, so "'pinyin'" and "\"pinyin\"" both give
  // "pinyin".
  std::string_view s = trim_white_space(name);
  while (!s.empty() && (s.front() == '\'' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\'' || s.back() == '"')) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  const std::string lowered = lower_case_ascii(s);
  const std::string_view n = lowered;

  // For example, "fcitx-keyboard-de-nodeadkeys" keeps "de" before the first '_' or '-' and gives
  // "de". 15 is the prefix's length, as are 9, 4 and 5 below.
  if (n.starts_with("fcitx-keyboard-")) {
    const std::string_view rest = n.substr(15);
    return code_of(rest.substr(0, rest.find_first_of("_-")));
  }
  if (n.starts_with("keyboard-")) {
    const std::string_view rest = n.substr(9);
    return code_of(rest.substr(0, rest.find_first_of("_-")));
  }
  if (n.starts_with("xkb:")) {
    // Empty fields are kept so positions stay fixed. "xkb:us::eng" gives {"us","","eng"}. The
    // language field "eng" wins and gives "en", and the layout field 0 is used only when field 2
    // is missing or unknown.
    const std::vector<std::string_view> fields = split_any(n.substr(4), ":");
    if (fields.size() >= 3)
      if (auto code = code_of(fields[2])) return code;
    return code_of(fields[0]);
  }
  if (n.starts_with("m17n:")) {
    const std::string_view rest = n.substr(5);
    // For example, "m17n:hi:inscript" gives "hi".
    return code_of(rest.substr(0, rest.find(':')));
  }
  if (n.starts_with("m17n_")) {
    const std::string_view rest = n.substr(5);
    return code_of(rest.substr(0, rest.find('_')));
  }
  // Names with no known prefix must match a fixed engine exactly.
  for (const SubtagCode& entry : kFixedEngines)
    if (entry.token == n) return std::string(entry.code);
  return std::nullopt;
}

// Lines are handled in text order and texts in the given order, so that order sets the order of
// the codes.
std::vector<std::string> parse_input_method_config(std::span<const std::string> texts) {
  std::vector<std::string> codes;
  for (const std::string& text : texts) {
    for (std::string_view line : split_any(text, "\n")) {
      // Drops the '\r' left by CRLF line ends before trimming.
      if (line.ends_with('\r')) line.remove_suffix(1);
      line = trim_white_space(line);
      if (line.empty() || line.front() == '#' || line.front() == ';') continue;
      if (line.starts_with("Name=")) {
        add_engine(trim_white_space(line.substr(5)), codes);
      } else if (line.starts_with("DefaultIM=")) {
        add_engine(trim_white_space(line.substr(10)), codes);
      } else if (line.starts_with("IMList=")) {
        // IMList items look like "keyboard-us:True", so each is cut at ':' before the lookup.
        for (std::string_view item : split_any(line.substr(7), ","))
          add_engine(trim_white_space(item.substr(0, item.find(':'))), codes);
      } else {
        // Any other line is broken into words. "preload-engines=['xkb:us::eng', 'pinyin']" yields
        // "xkb:us::eng" (en) and "pinyin" (zh-Hans), while "preload-engines=" matches nothing. Any
        // word on such a line that matches a table entry counts.
        for (std::string_view piece : split_any(line, "\t \"'(),;[]")) {
          piece = trim_white_space(piece);
          if (!piece.empty()) add_engine(piece, codes);
        }
      }
    }
  }
  return codes;
}

std::vector<std::string> languages_from_language_var(const Environment& env) {
  std::vector<std::string> values;
  const std::optional<std::string> language = text_var(env, "LANGUAGE");
  if (!language) return values;
  // For example, "fr_FR:en::C" keeps {"fr_FR","en"}.
  for (std::string_view piece : split_any(*language, ":")) {
    piece = trim_white_space(piece);
    if (!piece.empty() && !is_c_locale(piece)) values.emplace_back(piece);
  }
  return values;
}

std::vector<std::string> languages_from_input_methods(const Environment& env) {
  // All four names are tried in each config directory.
  static constexpr std::string_view kFiles[] = {"fcitx5/profile", "fcitx/profile",
                                                "ibus/preload-engines", "ibus/config"};
  std::vector<std::filesystem::path> paths;
  // Paths are built directory by directory, so the XDG files come before the HOME ones.
  for (const std::filesystem::path& dir : config_dirs(env))
    for (std::string_view file : kFiles) paths.push_back(dir / file);

  std::vector<std::string> texts;
  for (const std::filesystem::path& path : paths) {
    std::optional<std::string> text = read_config_file(path);
    // A file that is missing, unreadable, too big or not valid UTF-8 is skipped whole.
    if (text && is_valid_utf8(*text)) texts.push_back(std::move(*text));
  }
  // The variable is parsed last. A value like "xkb:us::eng,pinyin" is split by the generic word
  // rule at the comma.
  if (std::optional<std::string> engines = text_var(env, "IBUS_PRELOAD_ENGINES"))
    texts.push_back(std::move(*engines));
  return parse_input_method_config(texts);
}

std::vector<std::string> languages_from_locale_vars(const Environment& env) {
  std::vector<std::string> values;
  // Variables are taken in this order, and each one set is kept. Priority between them comes from
  // detect_languages keeping first occurrences.
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = text_var(env, name);
    if (!value) continue;
    const std::string_view trimmed = trim_white_space(*value);
    if (!trimmed.empty() && !is_c_locale(trimmed)) values.emplace_back(trimmed);
  }
  return values;
}

DetectedLanguages detect_languages(const Environment& env) {
  // All three sources are computed up front, so the config files are read even when LANGUAGE
  // already names languages.
  const std::pair<DetectionSource, std::vector<std::string>> groups[] = {
      {DetectionSource::Os, languages_from_language_var(env)},
      {DetectionSource::Input, languages_from_input_methods(env)},
      {DetectionSource::Locale, languages_from_locale_vars(env)},
  };
  DetectedLanguages detected;
  for (const auto& [source, values] : groups) {
    for (const std::string& value : values) {
      // A value may hold several tokens, such as "ar:en_US" or "en,fr". Input-method codes such as
      // "zh-Hant" canonicalise back to themselves.
      for (std::string_view piece : split_any(value, ",:;")) {
        piece = trim_white_space(piece);
        if (piece.empty()) continue;
        std::optional<std::string> code = canonical_language_code(piece);
        if (!code) continue;
        bool seen = false;
        // Every code is a catalogue code, so the list has at most 31 entries and a linear scan is
        // enough. Trace: LANGUAGE="ar:en_US" and LANG="en_US.UTF-8" give ar(Os) and en(Os), and
        // the locale "en" is skipped.
        for (const DetectedLanguage& have : detected) seen = seen || have.code == *code;
        if (!seen) detected.push_back({std::move(*code), source});
      }
    }
  }
  return detected;
}

void redetect_thread_main(Sender<DetectedLanguages> tx, RepaintHandle repaint, Environment env) {
  // The lambda captures env by reference. This holds only because the inner call finishes before
  // this function returns.
  redetect_thread_main(std::move(tx), std::move(repaint), [&env] { return detect_languages(env); });
}

void redetect_thread_main(Sender<DetectedLanguages> tx, RepaintHandle repaint,
                          const std::function<DetectedLanguages()>& detect) {
  try {
    // A failed send means the interface no longer waits for the list; it is dropped.
    (void)tx.send(detect());
  } catch (...) {
    tx = Sender<DetectedLanguages>();  // closed now, so the interface stops waiting
  }
  // The repaint runs on both paths, so the interface also wakes when the channel was closed by an
  // exception.
  repaint.request_repaint();
}

std::optional<Receiver<DetectedLanguages>> start_redetect_thread(RepaintHandle repaint,
                                                                 Environment env) {
  // The thread moves tx in while this function keeps rx. The channel is unbounded, so the thread's
  // single send does not wait for the receiver.
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  const bool started =
      spawn_detached(std::string(kRedetectThreadName), [tx = std::move(tx),
                                                        repaint = std::move(repaint),
                                                        env = std::move(env)]() mutable {
        // env is moved into the by-value overload, which runs the real detection.
        redetect_thread_main(std::move(tx), std::move(repaint), std::move(env));
      }).has_value();
  // When the thread cannot be started, nothing is returned and rx is dropped.
  if (!started) return std::nullopt;
  return std::move(rx);
}

}  // namespace tolvane
