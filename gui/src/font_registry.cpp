/*
 * Builds font bytes from owned buffers, embedded program data, a caller-supplied owner or a
 * read-only file mapping, and assembles the default font definitions from the embedded fonts.
 * FontFace wraps those bytes in a HarfBuzz font scaled to units per em for character maps, metrics
 * and glyph extents, and opens a FreeType face only on the first ft_face() call. FontRegistry
 * holds definitions given to set_definitions until apply_pending builds faces and resolved
 * families, reusing the face of any key whose data pointer is unchanged, and bumps a generation
 * counter. unmapped_characters and embedded_fonts report which characters a family cannot show and
 * which embedded fonts ship.
 */
#include "font_registry.h"

#include <fcntl.h>
#include <ft2build.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include "base/files.h"
#include "base/utf8.h"

namespace tolvane::gui {

// ---- FontBytes ----------------------------------------------------------------------------

FontBytes FontBytes::owned(std::vector<std::uint8_t> bytes) {
  // The span points into the heap buffer that the shared_ptr holds. Moving the shared_ptr into
  // owner_ keeps that same buffer, so the span stays valid while any copy of the FontBytes lives.
  auto holder = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  FontBytes out;
  out.bytes_ = std::span<const std::uint8_t>(holder->data(), holder->size());
  out.owner_ = std::move(holder);
  return out;
}

FontBytes FontBytes::owned(std::string bytes) {
  auto holder = std::make_shared<const std::string>(std::move(bytes));
  FontBytes out;
  // The string's chars are viewed as bytes in place, and the same owner rule applies as for the
  // vector overload.
  out.bytes_ = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(holder->data()),
                                             holder->size());
  out.owner_ = std::move(holder);
  return out;
}

// No owner is kept, so the span must point at data that outlives every FontBytes made from it,
// such as the embedded font arrays.
FontBytes FontBytes::stored(std::span<const std::uint8_t> program_bytes) {
  FontBytes out;
  out.bytes_ = program_bytes;
  return out;
}

// The caller pairs the span with whatever keeps it alive; owner_ only holds that object and never
// reads it.
FontBytes FontBytes::shared(std::shared_ptr<const void> owner,
                            std::span<const std::uint8_t> bytes) {
  FontBytes out;
  out.bytes_ = bytes;
  out.owner_ = std::move(owner);
  return out;
}

namespace {

// Unmaps in its destructor, so the file mapping lives exactly as long as the last FontBytes
// sharing this Mapping.
struct Mapping {
  void* addr = nullptr;
  std::size_t size = 0;
  ~Mapping() {
    if (addr != nullptr) ::munmap(addr, size);
  }
};

}  // namespace

Result<FontBytes, std::string> FontBytes::map_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps open from waiting on a FIFO, which the S_ISREG check then rejects.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return fail(std::string(std::strerror(errno)));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(std::string(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return fail(std::string("Not a regular file"));
  // An empty file gives empty FontBytes rather than an error, because mmap with zero length fails;
  // FontFace then falls back to an empty blob.
  if (st.st_size == 0) return FontBytes{};
  auto mapping = std::make_shared<Mapping>();
  mapping->size = static_cast<std::size_t>(st.st_size);
  mapping->addr = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  // Clearing addr stops ~Mapping from calling munmap on MAP_FAILED. On success the mapping stays
  // valid after fd closes on return.
  if (mapping->addr == MAP_FAILED) {
    mapping->addr = nullptr;
    return fail(std::string(std::strerror(errno)));
  }
  FontBytes out;
  out.bytes_ =
      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapping->addr), mapping->size);
  out.owner_ = std::move(mapping);
  return out;
}

// apply_pending compares these shared pointers, not the bytes, so two calls with the same bytes
// count as different data and the face is rebuilt.
FontDataRef make_font_data(FontBytes bytes, std::uint32_t index, FontTweak tweak) {
  return std::make_shared<const FontData>(FontData{std::move(bytes), index, tweak});
}

// The "name:" prefix keeps a Named family called "proportional" from matching the built-in kind:
// it gives "name:proportional", not "proportional".
std::string FontFamily::identity() const {
  switch (kind_) {
    case Kind::Proportional: return "proportional";
    case Kind::Monospace: return "monospace";
    case Kind::Named: break;
  }
  return "name:" + name_;
}

