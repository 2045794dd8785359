/*
 * Reads a face's variation axes and named instances from its fvar table, turning 16.16 fixed
 * values into floats and name IDs into strings through a NameIndex. parse_fvar checks the header
 * and the full extent of both record arrays before reading any record. Axes are read first because
 * their ranges bound the instance coordinates checked afterwards. Each record charges the budget.
 */
#include "fontindex/fvar.h"

#include <fmt/format.h>

#include <optional>
#include <string>

namespace tolvane {
namespace {

constexpr std::uint64_t kAxisRecordSize = 20;

// Printable ASCII as it is; any other byte as "{0xHH}".
std::string axis_tag_text(ByteView tag) {
  std::string text;
  for (const std::uint8_t b : tag) {
    if (b >= 0x20 && b <= 0x7E)
      text.push_back(static_cast<char>(b));
    else
      text += fmt::format("{{0x{:02X}}}", b);
  }
  return text;
}

FontResult<float> read_fixed_at(ByteView bytes, std::uint64_t offset) {
  return fixed_to_f32(TV_TRY(read_i32_at(bytes, offset)));
}

}  // namespace

// 0x00018000 (98304) gives 1.5, and -65536 gives -1.0.
float fixed_to_f32(std::int32_t fixed) {
  // Exact in a double (31 significant bits); the conversion to float rounds to nearest even.
  return static_cast<float>(static_cast<double>(fixed) / 65536.0);
}

// Reads big-endian 16.16 values four bytes at a time; a tail shorter than four bytes is ignored.
std::vector<float> fixed_to_f32_coords(ByteView run) {
  std::vector<float> out;
  out.reserve(run.size() / 4);
  for (std::size_t i = 0; i + 4 <= run.size(); i += 4)
    out.push_back(fixed_to_f32(static_cast<std::int32_t>(
        (std::uint32_t{run[i]} << 24) | (std::uint32_t{run[i + 1]} << 16) |
        (std::uint32_t{run[i + 2]} << 8) | run[i + 3])));
  return out;
}

FontResult<FvarData> parse_fvar(const TableMap& tables, const NameIndex& names, Budget& budget) {
  const std::optional<ByteView> found = tables.find("fvar");
  // No fvar means the face has no variations: empty axes and instances, not an error.
  if (!found) return FvarData{};
  const ByteView fvar = *found;
  // The header must hold the 16 bytes whose fields at offsets 4 through 15 are read below.
  if (fvar.size() < 16) return fail(FontIndexError::malformed("fvar"));
  const std::uint16_t axes_offset = TV_TRY(read_u16_at(fvar, 4));
  if (axes_offset == 0 || axes_offset > fvar.size())
    return fail(FontIndexError::malformed("fvar arrays"));
  const std::uint16_t axis_count = TV_TRY(read_u16_at(fvar, 8));
  const std::uint16_t axis_size = TV_TRY(read_u16_at(fvar, 10));
  const std::uint16_t instance_count = TV_TRY(read_u16_at(fvar, 12));
  const std::uint16_t instance_size = TV_TRY(read_u16_at(fvar, 14));
  if (axis_size != kAxisRecordSize) return fail(FontIndexError::malformed("fvar record size"));
  const std::uint64_t coords_size = 4 * std::uint64_t{axis_count};
  // An instance record is a name ID, two unread bytes, the coordinates and an optional PostScript
  // name ID. With two axes it is 12 or 14 bytes.
  const bool has_postscript = instance_size == coords_size + 6;
  if (instance_size != coords_size + 4 && !has_postscript)
    return fail(FontIndexError::malformed("fvar record size"));
  const std::uint64_t instances_offset = axes_offset + kAxisRecordSize * axis_count;
  // The axis array ends where the instances begin, so this one check bounds both arrays.
  if (instances_offset + std::uint64_t{instance_count} * instance_size > fvar.size())
    return fail(FontIndexError::malformed("table bounds"));

  FvarData out;
  out.axes.reserve(axis_count);
  for (std::uint64_t a = 0; a < axis_count; ++a) {
    TV_TRY(charge_work(budget));
    const std::uint64_t r = axes_offset + kAxisRecordSize * a;
    Axis axis;
    axis.min = TV_TRY(read_fixed_at(fvar, r + 4));
    axis.default_value = TV_TRY(read_fixed_at(fvar, r + 8));
    // Each axis must satisfy min <= default <= max; max is read only after the first half of that
    // check passes.
    if (axis.min > axis.default_value) return fail(FontIndexError::malformed("fvar axis range"));
    axis.max = TV_TRY(read_fixed_at(fvar, r + 12));
    if (axis.default_value > axis.max) return fail(FontIndexError::malformed("fvar axis range"));
    axis.tag = axis_tag_text(TV_TRY(slice_range(fvar, r, 4)));
    axis.name = TV_TRY(name_string_by_id(names, TV_TRY(read_u16_at(fvar, r + 18)), budget));
    out.axes.push_back(std::move(axis));
  }

  out.instances.reserve(instance_count);
  for (std::uint64_t i = 0; i < instance_count; ++i) {
    TV_TRY(charge_work(budget));
    const std::uint64_t r = instances_offset + instance_size * i;
    Instance instance;
    instance.coordinates = fixed_to_f32_coords(TV_TRY(slice_range(fvar, r + 4, coords_size)));
    for (std::size_t k = 0; k < out.axes.size(); ++k) {
      const float c = instance.coordinates[k];
      // A coordinate outside its axis's min..max range fails the face.
      if (c < out.axes[k].min || c > out.axes[k].max)
        return fail(FontIndexError::malformed("fvar instance coordinates"));
    }
    instance.name = TV_TRY(name_string_by_id(names, TV_TRY(read_u16_at(fvar, r)), budget));
    if (has_postscript) {
      const std::uint16_t id = TV_TRY(read_u16_at(fvar, r + 4 + coords_size));
      instance.postscript = TV_TRY(name_string_by_id(names, id, budget));
    }
    // Each instance also charges its coordinate bytes as metadata.
    TV_TRY(charge_metadata(budget, coords_size));
    out.instances.push_back(std::move(instance));
  }
  return out;
}

}  // namespace tolvane
