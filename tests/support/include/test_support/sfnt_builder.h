#pragma once

// Builds font files in memory for tests: an SFNT or TTC assembled from (tag, bytes) tables,
// and the common tables with the fields tests usually vary. Nothing here validates; tests
// build broken files on purpose.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::testing {

using Bytes = std::vector<std::uint8_t>;

// Big-endian byte sink with patching, for table bodies.
class ByteWriter {
 public:
  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  ByteWriter& u24(std::uint32_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  ByteWriter& i64(std::int64_t v);
  ByteWriter& fixed(double v);  // 16.16
  ByteWriter& tag(std::string_view four_chars);
  ByteWriter& raw(std::span<const std::uint8_t> bytes);
  ByteWriter& raw(std::string_view bytes);
  ByteWriter& zeros(std::size_t n);
  ByteWriter& pad_to(std::size_t alignment);

  void patch_u16(std::size_t at, std::uint16_t v);
  void patch_u32(std::size_t at, std::uint32_t v);
  void patch_bytes(std::size_t at, std::span<const std::uint8_t> bytes);

  std::size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

struct Table {
  std::string tag;  // 4 characters
  Bytes data;
};

struct SfntOptions {
  std::uint32_t version = 0x00010000;
  bool sort_tables = true;  // directory records in tag order, as fonts store them
  bool compute_checksums = true;
};

// One face: offset table, directory, then the table bodies 4-byte aligned.
Bytes build_sfnt(const std::vector<Table>& tables, const SfntOptions& options = {});

// A 'ttcf' collection: header, offset table, then each face's directory and tables. For
// version 2 the 12-byte DSIG fields follow the offset table (all zero).
Bytes build_ttc(const std::vector<std::vector<Table>>& faces,
                std::uint32_t ttc_version = 0x00010000, const SfntOptions& options = {});

std::uint32_t table_checksum(std::span<const std::uint8_t> data);

struct HeadOptions {
  std::uint16_t units_per_em = 1000;
  std::uint32_t magic = 0x5F0F3CF5;
  std::uint16_t mac_style = 0;
  std::int64_t created = 0;
  std::int64_t modified = 0;
  std::int16_t index_to_loc_format = 0;
  std::int16_t x_min = 0, y_min = -200, x_max = 1000, y_max = 800;
};
Bytes head_table(const HeadOptions& options = {});  // 54 bytes

// Version 1.0 (32 bytes, TrueType) or 0.5 (6 bytes, CFF).
Bytes maxp_table(std::uint16_t num_glyphs, bool truetype = true);

struct HheaOptions {
  std::int16_t ascender = 800;
  std::int16_t descender = -200;
  std::int16_t line_gap = 0;
  std::uint16_t number_of_hmetrics = 1;
};
Bytes hhea_table(const HheaOptions& options = {});  // 36 bytes

struct Os2Options {
  std::uint16_t version = 4;
  std::uint16_t weight_class = 400;
  std::uint16_t width_class = 5;
  std::uint16_t fs_type = 0;
  std::uint16_t fs_selection = 0x0040;
  std::int16_t typo_ascender = 800;
  std::int16_t typo_descender = -200;
  std::int16_t typo_line_gap = 0;
  std::uint16_t win_ascent = 1000;
  std::uint16_t win_descent = 250;
  std::uint32_t code_page_range1 = 1;
  std::int16_t x_height = 500;
  std::int16_t cap_height = 700;
  // Size in bytes; 0 means the standard size of the version (78, 86 or 96).
  std::size_t length = 0;
};
Bytes os2_table(const Os2Options& options = {});

Bytes post_table(std::uint32_t version = 0x00030000);  // 32 bytes

// One name record with its raw string bytes.
struct NameRecord {
  std::uint16_t platform_id = 3;
  std::uint16_t encoding_id = 1;
  std::uint16_t language_id = 0x0409;
  std::uint16_t name_id = 1;
  Bytes string;
};
// A Windows Unicode (3, 1) record: `text` is UTF-8, stored as UTF-16BE.
NameRecord win_name(std::uint16_t name_id, std::string_view text,
                    std::uint16_t language_id = 0x0409);
// A Macintosh Roman (1, 0) record: `text` is stored byte for byte.
NameRecord mac_name(std::uint16_t name_id, std::string_view text, std::uint16_t language_id = 0);
Bytes utf16be(std::string_view utf8);

// Format 0, or format 1 when `language_tags` is not empty (tags given as UTF-8, stored UTF-16BE).
Bytes name_table(const std::vector<NameRecord>& records,
                 const std::vector<std::string>& language_tags = {});

// Character-map subtables from a code point to glyph map.
Bytes cmap_format0(const std::map<std::uint32_t, std::uint16_t>& map);
Bytes cmap_format4(const std::map<std::uint32_t, std::uint16_t>& map);
Bytes cmap_format6(std::uint16_t first_code, const std::vector<std::uint16_t>& glyphs);
Bytes cmap_format10(std::uint32_t start_char, const std::vector<std::uint16_t>& glyphs);
struct CmapGroup {
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t glyph;
};
Bytes cmap_format12(const std::vector<CmapGroup>& groups);
Bytes cmap_format13(const std::vector<CmapGroup>& groups);
// Consecutive code points mapping to consecutive glyphs become one group.
std::vector<CmapGroup> groups_of(const std::map<std::uint32_t, std::uint16_t>& map);

struct CmapEncoding {
  std::uint16_t platform_id;
  std::uint16_t encoding_id;
  Bytes subtable;
};
// Encoding records in the given order; identical subtables are stored once.
Bytes cmap_table(const std::vector<CmapEncoding>& encodings);

// A minimal TrueType face that the face builder accepts: head, hhea, maxp, OS/2, name, cmap,
// post. `cmap_map` goes into a (3, 1) format 4 subtable.
struct MinimalFont {
  std::string family = "Test Sans";
  std::string subfamily = "Regular";
  std::uint16_t num_glyphs = 8;
  std::map<std::uint32_t, std::uint16_t> cmap_map = {{'A', 1}, {'B', 2}};
  HeadOptions head;
  std::optional<Os2Options> os2 = Os2Options{};
  HheaOptions hhea;
};
std::vector<Table> minimal_font_tables(const MinimalFont& font = {});

// Replaces (or adds) a table by tag.
void set_table(std::vector<Table>& tables, std::string_view tag, Bytes data);
void remove_table(std::vector<Table>& tables, std::string_view tag);

// TrueType glyph data. Points are never written: only what the reader looks at.
// A simple glyph: header (yMax as given), endPtsOfContours, instructionLength and that many
// instruction bytes.
Bytes simple_glyph(std::int16_t y_max, std::uint16_t instructions = 0, std::int16_t contours = 1);

// Composite glyph component flags.
inline constexpr std::uint16_t kArg1And2AreWords = 0x0001;
inline constexpr std::uint16_t kWeHaveAScale = 0x0008;
inline constexpr std::uint16_t kMoreComponents = 0x0020;
inline constexpr std::uint16_t kWeHaveAnXAndYScale = 0x0040;
inline constexpr std::uint16_t kWeHaveATwoByTwo = 0x0080;
inline constexpr std::uint16_t kWeHaveInstructions = 0x0100;

// A composite glyph with one component per flags value, each taking the room its flags ask
// for; `instructions` (a length, then that many bytes) follows the last one when given.
Bytes composite_glyph(const std::vector<std::uint16_t>& flags,
                      std::optional<std::uint16_t> instructions = std::nullopt,
                      std::int16_t y_max = 700);

struct GlyphData {
  Bytes loca;
  Bytes glyf;
};
// glyf with the glyphs in id order, and its loca. Short offsets pad each glyph to an even
// length; long ones keep the glyphs as they are.
GlyphData glyph_data(const std::vector<Bytes>& glyphs, bool long_offsets = false);

// A CFF table of one font with `num_glyphs` charstrings, each with or without a hint operator,
// and no Private DICT.
Bytes cff_table(std::uint16_t num_glyphs, bool hinted = false);
// The same CFF table with these charstrings (Type 2, one per glyph from glyph 0), under 64 KiB
// in all.
Bytes cff_table_of(const std::vector<Bytes>& charstrings);

}  // namespace tolvane::testing
