/*
 * Runs an application in a native desktop window: SDL is started with only a real window system
 * allowed, a resizable window with an OpenGL 3.3 core context is opened, and ImGui's OpenGL
 * renderer is set up on the context's ImGui state. run_native then creates the application and
 * hands window, context and app to FrameLoop. FrameLoop sleeps until input, a repaint signal or a
 * deadline, then gathers events into RawInput, runs the application's update and draws what ImGui
 * produced. Textures the context asks for are made by GlTextureBackend. Teardown runs in reverse:
 * app, renderer, context, then the SDL session.
 */
#include "gui/runner.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context_impl.h"
#include "window_system_exit.h"

namespace tolvane::gui {

namespace {

// Upper bound on the glyph atlas side, given to GlyphAtlas and to every RawInput, even when the
// driver allows larger textures.
constexpr int kMaxTextureSide = 2048;

// The handle is the GL texture name cast through uintptr_t. The format of each live texture is
// kept so later uploads pick the matching pixel layout.
class GlTextureBackend final : public TextureBackend {
 public:
  // Storage is reserved with no contents (data is nullptr); update fills it later. MAX_LEVEL 0
  // declares only the base level, so no mipmaps are expected.
  ImTextureID create(int width, int height, Format format, bool linear) override {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Coverage8 stores one byte per pixel in the red channel; everything else is four-byte RGBA.
    if (format == Format::Coverage8) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
      // Coverage in red reads as white with that alpha, which ImGui's shader multiplies by the
      // vertex colour.
      const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    }
    // Recorded so update knows whether source rows hold one or four bytes per pixel.
    formats_[tex] = format;
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tex));
  }

  // Uploads a w by h block at (x, y). stride is the source row length in pixels, as
  // GL_UNPACK_ROW_LENGTH counts pixels. For example, a 10-wide region cut from a 256-pixel-wide
  // buffer uses stride 256.
  void update(ImTextureID id, int x, int y, int w, int h, const std::uint8_t* data,
              int stride) override {
    const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    if (tex == 0 || w <= 0 || h <= 0) return;
    const bool coverage = formats_[tex] == Format::Coverage8;
    glBindTexture(GL_TEXTURE_2D, tex);
    // Alignment 1 lets rows of any width, such as odd-width one-byte coverage rows, be read
    // without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, coverage ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                    data);
    // Reset to 0 so later uploads, ImGui's own included, read tightly packed rows again.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  void destroy(ImTextureID id) override {
    const auto tex = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
    // A zero handle names no texture and is ignored.
    if (tex == 0) return;
    formats_.erase(tex);
    glDeleteTextures(1, &tex);
  }

 private:
  std::unordered_map<GLuint, Format> formats_;
};

// Maps by offset, relying on Key::A..Z, Num0..9 and F1..F12 each being consecutive like the SDL
// codes. For example, SDLK_c is SDLK_a + 2 and becomes Key::A + 2. Keypad Enter, minus and plus
// give the same Key as the main keys; '=' also gives Plus.
Key key_of(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_SPACE: return Key::Space;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS: return Key::Plus;
    default: return Key::Unknown;
  }
}

// Left and right variants of each modifier fold into one flag; KMOD_GUI becomes super.
Modifiers modifiers_of(Uint16 mod) {
  Modifiers m;
  m.alt = (mod & KMOD_ALT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.super = (mod & KMOD_GUI) != 0;
  return m;
}

// The default framebuffer as read after drawing: rows flipped to top-down order; the colour is
// premultiplied as blended (with a transparent clear), so it is handed on as such.
std::shared_ptr<ColorImage> read_framebuffer(int w, int h) {
  auto image = std::make_shared<ColorImage>();
  image->width = w;
  image->height = h;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * h * 4);
  // Alignment 1 keeps each raw row exactly w * 4 bytes, which the index arithmetic below assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  image->pixels.resize(static_cast<std::size_t>(w) * h);
  // glReadPixels delivers rows bottom-up, so output row y comes from raw row h - 1 - y; for h = 3,
  // output row 0 is raw row 2.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = &raw[static_cast<std::size_t>(h - 1 - y) * w * 4];
    for (int x = 0; x < w; ++x) {
      image->pixels[static_cast<std::size_t>(y) * w + x] =
          Color{src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]};
    }
  }
  return image;
}

