/*
 * Decodes a PNG held in memory into 8-bit RGBA while capping the bytes libpng and the result may
 * hold. decode_png_rgba sets up a PngBudget and calls decode_png_c, which routes every libpng
 * allocation through counted_alloc and counted_free, reads input through png_read_source and turns
 * every libpng error into a longjmp back to its setjmp. The pixel buffer comes from the same
 * budget, is copied into the RgbaImage, and is then freed.
 */
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "glyphs/glyph_drawing.h"

namespace tolvane {
namespace {

// Every byte libpng and the result hold at one time is counted against the limit.
struct PngBudget {
  // used never exceeds limit, because counted_alloc checks before adding, so limit - used cannot
  // wrap.
  std::uint64_t used;
  std::uint64_t limit;
};

struct PngSource {
  const unsigned char* data;
  std::size_t size;
  std::size_t position;
};

// Each block stores its size in front of the caller's bytes; a header this wide keeps the returned
// pointer as aligned as malloc's.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted_alloc(PngBudget* budget, std::size_t size) {
  // With limit 1000 and used 900, a request for 200 bytes fails. The second test stops size +
  // kHeader from wrapping.
  if (size > budget->limit - budget->used || size > SIZE_MAX - kHeader) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kHeader;
}

void counted_free(PngBudget* budget, void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  // Only blocks from counted_alloc against this same budget may come here, since the size is read
  // from the header.
  budget->used -= size;
  std::free(block);
}

png_voidp png_alloc(png_structp png, png_alloc_size_t size) {
  return counted_alloc(static_cast<PngBudget*>(png_get_mem_ptr(png)), size);
}

void png_release(png_structp png, png_voidp p) {
  counted_free(static_cast<PngBudget*>(png_get_mem_ptr(png)), p);
}

// The message is dropped, and control returns to the setjmp in decode_png_c.
[[noreturn]] void png_fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

void png_read_source(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // A read past the end becomes a libpng error and so reaches the failure branch.
  if (length > source->size - source->position) png_error(png, "truncated");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

// The one place of setjmp and longjmp: nothing here has a destructor, and every resource taken
// after the setjmp is released on its failure branch. On success `*pixels` holds width * height
// RGBA pixels allocated from the budget (free them with counted_free).
bool decode_png_c(const unsigned char* data, std::size_t size, std::uint32_t max_side,
                  PngBudget* budget, unsigned char** pixels, std::uint32_t* width,
                  std::uint32_t* height) {
  PngSource source{data, size, 0};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet,
                                             budget, png_alloc, png_release);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // volatile keeps values assigned after setjmp visible on the failure branch after a longjmp.
  unsigned char* volatile image = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    if (rows) counted_free(budget, rows);
    if (image) counted_free(budget, image);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_user_limits(png, max_side, max_side);
  // Each ancillary chunk is also capped, besides the running total.
  png_set_chunk_malloc_max(png, static_cast<png_alloc_size_t>(budget->limit));
  png_set_read_fn(png, &source, png_read_source);
  png_read_info(png, info);

  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int color = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (w == 0 || h == 0 || w > max_side || h > max_side) png_error(png, "size");
  // These transforms turn palette, low-depth gray, 16-bit and alpha-less images into eight-bit RGB
  // plus alpha; tRNS becomes real alpha, and where none exists a 0xFF filler is added.
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!transparency && (color & PNG_COLOR_MASK_ALPHA) == 0)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Confirms that the transforms above produced four bytes per pixel with no padding, as the row
  // pointers below assume.
  if (png_get_rowbytes(png, info) != std::size_t{w} * 4 || png_get_channels(png, info) != 4)
    png_error(png, "layout");

  // Requests beyond the budget come back null and fail below.
  image = static_cast<unsigned char*>(counted_alloc(budget, std::size_t{w} * h * 4));
  rows = static_cast<png_bytep*>(counted_alloc(budget, sizeof(png_bytep) * h));
  if (!image || !rows) png_error(png, "memory");
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = image + std::size_t{y} * w * 4;
  png_read_image(png, rows);

  // Only the row table is freed; the image is handed to the caller through *pixels.
  counted_free(budget, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  *pixels = image;
  *width = w;
  *height = h;
  return true;
}

}  // namespace

std::optional<RgbaImage> decode_png_rgba(ByteView png, std::uint32_t max_side,
                                         std::uint64_t max_allocation) {
  PngBudget budget{0, max_allocation};
  unsigned char* pixels = nullptr;
  std::uint32_t width = 0, height = 0;
  if (!decode_png_c(png.data(), png.size(), max_side, &budget, &pixels, &width, &height))
    return std::nullopt;
  const auto release = [&budget](unsigned char* p) { counted_free(&budget, p); };
  // Frees the decoded buffer when the function returns, after the copy below. budget is declared
  // first, so it outlives this owner.
  const std::unique_ptr<unsigned char, decltype(release)> owned(pixels, release);
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(pixels, pixels + std::size_t{width} * height * 4);
  return image;
}

}  // namespace tolvane