// ---- Definitions ---------------------------------------------------------------------------

FontDefinitions FontDefinitions::defaults() {
  FontDefinitions defs;
  auto put = [&](std::string_view key, std::span<const std::uint8_t> bytes) {
    defs.font_data.emplace(std::string(key), make_font_data(FontBytes::stored(bytes)));
  };
  put(kProportionalFontKey, embedded::font_noto_sans());
  put(kMonospaceFontKey, embedded::font_hack());
  put(kSymbolsFontKey, embedded::font_noto_sans_symbols2());
  put(kSymbolsAltFontKey, embedded::font_noto_sans_symbols());
  // The key order is the family order: proportional tries Noto Sans, then both symbol fonts;
  // monospace tries Hack first and then the proportional fonts for characters Hack lacks.
  defs.families[FontFamily::proportional()] = {std::string(kProportionalFontKey),
                                               std::string(kSymbolsFontKey),
                                               std::string(kSymbolsAltFontKey)};
  defs.families[FontFamily::monospace()] = {
      std::string(kMonospaceFontKey), std::string(kProportionalFontKey),
      std::string(kSymbolsFontKey), std::string(kSymbolsAltFontKey)};
  return defs;
}

FontDefinitions FontDefinitions::interface_defaults() {
  FontDefinitions defs = defaults();
  defs.font_data.emplace(std::string(kArabicUiFontKey),
                         make_font_data(FontBytes::stored(arabic_ui_font_bytes())));
  // The Arabic face goes after the symbol fonts and only into the proportional family; monospace
  // does not get it.
  defs.families[FontFamily::proportional()].emplace_back(kArabicUiFontKey);
  return defs;
}

std::span<const std::uint8_t> arabic_ui_font_bytes() {
  return embedded::font_noto_naskh_arabic();
}

// Built once on the first call; the returned span refers to this static array for the rest of the
// program.
std::span<const StoredFont> script_fallback_fonts() {
  static const std::array<StoredFont, 8> fonts = {{
      {"NotoSansHebrew-Regular", "Noto Sans Hebrew", embedded::font_noto_sans_hebrew()},
      {"NotoSansDevanagari-Regular", "Noto Sans Devanagari", embedded::font_noto_sans_devanagari()},
      {"NotoSansBengali-Regular", "Noto Sans Bengali", embedded::font_noto_sans_bengali()},
      {"NotoSansTamil-Regular", "Noto Sans Tamil", embedded::font_noto_sans_tamil()},
      {"NotoSansThai-Regular", "Noto Sans Thai", embedded::font_noto_sans_thai()},
      {"NotoSansEthiopic-Regular", "Noto Sans Ethiopic", embedded::font_noto_sans_ethiopic()},
      {"NotoSansArmenian-Regular", "Noto Sans Armenian", embedded::font_noto_sans_armenian()},
      {"NotoSansGeorgian-Regular", "Noto Sans Georgian", embedded::font_noto_sans_georgian()},
  }};
  return fonts;
}

std::u32string unmapped_characters(const FontDefinitions& defs, const FontFamily& family,
                                   std::string_view text) {
  // Faces get no FreeType library because only the character map is needed. Keys without data are
  // skipped, and an undefined family gives no faces, so every character except newlines is
  // reported.
  std::vector<std::unique_ptr<FontFace>> faces;
  if (auto keys = defs.families.find(family); keys != defs.families.end()) {
    for (const std::string& key : keys->second) {
      auto data = defs.font_data.find(key);
      if (data != defs.font_data.end() && data->second) {
        faces.push_back(std::make_unique<FontFace>(data->second, nullptr));
      }
    }
  }
  std::u32string missing;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = decode_utf8_lenient(text, pos);
    // Newlines are never reported, and each missing character appears once, in first-seen order:
    // for "aéé" with é unmapped the result is U"é".
    if (c == U'\n' || missing.find(c) != std::u32string::npos) continue;
    const bool mapped = std::any_of(faces.begin(), faces.end(),
                                    [c](const auto& face) { return face->glyph_for(c) != 0; });
    if (!mapped) missing.push_back(c);
  }
  return missing;
}