// The context is deleted before its window. SDL_Quit runs even if creation failed partway, which
// is why run_native builds the session only after SDL_Init succeeded.
struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ~SdlSession() {
    if (gl != nullptr) SDL_GL_DeleteContext(gl);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// SDL's process-wide settings, read when it starts: the application's name and id.
void configure_sdl(std::string_view app_name, const NativeOptions& options) {
  // Copied because c_str needs a terminated string, which a string_view need not be.
  const std::string name(app_name);
  SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
  // setenv's last argument 0 keeps a WM class already present in the environment.
  if (!options.app_id.empty()) {
    // SDL 2.26 takes the X11 WM_CLASS and the Wayland app id from these.
    ::setenv("SDL_VIDEO_X11_WMCLASS", options.app_id.c_str(), 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.app_id.c_str(), 0);
  }
  // A value of 0 stops SDL from asking an X11 compositor to be bypassed, which it does by default.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

// Only a real window system: without one, SDL would fall back to its offscreen or dummy
// driver, open a window nobody sees and wait for input that never comes.
Result<void, RunError> start_video() {
  std::string video_errors;
  // Tries x11, then wayland, each forced with override priority so no other setting can pick
  // another driver. The collected message reads like "x11: <error>; wayland: <error>".
  for (const char* driver : {"x11", "wayland"}) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    // The first driver that starts wins, and the hint stays set to it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return {};
    video_errors += std::string(video_errors.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
  }
  return fail(RunError{"No window system is available (" + video_errors + ")"});
}

// The window and its OpenGL 3.3 core context, current on this thread.
Result<void, RunError> open_window(SdlSession& session, const NativeOptions& options) {
  // SDL reads these attributes when the window and context are created, so they come first. There
  // is no depth or stencil buffer. The 8 alpha bits keep the blended alpha that read_framebuffer
  // hands on.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  // Rounded to whole pixels and at least 1; for example, 799.6 by 0.2 becomes 800 by 1.
  const int w = std::max(1, static_cast<int>(std::lround(options.inner_size.x)));
  const int h = std::max(1, static_cast<int>(std::lround(options.inner_size.y)));
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  session.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (session.window == nullptr) {
    // A display without an alpha channel in its visuals still gets a window.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    session.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, w, h, flags);
  }
  if (session.window == nullptr) {
    return fail(RunError{std::string("Cannot open the window: ") + SDL_GetError()});
  }
  if (options.min_inner_size.x > 0.0f || options.min_inner_size.y > 0.0f) {
    SDL_SetWindowMinimumSize(session.window, static_cast<int>(options.min_inner_size.x),
                             static_cast<int>(options.min_inner_size.y));
  }
  session.gl = SDL_GL_CreateContext(session.window);
  if (session.gl == nullptr) {
    return fail(RunError{std::string("Cannot create the OpenGL 3.3 context: ") + SDL_GetError()});
  }
  // Made current so the GL calls that follow, including ImGui_ImplOpenGL3_Init and
  // max_texture_side, reach this context.
  SDL_GL_MakeCurrent(session.window, session.gl);
  // Interval 1 makes SDL_GL_SwapWindow wait for vertical sync; 0 swaps at once.
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  return {};
}

// The glyph atlas's side: what the driver allows, at most kMaxTextureSide.
int max_texture_side() {
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  // A report of 0 or less falls back to kMaxTextureSide; 16384 becomes 2048, and 1024 stays 1024.
  return max_side > 0 ? std::min(max_side, kMaxTextureSide) : kMaxTextureSide;
}

// An SDL event as our input events, appended to `pending`; false for a quit request.
bool translate_event(const SDL_Event& ev, std::vector<Event>& pending) {
  switch (ev.type) {
    // Quit is reported only through the return value, not queued.
    case SDL_QUIT: return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Key k = key_of(ev.key.keysym.sym);
      const Modifiers m = modifiers_of(ev.key.keysym.mod);
      if (k != Key::Unknown) {
        pending.push_back(ev.type == SDL_KEYDOWN ? Event::key_press(k, m, ev.key.repeat != 0)
                                                 : Event::key_release(k, m));
      }
      // Ctrl+V without alt also queues the clipboard as a Paste event right after the V press.
      // SDL_GetClipboardText allocates the string, which is released with SDL_free once the event
      // is built.
      if (ev.type == SDL_KEYDOWN && k == Key::V && m.ctrl && !m.alt && SDL_HasClipboardText()) {
        char* clip = SDL_GetClipboardText();
        if (clip != nullptr) {
          pending.push_back(Event::paste(clip));
          SDL_free(clip);
        }
      }
      break;
    }
    case SDL_TEXTINPUT: pending.push_back(Event::text_input(ev.text.text)); break;
    case SDL_MOUSEMOTION:
      // Window coordinates in logical points, the same space as the screen_size that frame()
      // passes from the window size.
      pending.push_back(
          Event::pointer_moved({static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)}));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Left, right and middle become Primary, Secondary and Middle; any other button breaks out
      // with no event. Modifiers come from SDL's current state, as button events carry none.
      PointerButton b = PointerButton::Primary;
      if (ev.button.button == SDL_BUTTON_RIGHT)
        b = PointerButton::Secondary;
      else if (ev.button.button == SDL_BUTTON_MIDDLE)
        b = PointerButton::Middle;
      else if (ev.button.button != SDL_BUTTON_LEFT)
        break;
      pending.push_back(Event::pointer_button(
          {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)}, b,
          ev.type == SDL_MOUSEBUTTONDOWN, modifiers_of(SDL_GetModState())));
      break;
    }
    case SDL_MOUSEWHEEL:
      // preciseX/Y count wheel steps, possibly fractional. Each step is 50 points, so preciseY =
      // -1 gives a scroll of -50.
      pending.push_back(Event::scroll({ev.wheel.preciseX * 50.0f, ev.wheel.preciseY * 50.0f}));
      break;
    case SDL_WINDOWEVENT:
      // Leaving the window reports the pointer gone. Focus gain and loss share FocusChanged, with
      // pressed true for gained.
      if (ev.window.event == SDL_WINDOWEVENT_LEAVE) {
        Event g;
        g.kind = Event::Kind::PointerGone;
        pending.push_back(g);
      } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        Event f;
        f.kind = Event::Kind::FocusChanged;
        f.pressed = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        pending.push_back(f);
      }
      break;
    default: break;
  }
  // Events with no translation still return true; take_events requests a frame for them too.
  return true;
}

