// The real window under Xvfb. First the program itself, started with a fresh data directory, an
// empty home and the start-up trace on: its trace reports the first frame, the interactive
// moment and the library, whose faces and families are those of the installed fonts; the test
// then closes the window as a desktop would (SIGTERM becomes the window system's quit) and the
// program exits with status 0. Then the window state in this process: screenshots of the
// splash and of the panels in English and in Arabic, written as PNG files for a person to look
// at, and checked at a few pixels.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/app_state.h"
#include "app/shell/entry.h"
#include "app/shell/frame.h"
#include "gui/runner.h"
#include "spawned_program.h"
#include "test_support/temp_dir.h"

extern char** environ;

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// What the scan finds with this environment: the counts the program's library line must show.
struct LibraryCounts {
  std::size_t faces = 0;
  std::size_t families = 0;
};

LibraryCounts expected_library(const Environment& env) {
  Receiver<WorkerMessage> rx =
      spawn_scan_worker(RepaintHandle(), resolve_data_dir(env), ScanOptions{.env = env});
  std::optional<FaceLibrary> last;
  while (std::optional<WorkerMessage> m = rx.recv()) {
    if (auto* library = std::get_if<FaceLibrary>(&*m)) last = std::move(*library);
  }
  LibraryCounts counts;
  if (!last) return counts;
  sort_face_list(last->faces);
  counts.faces = last->faces.size();
  counts.families = build_families(last->faces, false).size();
  return counts;
}

std::map<std::string, std::string> fields_of(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::size_t pos = line.find(' ');
  while (pos != std::string::npos) {
    const std::size_t end = line.find(' ', pos + 1);
    const std::string pair = line.substr(pos + 1, end == std::string::npos ? end : end - pos - 1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos) fields[pair.substr(0, eq)] = pair.substr(eq + 1);
    pos = end;
  }
  return fields;
}

TEST(ProgramUnderXvfb, TracesTheStartAndClosesCleanly) {
  testing::TempDir home;
  testing::TempDir data;
  testing::TempDir expectation_data;
  const LibraryCounts expected = expected_library(Environment::with(
      {{"HOME", home.path().string()}, {"AMBREL_DATA_DIR", expectation_data.path().string()}}));
  ASSERT_GT(expected.faces, 0u) << "no installed fonts";

  const testing::SpawnedProgram child =
      testing::spawn_program(TOLVANE_PROGRAM, {{"HOME", home.path().string()},
                                               {"AMBREL_DATA_DIR", data.path().string()},
                                               {"AMBREL_TRACE_STARTUP", "1"}});
  ASSERT_NE(child.pid, 0);
  const pid_t pid = child.pid;
  const int err_fd = child.error_fd;

  std::vector<std::string> lines;
  std::string pending;
  bool library_seen = false;
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (!library_seen && std::chrono::steady_clock::now() < deadline) {
    pollfd p{err_fd, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(err_fd, buf, sizeof buf);
    if (n <= 0) break;  // the program ended
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
      if (lines.back().rfind("AMBREL_LIBRARY ", 0) == 0) library_seen = true;
    }
  }
  // Close the window the way the desktop does: the window system's quit request.
  kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(50ms);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(err_fd);
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_TRUE(ended) << "the window did not close";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << all;
  ASSERT_TRUE(library_seen) << all;

  std::size_t first_frame = 0, interactive = 0, library = 0;
  for (const std::string& l : lines) {
    if (l.rfind("AMBREL_STARTUP first_frame_ms=", 0) == 0) ++first_frame;
    if (l.rfind("AMBREL_STARTUP interactive_ms=", 0) == 0) ++interactive;
    if (l.rfind("AMBREL_LIBRARY ", 0) == 0) {
      ++library;
      const auto fields = fields_of(l);
      EXPECT_EQ(fields.at("faces"), std::to_string(expected.faces)) << l;
      EXPECT_EQ(fields.at("families"), std::to_string(expected.families)) << l;
      EXPECT_EQ(fields.size(), 7u) << l;
    }
  }
  EXPECT_EQ(first_frame, 1u) << all;
  EXPECT_EQ(interactive, 1u) << all;
  EXPECT_EQ(library, 1u) << all;
  EXPECT_EQ(lines.front().rfind("AMBREL_STARTUP first_frame_ms=", 0), 0u) << all;
  std::printf("%s", all.c_str());
}

// A clock that stands still until released, so the splash is captured at full opacity even
// when the start-up data has already started its fade.
class HeldClock final : public MonotonicClock {
 public:
  MonoTime now() const override { return held_.load() ? held_at_ : system_monotonic_clock().now(); }
  void release() { held_.store(false); }

 private:
  MonoTime held_at_ = system_monotonic_clock().now();
  std::atomic<bool> held_{true};
};

