/*
 * Tests language detection from environment variables and input-method configuration files, and
 * the background redetection thread. Each test builds an Environment from a fixed map, so the
 * process environment is never read. ConfigRoot gives each test its own temporary configuration
 * tree. The cases pin the order of sources: LANGUAGE entries first, then input methods, then
 * locale variables, each code kept only at its first appearance. The redetection tests check that
 * the worker sends at most one list, repaints exactly once and closes its channel before
 * repainting, including when detection throws.
 */
#include "langs/detection.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "test_support/temp_dir.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// These helpers pair a code with the source that reported it, so expected lists read as the order
// of detection.
DetectedLanguage os(std::string code) {
  return {std::move(code), DetectionSource::Os};
}
DetectedLanguage input(std::string code) {
  return {std::move(code), DetectionSource::Input};
}
DetectedLanguage locale(std::string code) {
  return {std::move(code), DetectionSource::Locale};
}

// A configuration root of its own under the system's temporary directory, removed at the end.
class ConfigRoot {
 public:
  const fs::path& path() const { return temp_.path(); }

  // Parent directories are created first, so nested paths such as "fcitx5/profile" can be written
  // straight into a fresh root. The binary mode keeps the bytes exactly as given, including CR and
  // invalid UTF-8.
  fs::path write(const fs::path& relative, std::string_view text) const {
    const fs::path p = path() / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  // TempDir owns the directory, so each ConfigRoot's tree is removed when it goes out of scope.
  testing::TempDir temp_;
};

// The map's order says nothing about precedence. Example: LANG, LC_MESSAGES and LC_ALL given in
// that order still come out as LC_ALL, LC_MESSAGES, then LANG. A code seen under an earlier source
// keeps that source, as "first source wins" shows with ar.
TEST(Detection, EnvironmentCases) {
  const struct {
    const char* name;
    Environment::Variables vars;
    DetectedLanguages want;
  } cases[] = {
      {"nothing set", {}, {}},
      {"LANGUAGE then LANG",
       {{"LANGUAGE", "ar:en"}, {"LANG", "fr_FR.UTF-8"}},
       {os("ar"), os("en"), locale("fr")}},
      {"one language twice", {{"LANGUAGE", "en_US:en"}}, {os("en")}},
      {"first source wins", {{"LANGUAGE", "ar"}, {"LANG", "ar_EG.UTF-8"}}, {os("ar")}},
      {"every locale variable contributes",
       {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       {locale("de"), locale("en")}},
      {"locale variables in their order",
       {{"LANG", "it"}, {"LC_MESSAGES", "pl"}, {"LC_ALL", "nl"}},
       {locale("nl"), locale("pl"), locale("it")}},
      {"C locales name nothing", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "C"}, {"LC_ALL", "POSIX"}}, {}},
      {"a list in a locale value",
       {{"LANG", "fr:en;de,it"}},
       {locale("fr"), locale("en"), locale("de"), locale("it")}},
      {"blank pieces and unknown codes are skipped",
       {{"LANGUAGE", " : xx : sr@latin :ja_JP "}, {"LC_MESSAGES", "   "}},
       {os("ja")}},
      {"ill-formed UTF-8 counts as unset",
       {{"LANGUAGE", "de\xFF"}, {"LANG", "tr_TR\xC3"}, {"LC_ALL", "el_GR"}},
       {locale("el")}},
      {"IBUS_PRELOAD_ENGINES",
       {{"IBUS_PRELOAD_ENGINES", "xkb:us::eng,pinyin"}, {"LANG", "en_GB.UTF-8"}},
       {input("en"), input("zh-Hans")}},
      {"input methods come between LANGUAGE and the locale",
       {{"LANGUAGE", "fr"}, {"IBUS_PRELOAD_ENGINES", "xkb:ara::ara,anthy"}, {"LANG", "ar"}},
       {os("fr"), input("ar"), input("ja")}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detect_languages(Environment::with(c.vars)), c.want) << c.name;
}

// Engine names are read by several rules. "keyboard-" and "fcitx-keyboard-" prefixes take the
// layout. xkb entries prefer a non-empty language field over the layout. m17n entries take their
// language part. Known engine names are matched after quotes and white space are stripped,
// ignoring case. A bare or key=value token is not an engine.
TEST(Detection, EngineNames) {
  const struct {
    std::string_view name;
    std::optional<std::string> code;
  } cases[] = {
      {"keyboard-ara", "ar"},
      {"keyboard-us", "en"},
      {"keyboard-de-neo", "de"},
      {"keyboard-ir_pes", "fa"},
      {"fcitx-keyboard-us", "en"},
      {"fcitx-keyboard-de_nodeadkeys", "de"},
      {"fcitx-keyboard-by", std::nullopt},
      {"fcitx-keyboard-", std::nullopt},
      {"xkb:us::eng", "en"},
      {"xkb:tw::zho", "zh-Hans"},  // the language field wins over the layout
      {"xkb:us:intl", "en"},
      {"xkb:il::", "he"},  // an empty language field falls back to the layout
      {"xkb:us::xyz", "en"},
      {"xkb:", std::nullopt},
      {"m17n:hi:inscript", "hi"},
      {"m17n:ar:kbd", "ar"},
      {"m17n_ta_tamil99", "ta"},
      {"Pinyin", "zh-Hans"},
      {"'anthy'", "ja"},
      {"\"'mozc-jp'\"", "ja"},
      {"  chewing  ", "zh-Hant"},
      {"ibus-hangul", "ko"},
      {"UNIKEY", "vi"},
      {"keyboard-pinyin", std::nullopt},  // the layout rule applies and finds nothing
      {"us", std::nullopt},               // a bare token is not an engine
      {"Layout=us", std::nullopt},
      {"''", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(language_of_input_engine(c.name), c.code) << c.name;
}

// The table is case-sensitive, so "US" misses. When a token has an underscore, the part after it
// decides, as uk_en giving en and am_arm giving hy show, while bare uk and am map to themselves.
TEST(Detection, PrimarySubtagTable) {
  const struct {
    std::string_view token;
    std::optional<std::string_view> code;
  } cases[] = {
      {"us", "en"},
      {"uk_en", "en"},
      {"in", "hi"},
      {"af", "fa"},
      {"ch", "de"},
      {"latam", "es"},
      {"am", "am"},
      {"am_arm", "hy"},
      {"uk", "uk"},
      {"tw", "zh-Hant"},
      {"chi", "zh-Hans"},
      {"my", "ms"},
      {"ge", "ka"},
      {"dut", "nl"},
      {"ara", "ar"},
      {"US", std::nullopt},
      {"zh-Hans", std::nullopt},
      {"arab", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(code_of_primary_subtag(c.token), c.code) << c.token;
}

// Engines are collected from Name=, DefaultIM=, IMList= and preload-engines= lines and from
// bracketed lists, in order of appearance. That is why the fcitx5 profile gives en before ar.
// IMList drops each ":flag". Lines starting with # or ; are skipped, and the prefixes must match
// in case.
TEST(Detection, ParseInputMethodConfig) {
  const struct {
    const char* name;
    Strings texts;
    Strings want;
  } cases[] = {
      {"fcitx5 profile",
       {"[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-us\n\n"
        "[Groups/0/Items/0]\nName=keyboard-ara\nLayout=\n\n[Groups/0/Items/1]\n"
        "Name=keyboard-us\n"},
       {"en", "ar"}},
      {"Name and DefaultIM lines", {"Name=keyboard-ara\nDefaultIM=keyboard-us\n"}, {"ar", "en"}},
      {"fcitx IMList drops the flags",
       {"IMList=fcitx-keyboard-us:True,pinyin:False,  mozc : True"},
       {"en", "zh-Hans", "ja"}},
      {"comments", {"# Name=pinyin\n; DefaultIM=pinyin\n  #mozc\n"}, {}},
      {"CRLF lines", {"Name=anthy\r\nDefaultIM=hangul\r\n"}, {"ja", "ko"}},
      {"ibus preload-engines list",
       {"['xkb:us::eng', 'm17n:hi:inscript', \"rime\"]"},
       {"en", "hi", "zh-Hans"}},
      {"ibus config line",
       {"[general]\npreload-engines=['xkb:de::ger', 'libpinyin']\n"},
       {"de", "zh-Hans"}},
      {"prefixes are case-sensitive", {"name=pinyin\n"}, {}},
      {"several texts, first appearance wins",
       {"Name=pinyin\n", "xkb:fr::fra pinyin\n"},
       {"zh-Hans", "fr"}},
      {"no trailing line feed", {"DefaultIM=unikey"}, {"vi"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_input_method_config(c.texts), c.want) << c.name;
}

// All files under XDG_CONFIG_HOME are read before those under HOME/.config, and the
// IBUS_PRELOAD_ENGINES variable comes last. That gives the order ar, en, ja, then tr, zh-Hant, ko,
// and finally vi. In detect_languages, every input-method code then comes before LANG's fr.
TEST(Detection, ReadsInputMethodFilesUnderBothConfigDirectories) {
  ConfigRoot xdg, home;
  xdg.write("fcitx5/profile", "[Groups/0/Items/0]\nName=keyboard-ara\nDefaultIM=keyboard-us\n");
  xdg.write("ibus/preload-engines", "anthy\n");
  home.write(".config/fcitx/profile", "IMList=fcitx-keyboard-tr:True,chewing:False\n");
  home.write(".config/ibus/config", "hangul\n");
  const Environment env = Environment::with({{"XDG_CONFIG_HOME", xdg.path().string()},
                                             {"HOME", home.path().string()},
                                             {"IBUS_PRELOAD_ENGINES", "unikey"},
                                             {"LANG", "fr_FR.UTF-8"}});
  EXPECT_EQ(languages_from_input_methods(env),
            (Strings{"ar", "en", "ja", "tr", "zh-Hant", "ko", "vi"}));
  EXPECT_EQ(detect_languages(env),
            (DetectedLanguages{input("ar"), input("en"), input("ja"), input("tr"), input("zh-Hant"),
                               input("ko"), input("vi"), locale("fr")}));
}

// Each spelling of XDG_CONFIG_HOME names the same directory as HOME/.config, and the expected list
// holds zh-Hans once.
TEST(Detection, ConfigDirectoryEqualToHomeConfigIsReadOnce) {
  ConfigRoot home;
  home.write(".config/ibus/preload-engines", "pinyin\n");
  // A trailing separator and an interior "." do not make it another directory.
  for (const std::string& xdg :
       {(home.path() / ".config").string(), (home.path() / ".config/").string(),
        (home.path() / "./.config").string()}) {
    const Environment env =
        Environment::with({{"XDG_CONFIG_HOME", xdg}, {"HOME", home.path().string()}});
    EXPECT_EQ(languages_from_input_methods(env), Strings{"zh-Hans"}) << xdg;
  }
  // Only HOME, or an empty XDG_CONFIG_HOME.
  EXPECT_EQ(languages_from_input_methods(Environment::with({{"HOME", home.path().string()}})),
            Strings{"zh-Hans"});
  EXPECT_EQ(languages_from_input_methods(
                Environment::with({{"XDG_CONFIG_HOME", ""}, {"HOME", home.path().string()}})),
            Strings{"zh-Hans"});
  // An empty HOME with no XDG_CONFIG_HOME leaves no directory to read, so there is no list.
  EXPECT_TRUE(languages_from_input_methods(Environment::with({{"HOME", ""}})).empty());
}

// An unusable file is skipped whole. The ill-formed file loses its valid pinyin line too, and the
// oversized file loses anthy. A directory in a file's place is also skipped.
TEST(Detection, UnusableFilesCountAsAbsent) {
  ConfigRoot root;
  root.write("fcitx5/profile", "Name=pinyin\n\xFF\n");    // not UTF-8
  fs::create_directories(root.path() / "fcitx/profile");  // a directory
  std::string big = "Name=anthy\n";
  // 1048577 bytes, one past the limit.
  big.resize((std::size_t{1} << 20) + 1, '#');  // one byte over 1 MiB
  root.write("ibus/preload-engines", big);
  std::string fits = "hangul\n";
  // Exactly 1048576 bytes, still within the limit, so hangul is read and gives ko.
  fits.resize(std::size_t{1} << 20, ' ');  // exactly 1 MiB
  root.write("ibus/config", fits);
  const Environment env = Environment::with({{"XDG_CONFIG_HOME", root.path().string()}});
  EXPECT_EQ(languages_from_input_methods(env), Strings{"ko"});
}

// A FIFO nobody writes to and a link to /dev/zero stand where input-method files are
// expected: detection must neither block on the one nor read the other without end.
TEST(Detection, FifoAndDeviceAreSkippedPromptly) {
  ConfigRoot root;
  fs::create_directories(root.path() / "fcitx5");
  fs::create_directories(root.path() / "fcitx");
  // Opening this FIFO for reading would wait for a writer that never comes.
  ASSERT_EQ(::mkfifo((root.path() / "fcitx5/profile").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", root.path() / "fcitx/profile");
  root.write("ibus/preload-engines", "xkb:de::ger\n");
  const Environment env = Environment::with(
      {{"XDG_CONFIG_HOME", root.path().string()}, {"LANGUAGE", "ar"}, {"LANG", "fr_FR.UTF-8"}});
  // A guard against a hang, not a speed check. The detection runs on a detached thread, so
  // that a hang is reported here instead of blocking the test (as a std::async future would
  // in its destructor) until the suite's timeout.
  auto done = std::make_shared<std::promise<DetectedLanguages>>();
  auto result = done->get_future();
  // env is captured by copy because the detached thread may outlive this test's locals.
  std::thread([env, done] { done->set_value(detect_languages(env)); }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The readable ibus file still contributes de, so the two unusable paths do not stop the others
  // from being read.
  EXPECT_EQ(result.get(), (DetectedLanguages{os("ar"), input("de"), locale("fr")}));
}

// The worker sends one list, then drops its sender, so the second try_recv reports Disconnected
// rather than empty.
TEST(Detection, RedetectSendsOnceAndRepaints) {
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  std::atomic<int> repaints{0};
  redetect_thread_main(std::move(tx), RepaintHandle([&] { ++repaints; }),
                       Environment::with({{"LANGUAGE", "he:en"}}));
  EXPECT_EQ(repaints.load(), 1);
  EXPECT_EQ(rx.try_recv(), (DetectedLanguages{os("he"), os("en")}));
  TryRecvError error{};
  EXPECT_FALSE(rx.try_recv(&error));
  EXPECT_EQ(error, TryRecvError::Disconnected);
}

// Sending to a closed receiver does not stop the repaint.
TEST(Detection, RedetectRepaintsEvenWhenTheReceiverIsGone) {
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  rx.close();
  std::atomic<int> repaints{0};
  redetect_thread_main(std::move(tx), RepaintHandle([&] { ++repaints; }),
                       Environment::with({{"LANG", "de"}}));
  EXPECT_EQ(repaints.load(), 1);
}

// This overload takes a callable in place of an Environment, which lets the test make detection
// throw.
TEST(Detection, RedetectThatThrowsClosesTheChannelAndStillRepaints) {
  auto [tx, rx] = make_unbounded_channel<DetectedLanguages>();
  std::atomic<int> repaints{0};
  TryRecvError seen_at_repaint{};
  // The structured binding rx is captured through an init-capture, and try_recv runs at repaint
  // time to observe the channel state at that moment.
  redetect_thread_main(std::move(tx), RepaintHandle([&, &rx = rx] {
                         ++repaints;
                         (void)rx.try_recv(&seen_at_repaint);
                       }),
                       []() -> DetectedLanguages { throw std::bad_alloc(); });
  EXPECT_EQ(repaints.load(), 1);
  // Closed before the repaint, so the frame it asks for already sees that no list will come.
  EXPECT_EQ(seen_at_repaint, TryRecvError::Disconnected);
}

// The repaint callback runs on the worker thread, so pthread_self there names the worker. The
// exchange keeps set_value to one call, since a second call would throw.
TEST(Detection, RedetectThreadIsNamedAndDeliversTheList) {
  std::promise<std::string> name;
  auto name_future = name.get_future();
  std::atomic<bool> named{false};
  auto rx = start_redetect_thread(RepaintHandle([&] {
                                    char buf[32] = {};
                                    pthread_getname_np(pthread_self(), buf, sizeof buf);
                                    if (!named.exchange(true)) name.set_value(buf);
                                  }),
                                  Environment::with({{"LC_ALL", "ko_KR.UTF-8"}}));
  ASSERT_TRUE(rx.has_value());
  ASSERT_EQ(name_future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Linux limits a thread name to 16 bytes including the terminating NUL, and the expected name
  // fits that.
  EXPECT_EQ(name_future.get(), "ambrel-language");  // Linux keeps 15 bytes
  EXPECT_EQ(rx->recv(), (DetectedLanguages{locale("ko")}));
  // recv returns nullopt once the sender is gone and the queue is empty.
  EXPECT_EQ(rx->recv(), std::nullopt);  // the thread dropped its sender
}

}  // namespace
}  // namespace tolvane