std::vector<EmbeddedFontInfo> embedded_fonts() {
  std::vector<EmbeddedFontInfo> fonts = {
      {kProportionalFontKey, "Noto Sans", "fonts-noto-core", "SIL Open Font License 1.1",
       embedded::font_noto_sans().size()},
      {kMonospaceFontKey, "Hack", "fonts-hack",
       "MIT License, with the Bitstream Vera and DejaVu notices", embedded::font_hack().size()},
      {kSymbolsFontKey, "Noto Sans Symbols 2", "fonts-noto-core", "SIL Open Font License 1.1",
       embedded::font_noto_sans_symbols2().size()},
      {kSymbolsAltFontKey, "Noto Sans Symbols", "fonts-noto-core", "SIL Open Font License 1.1",
       embedded::font_noto_sans_symbols().size()},
      {kArabicUiFontKey, "Noto Naskh Arabic", "fonts-noto-core", "SIL Open Font License 1.1",
       embedded::font_noto_naskh_arabic().size()},
  };
  for (const StoredFont& f : script_fallback_fonts()) {
    fonts.push_back(
        {f.key, f.family_name, "fonts-noto-core", "SIL Open Font License 1.1", f.bytes.size()});
  }
  return fonts;
}

// ---- Faces ---------------------------------------------------------------------------------

FtLibrary::FtLibrary() {
  // A failed init leaves lib_ null; faces still construct, but ft_face() returns null for all of
  // them.
  if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
}

FtLibrary::~FtLibrary() {
  if (lib_ != nullptr) FT_Done_FreeType(lib_);
}

namespace {
// The atomic counter gives each face a distinct serial even when faces are built on more than one
// thread; serials start at 1.
std::atomic<std::uint64_t> next_face_serial{1};
}

FontFace::FontFace(FontDataRef data, std::shared_ptr<FtLibrary> ft)
    : data_(std::move(data)), ft_(std::move(ft)), serial_(next_face_serial++) {
  auto bytes = data_->bytes.span();
  // HarfBuzz reads the bytes in place (read-only mode) and sanitises every table it uses.
  hb_blob_t* blob = hb_blob_create_or_fail(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<unsigned>(bytes.size()),
                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  // Refused or oversized bytes give the empty blob, so the face has zero glyphs, usable() is false
  // and glyph_for returns 0.
  if (blob == nullptr || bytes.size() > 0x7fffffffu) blob = hb_blob_get_empty();
  hb_face_ = hb_face_create(blob, data_->index);
  // hb_face_create holds its own reference to the blob, so releasing this one does not free the
  // bytes' view.
  hb_blob_destroy(blob);
  hb_font_ = hb_font_create(hb_face_);
  glyph_count_ = hb_face_get_glyph_count(hb_face_);
  unsigned upem = hb_face_get_upem(hb_face_);
  // A zero units-per-em would give a zero scale, so it is replaced by 1000.
  if (upem == 0) upem = 1000;
  upem_ = static_cast<float>(upem);
  // With the scale equal to units per em, HarfBuzz positions and extents come back in font units.
  hb_font_set_scale(hb_font_, static_cast<int>(upem), static_cast<int>(upem));
  hb_position_t asc = 0;
  hb_position_t desc = 0;
  // OpenType descenders are negative, so depth is -desc: asc 800 and desc -200 give ascender 800
  // and descender 200. Missing metrics or a non-positive height split the em 80/20 instead.
  if (hb_ot_metrics_get_position(hb_font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &asc) &&
      hb_ot_metrics_get_position(hb_font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &desc) &&
      asc - desc > 0) {
    ascender_ = static_cast<float>(asc);
    descender_ = static_cast<float>(-desc);
  } else {
    ascender_ = 0.8f * upem_;
    descender_ = 0.2f * upem_;
  }
  // A face whose metrics claim absurd heights would make rows thousands of pixels tall.
  ascender_ = std::clamp(ascender_, 0.0f, 4.0f * upem_);
  descender_ = std::clamp(descender_, 0.0f, 4.0f * upem_);
}

FontFace::~FontFace() {
  if (ft_face_ != nullptr) FT_Done_Face(ft_face_);
  hb_font_destroy(hb_font_);
  hb_face_destroy(hb_face_);
}

std::uint32_t FontFace::glyph_for(char32_t c) const {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(hb_font_, c, &g)) return 0;
  return g;
}