// The window's frames: a frame when input arrives, when the application or another thread asks
// for one, or when a requested delay is over; otherwise the thread sleeps in SDL.
class FrameLoop {
 public:
  FrameLoop(SDL_Window* window, Context& ctx, App& app, int max_side)
      : window_(window), ctx_(ctx), impl_(ctx.impl()), app_(app), max_side_(max_side) {}
  void run();

 private:
  // Seconds since the loop was built; used for RawInput time and for deadlines.
  double now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  bool take_events();
  bool frame();
  RawInput raw_input(int width, int height);
  void render(const FrameOutput& out, int width, int height);

  SDL_Window* window_;
  Context& ctx_;
  ContextImpl& impl_;
  App& app_;
  int max_side_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::vector<Event> pending_;
  // Starts true so the first frame is drawn before any wait.
  bool need_frame_ = true;
  // Seconds on the now() clock at which a delayed repaint is due; infinity means none.
  double deadline_ = std::numeric_limits<double>::infinity();
  std::shared_ptr<const ColorImage> screenshot_;  // read after a frame, handed to the next
};

void FrameLoop::run() {
  while (take_events()) {
    // take_events can return with no frame due, for example when the wait timed out; the deadline
    // is then checked here.
    if (now() >= deadline_) need_frame_ = true;
    if (!need_frame_) continue;
    need_frame_ = false;
    // Both are cleared before frame(), so frame() and render() can set them anew for the next
    // pass.
    deadline_ = std::numeric_limits<double>::infinity();
    if (!frame()) return;
  }
}

// Waits (unless a frame is due) for an event, the repaint signal or the deadline, then takes
// every waiting event; false when the window system asks to quit.
bool FrameLoop::take_events() {
  SDL_Event e;
  bool have = false;
  // A pending frame or a taken repaint signal skips the wait and forces a frame. Otherwise the
  // wait is unbounded with no deadline. With a deadline, the timeout is rounded up to whole
  // milliseconds, at least 1, so 0.0004 s left waits 1 ms. A passed deadline means no wait at all.
  if (!need_frame_ && !impl_.take_repaint_signal()) {
    const double wait = deadline_ - now();
    if (!std::isfinite(wait)) {
      have = SDL_WaitEvent(&e) != 0;
    } else if (wait > 0.0) {
      have = SDL_WaitEventTimeout(&e, std::max(1, static_cast<int>(std::ceil(wait * 1000.0)))) != 0;
    }
  } else {
    need_frame_ = true;
  }
  bool running = true;
  // Every event requests a frame, even one translate_event ignores; this is how the wake event
  // pushed by another thread produces a frame.
  auto take = [&](const SDL_Event& ev) {
    if (!translate_event(ev, pending_)) running = false;
    need_frame_ = true;
  };
  if (have) take(e);
  while (SDL_PollEvent(&e) != 0) take(e);
  return running;
}

