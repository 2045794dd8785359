#pragma once

// The family list: faces that share a normalised display name and a character-map class (and,
// for legacy code-page maps, a code page) form one family. Also the three orders the library
// relies on: the face list, the faces inside a family, and the families.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fontindex/face_record.h"

namespace tolvane {

struct FamilyKey {
  std::string name;             // normalize_name of the display name
  std::uint8_t cmap_class = 0;  // 0 Unicode, 1 symbol, 2 legacy code page
  std::uint16_t code_page = 0;  // legacy code pages only

  auto operator<=>(const FamilyKey&) const = default;
  bool operator==(const FamilyKey&) const = default;
};

FamilyKey family_key(const FaceRecord& face);

// A set of catalogue language codes, iterated in byte order of the codes as texts that live
// as long as the process. One bit per catalogue language: families are rebuilt often.
class LanguageCodes {
 public:
  class iterator {
   public:
    using value_type = std::string;
    using reference = const std::string&;
    using pointer = const std::string*;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    iterator() = default;
    reference operator*() const;
    pointer operator->() const { return &**this; }
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    friend class LanguageCodes;
    iterator(std::uint32_t bits, std::size_t rank) : bits_(bits), rank_(rank) { skip(); }
    void skip();
    std::uint32_t bits_ = 0;
    std::size_t rank_ = 0;  // position in code order
  };
  using const_iterator = iterator;
  using value_type = std::string;

  LanguageCodes() = default;
  LanguageCodes(std::initializer_list<std::string_view> codes);

  // Only catalogue codes can be held; any other code is not inserted (returns false).
  bool insert(std::string_view code);
  bool contains(std::string_view code) const;
  bool empty() const { return bits_ == 0; }
  std::size_t size() const;
  iterator begin() const { return iterator(bits_, 0); }
  iterator end() const;

  // The catalogue rows, one bit each by catalogue order.
  std::uint32_t bits() const { return bits_; }
  static LanguageCodes from_bits(std::uint32_t bits);

  bool operator==(const LanguageCodes&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

struct Family {
  std::string name;                          // the first face's display name, trimmed
  std::vector<std::size_t> faces;            // one per FaceId, in family face order
  std::vector<std::filesystem::path> paths;  // every file of the family, in path order, once
  std::vector<std::size_t> all_faces;        // every face grouped here, in face-list order
  std::size_t representative = 0;            // faces.front()
  std::size_t style_count = 0;               // distinct normalised style names of `faces`
  std::size_t max_copies = 1;                // most distinct files sharing one style
  LanguageCodes languages;                   // catalogue codes some Unicode face covers

  bool operator==(const Family&) const = default;
};

// The order of the face list: the display name lower-cased (untrimmed), then the FaceId.
bool face_list_less(const FaceRecord& a, const FaceRecord& b);

// Stable-sorts the face list by face_list_less; the same order as std::stable_sort with it,
// with each record moved once and each name lower-cased once.
void sort_face_list(std::vector<FaceRecord>& faces);

// The order inside a family: the style key, then compare_names of the style names, then the
// FaceId.
bool family_face_less(std::size_t a, std::size_t b, std::span<const FaceRecord> faces);

// The families of a face list sorted with face_list_less, in family order (compare_names of
// the names, ties in key order). System-private faces are left out unless shown.
std::vector<Family> build_families(std::span<const FaceRecord> faces,
                                   bool show_system_private_fonts);

}  // namespace tolvane