// Unknown glyphs are cached as an all-zero box too. The returned reference survives later inserts
// because unordered_map never moves its elements.
const FontFace::Extents& FontFace::extents(std::uint32_t glyph) const {
  auto it = extents_.find(glyph);
  if (it != extents_.end()) return it->second;
  hb_glyph_extents_t e{};
  Extents out;
  if (hb_font_get_glyph_extents(hb_font_, glyph, &e)) {
    out = Extents{static_cast<float>(e.x_bearing), static_cast<float>(e.y_bearing),
                  static_cast<float>(e.width), static_cast<float>(e.height)};
  }
  return extents_.emplace(glyph, out).first->second;
}

FT_FaceRec_* FontFace::ft_face() const {
  // ft_tried_ makes a refused face fail once; later calls return null without retrying. FreeType
  // reads the bytes in place, so data_ must outlive ft_face_, which the destructor frees first.
  if (!ft_tried_) {
    ft_tried_ = true;
    auto bytes = data_->bytes.span();
    FT_Face face = nullptr;
    if (ft_ && ft_->get() != nullptr && !bytes.empty() &&
        FT_New_Memory_Face(ft_->get(), bytes.data(), static_cast<FT_Long>(bytes.size()),
                           static_cast<FT_Long>(data_->index), &face) == 0) {
      ft_face_ = face;
    }
  }
  return ft_face_;
}

// ---- Registry ------------------------------------------------------------------------------

FontRegistry::FontRegistry() : ft_(std::make_shared<FtLibrary>()) {
  // Installs the interface defaults at once so family() resolves before the first frame.
  set_definitions(FontDefinitions::interface_defaults());
  apply_pending();
}

void FontRegistry::set_definitions(FontDefinitions defs) {
  pending_ = std::move(defs);
}

bool FontRegistry::apply_pending() {
  if (!pending_) return false;
  // Moving the definitions out and clearing pending_ makes a second call return false.
  auto defs = std::make_shared<const FontDefinitions>(std::move(*pending_));
  pending_.reset();

  std::map<std::string, std::shared_ptr<const FontFace>, std::less<>> faces;
  for (const auto& [key, data] : defs->font_data) {
    if (!data) continue;
    auto old = faces_.find(key);
    // Reuse compares FontDataRef pointers; faces of keys absent from the new definitions are
    // released when faces_ is replaced, unless held elsewhere.
    if (old != faces_.end() && old->second->data_ref() == data) {
      faces.emplace(key, old->second);  // unchanged key: the face is reused
    } else {
      faces.emplace(key, std::make_shared<const FontFace>(data, ft_));
    }
  }
  std::map<FontFamily, ResolvedFamily> families;
  for (const auto& [family, keys] : defs->families) {
    ResolvedFamily r;
    r.family = family;
    // A defined family counts as found even if none of its keys resolved. Keys without a face are
    // dropped, so keys and faces stay index-aligned.
    r.found = true;
    for (const auto& key : keys) {
      auto f = faces.find(key);
      if (f == faces.end()) continue;
      r.keys.push_back(key);
      r.faces.push_back(f->second);
    }
    families.emplace(family, std::move(r));
  }
  installed_ = std::move(defs);
  faces_ = std::move(faces);
  families_ = std::move(families);
  ++generation_;
  return true;
}

// An undefined family falls back to proportional; with no proportional family, empty_ is returned
// with found false.
const ResolvedFamily& FontRegistry::family(const FontFamily& f) const {
  auto it = families_.find(f);
  if (it != families_.end()) return it->second;
  auto prop = families_.find(FontFamily::proportional());
  if (prop == families_.end()) return empty_;
  return prop->second;  // `found` stays true on the stand-in; callers compare the family
}

}  // namespace tolvane::gui