// One frame: input, the application's update, drawing and the swap, then what the frame asked
// for. False when the application closed the window.
bool FrameLoop::frame() {
  int ww = 0;
  int wh = 0;
  int dw = 0;
  int dh = 0;
  // Window size is in logical points and drawable size in pixels. Their ratio is the framebuffer
  // scale: a 1600 by 1200 drawable in an 800 by 600 window gives 2. Input uses the logical size,
  // rendering the pixel size.
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  RawInput raw = raw_input(ww, wh);
  // The application sees, and may change, the raw input before the context takes it.
  app_.raw_input_hook(ctx_, raw);

  // Made current before the backend's NewFrame, which works on the current ImGui context.
  ImGui::SetCurrentContext(impl_.imgui);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::GetIO().DisplayFramebufferScale = ImVec2(ww > 0 ? static_cast<float>(dw) / ww : 1.0f,
                                                  wh > 0 ? static_cast<float>(dh) / wh : 1.0f);
  impl_.begin_frame(std::move(raw));
  // The application's update runs between begin_frame and end_frame; end_frame yields the draw
  // data and the frame's requests.
  app_.update(ctx_);
  FrameOutput out = impl_.end_frame();

  render(out, dw, dh);
  SDL_GL_SwapWindow(window_);
  // Textures released during the frame are freed only after it was drawn, so this frame's draw
  // data could still refer to them.
  impl_.free_released_textures();
  // The clipboard is set before the close check, so text copied on the closing frame still reaches
  // it.
  if (out.copied_text) SDL_SetClipboardText(out.copied_text->c_str());
  if (out.close) return false;
  if (out.repaint) need_frame_ = true;
  // repaint_after is relative seconds, with negatives taken as 0. A value of 0.25 sets the
  // deadline a quarter second from now; infinity leaves none.
  if (std::isfinite(out.repaint_after)) deadline_ = now() + std::max(out.repaint_after, 0.0);
  return true;
}

// The frame's input: the events since the last frame, and the screenshot the last frame asked
// for.
RawInput FrameLoop::raw_input(int width, int height) {
  RawInput raw;
  raw.screen_size = {static_cast<float>(width), static_cast<float>(height)};
  raw.time = now();
  raw.events = std::move(pending_);
  // Clearing the moved-from vector leaves it empty for the next events.
  pending_.clear();
  // A screenshot read by the previous frame's render arrives as the last event of this frame.
  if (screenshot_) {
    Event s;
    s.kind = Event::Kind::Screenshot;
    s.image = std::move(screenshot_);
    screenshot_.reset();
    raw.events.push_back(std::move(s));
  }
  raw.modifiers = modifiers_of(SDL_GetModState());
  raw.max_texture_side = max_side_;
  raw.focused = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  return raw;
}

// Draws the frame into the back buffer; a requested screenshot is read before the swap and
// needs another frame to be handed over.
void FrameLoop::render(const FrameOutput& out, int width, int height) {
  glViewport(0, 0, width, height);
  // The clear colour is asked of the application on every frame.
  const auto clear = app_.clear_color();
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(out.draw_data);
  if (out.screenshot) {
    // Read from the back buffer after drawing and before the swap. need_frame_ makes sure a
    // following frame comes to deliver it.
    screenshot_ = read_framebuffer(width, height);
    need_frame_ = true;
  }
}

}  // namespace

Result<void, RunError> run_native(std::string_view app_name, const NativeOptions& options,
                                  const AppCreator& create) {
  // Hints and environment are set before SDL_Init, because SDL reads them when it starts.
  configure_sdl(app_name, options);
  install_x11_exit_handlers();
  // Only the event subsystem here; start_video starts video with a chosen driver.
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    return fail(RunError{std::string("Cannot start the video system: ") + SDL_GetError()});
  }
  SdlSession session;
  const HangupAsQuit hangup;
  if (auto video = start_video(); !video) return video;
  if (auto window = open_window(session, options); !window) return window;
  const int max_side = max_texture_side();

  // backend is declared before ctx, and ctx is reset explicitly at the end, so the backend
  // outlives the context that holds a pointer to it.
  GlTextureBackend backend;
  auto ctx = std::make_unique<Context>();
  ContextImpl& impl = ctx->impl();
  impl.atlas = GlyphAtlas(max_side);
  impl.set_texture_backend(&backend);
  ImGui::SetCurrentContext(impl.imgui);
  // The GLSL version matches the 3.3 core context requested in open_window.
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    return fail(RunError{"Cannot set up the OpenGL renderer"});
  }
  // A reserved event type for waking the loop. SDL_PushEvent may be called from any thread; the
  // pushed event ends SDL_WaitEvent, and take_events then schedules a frame.
  const Uint32 wake_event = SDL_RegisterEvents(1);
  impl.set_wake([wake_event] {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  });

  CreationContext cc{*ctx};
  // An empty creator counts as a failed creation.
  std::unique_ptr<App> app = create ? create(cc) : nullptr;
  if (!app) {
    ImGui_ImplOpenGL3_Shutdown();
    return fail(RunError{"The application could not be created"});
  }
  FrameLoop(session.window, *ctx, *app, max_side).run();
  // The app is destroyed while the context and renderer still exist. The ImGui context is made
  // current again because the backend shutdown acts on the current context.
  app.reset();
  ImGui::SetCurrentContext(impl.imgui);
  ImGui_ImplOpenGL3_Shutdown();
  // The context goes before the backend it points to, and before the session deletes the GL
  // context.
  ctx.reset();
  return {};
}

}  // namespace tolvane::gui