bool write_png(const std::filesystem::path& path, const gui::ColorImage& image) {
  const std::vector<std::uint8_t> rgba = gui::straight_rgba_bytes(image);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
      png_write_row(png, &rgba[static_cast<std::size_t>(y) * image.width * 4]);
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return ok;
}

// Drives the real window state and takes four screenshots: the splash, the panels in English,
// the panels in Arabic, and a notice over them.
class ScreenshotApp final : public gui::App {
 public:
  ScreenshotApp(AppState state, HeldClock& clock,
                std::map<std::string, std::shared_ptr<const gui::ColorImage>>& shots)
      : state_(std::move(state)), clock_(clock), shots_(shots) {}

  void update(gui::Context& ctx) override {
    for (const gui::Event& e : ctx.input().events()) {
      if (e.kind == gui::Event::Kind::Screenshot && e.image && step_ < kNames.size()) {
        shots_[kNames[step_]] = e.image;
        ++step_;
        waiting_ = false;
        settle_ = 0;
        if (step_ == 1) clock_.release();
        if (step_ == 2) state_.english = false;
        if (step_ == 3) state_.notice = "profile I/O error: read-only file system";
      }
    }
    update_frame(state_, ctx);
    ++frames_;
    const bool settled = !state_.scan.scanning && !state_.startup.splash.has_value();
    if (!waiting_ && step_ < kNames.size()) {
      // The splash once the detected languages are in its overlay (the held clock keeps
      // it opaque), the others once the scan is over and the splash gone.
      if (step_ == 0 ? frames_ >= 3 && state_.scan.startup_data_ready : settled && ++settle_ >= 5) {
        ctx.request_screenshot();
        waiting_ = true;
      }
    }
    if (step_ == kNames.size() || frames_ > 20000) ctx.close();
    ctx.request_repaint_after(0.02);
  }

  std::array<float, 4> clear_color() const override {
    return {8.0f / 255.0f, 8.0f / 255.0f, 8.0f / 255.0f, 180.0f / 255.0f};
  }

  static constexpr std::array<const char*, 4> kNames = {"splash", "panels-en", "panels-ar",
                                                        "notice-ar"};

 private:
  AppState state_;
  HeldClock& clock_;
  std::map<std::string, std::shared_ptr<const gui::ColorImage>>& shots_;
  std::size_t step_ = 0;
  int frames_ = 0;
  int settle_ = 0;
  bool waiting_ = false;
};

TEST(WindowUnderXvfb, SplashThenPanelsMirroredInArabicThenANotice) {
  testing::TempDir home;
  testing::TempDir data;
  HeldClock clock;
  std::map<std::string, std::shared_ptr<const gui::ColorImage>> shots;
  const AppOptions options{Environment::with({{"HOME", home.path().string()},
                                              {"AMBREL_DATA_DIR", data.path().string()},
                                              {"LANGUAGE", "ar:fr"}}),
                           &clock, [](std::string_view) {}};
  const MonoTime started = clock.now();
  auto ran = gui::run_native("Tolvane Font", window_options(options.env),
                             [&](gui::CreationContext& cc) -> std::unique_ptr<gui::App> {
                               return std::make_unique<ScreenshotApp>(
                                   new_app_state(cc.ctx, started, options), clock, shots);
                             });
  ASSERT_TRUE(ran) << ran.error().message;
  const std::filesystem::path out = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(out);
  for (const char* name : ScreenshotApp::kNames) {
    ASSERT_TRUE(shots.count(name)) << name;
    const gui::ColorImage& image = *shots.at(name);
    EXPECT_EQ(image.width, 1280) << name;
    EXPECT_EQ(image.height, 840) << name;
    EXPECT_TRUE(write_png(out / (std::string(name) + ".png"), image)) << name;
  }
  const gui::Color surface = gui::Color::rgb(24, 21, 31);
  const gui::Color central = gui::Color::rgb(16, 14, 21);
  // The splash covers the whole window in its own background.
  EXPECT_EQ(shots.at("splash")->at(4, 4), gui::Color::rgb(16, 20, 24));
  EXPECT_EQ(shots.at("splash")->at(1275, 835), gui::Color::rgb(16, 20, 24));
  // English: navigation on the left, the central panel's fill right of it (in its 18 px margin,
  // beside the cards).
  const gui::ColorImage& en = *shots.at("panels-en");
  EXPECT_EQ(en.at(100, 400), surface);
  EXPECT_EQ(en.at(1271, 400), central);
  EXPECT_EQ(en.at(640, 20), surface);   // title bar
  EXPECT_EQ(en.at(640, 826), surface);  // status bar
  // Arabic: the navigation panel moves to the right.
  const gui::ColorImage& ar = *shots.at("panels-ar");
  EXPECT_EQ(ar.at(1200, 400), surface);
  EXPECT_EQ(ar.at(9, 400), central);
  std::printf("screenshots in %s\n", out.c_str());
}

}  // namespace
}  // namespace tolvane
