#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/enum_names.h"
#include "base/environment.h"
#include "base/repaint.h"

namespace tolvane {

// Where a language was found: the LANGUAGE variable, the input-method configuration, or the
// locale variables.
enum class DetectionSource : std::uint8_t { Os, Input, Locale };
TOLVANE_ENUM_NAMES(DetectionSource, "os", "input", "locale");

struct DetectedLanguage {
  std::string code;  // a catalogue code
  DetectionSource source = DetectionSource::Os;

  bool operator==(const DetectedLanguage&) const = default;
};

using DetectedLanguages = std::vector<DetectedLanguage>;

// The name of the re-detection thread.
inline constexpr std::string_view kRedetectThreadName = "ambrel-languages";

// The user's languages from LANGUAGE, then the input methods, then LC_ALL, LC_MESSAGES and
// LANG; the first source that names a language wins, and no code appears twice. Reads at
// most eight small configuration files under XDG_CONFIG_HOME and HOME/.config (both taken
// from `env`); never blocks on a FIFO or device and never fails.
DetectedLanguages detect_languages(const Environment& env = Environment::process());

// The body of the re-detection thread: detects, sends the list once (a closed channel is
// ignored) and asks for a repaint whether or not the send went through.
void redetect_thread_main(Sender<DetectedLanguages> tx, RepaintHandle repaint,
                          Environment env = Environment::process());

// The same with the detection given: a detection that throws (an allocation failure) sends
// nothing, so the receiver sees the channel closed instead of the process ending.
void redetect_thread_main(Sender<DetectedLanguages> tx, RepaintHandle repaint,
                          const std::function<DetectedLanguages()>& detect);

// Starts the re-detection thread with a fresh unbounded channel and returns its receiving
// end, which gets one list; nothing when the thread could not be started.
std::optional<Receiver<DetectedLanguages>> start_redetect_thread(
    RepaintHandle repaint, Environment env = Environment::process());

// The pieces of LANGUAGE, trimmed, without empty pieces and "C"/"POSIX".
std::vector<std::string> languages_from_language_var(const Environment& env);

// Catalogue codes named by the input-method configuration files and IBUS_PRELOAD_ENGINES.
std::vector<std::string> languages_from_input_methods(const Environment& env);

// The values of LC_ALL, LC_MESSAGES and LANG that are set, trimmed, and not "C"/"POSIX".
std::vector<std::string> languages_from_locale_vars(const Environment& env);

// Catalogue codes of the engines named by configuration texts, in order of first
// appearance, without duplicates.
std::vector<std::string> parse_input_method_config(std::span<const std::string> texts);

// The catalogue code of one input-method engine or keyboard-layout name, or nothing.
std::optional<std::string> language_of_input_engine(std::string_view name);

// The catalogue code of a lower-case language, layout or country token as input methods
// use them ("us" gives "en", "in" gives "hi"), or nothing.
std::optional<std::string_view> code_of_primary_subtag(std::string_view token);

}  // namespace tolvane
