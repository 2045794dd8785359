#pragma once

// The program's JSON layer: one parser, one record reader with fixed error texts, one writer.
//
// 1. Declare a record once; the fields are listed in declaration order, which is the key order
//    of the object written and the element order of the array form:
//
//      struct Entry {
//        std::string code;
//        Source source = Source::Added;          // an enum with TOLVANE_ENUM_NAMES
//        std::optional<std::string> note;        // optional: may be missing, null when absent
//      };
//      struct Settings {
//        std::vector<Entry> entries;
//        std::uint8_t lines = 4;
//      };
//      template <>
//      struct json::Record<Entry> {               // inside namespace tolvane
//        static constexpr std::string_view name = "Entry";   // "struct Entry" in errors
//        static constexpr auto fields = std::tuple{
//            json::field("code", &Entry::code),
//            json::field("source", &Entry::source),
//            json::field("note", &Entry::note)};
//      };
//      template <>
//      struct json::Record<Settings> {
//        static constexpr std::string_view name = "Settings";
//        static constexpr auto fields = std::tuple{
//            // missing from the object or from the end of the array: keeps Settings{} value
//            json::field("entries", &Settings::entries).defaulted_always(),
//            json::field("lines", &Settings::lines).defaulted_always()};
//      };
//
//    Field options: .defaulted() (a missing key keeps the default; the array form still needs
//    the element), .defaulted_always(), .omitted_when_absent() (an absent optional writes no
//    key), .with<MyCodec>() (a struct with the static read/write functions of json::Codec).
//
// 2. Read. A record is accepted as an object (keys matched exactly; other keys ignored; values
//    read in the byte order of their keys, so the first bad one in that order is reported; then
//    "missing field `k`" for the first required key absent in declaration order) or as an array
//    of its fields in declaration order ("invalid length 1, expected struct Entry with 3
//    elements"; "invalid length 4, expected fewer elements in array"). Any other type:
//    "invalid type: integer `5`, expected struct Entry".
//
//      auto doc = json::parse(std::move(text));           // Result<Document, std::string>
//      if (!doc) return fail(doc.error());
//      auto settings = json::read<Settings>(doc->root()); // Result<Settings, std::string>
//
//    Strict mode refuses a record object that repeats one of its keys ("duplicate field
//    `lines`"), at every record level below; the normal mode keeps the last value:
//
//      auto settings = json::read<Settings>(doc->root(), {.strict = true});
//      auto settings = json::read_text<Settings>(std::move(text), {.strict = true});  // both
//
// 3. Write. Records become objects with keys in declaration order, absent optionals null,
//    enums their names, floats by the 32-bit rule of format_f32:
//
//      std::string out;
//      json::Writer writer(out);                   // or Writer(out, Writer::Layout::Indented)
//      json::write(writer, settings);              // appends {"entries":[...],"lines":4}
//      if (!writer.ok()) return fail(writer.error());
//      auto text = json::write_text(settings);     // the same into a new string
//
//    The writer streams into the caller's buffer, so out.size() after writing one record is its
//    encoded size. Writer also has begin_object/key/.../end_array for hand-made structures.
//
// 4. Enums with data and other special forms: write a codec struct with
//      static JsonResult<T> read(Value, const ReadOptions&); static void write(Writer&, const T&);
//    built from read_variant(), read_tuple() (positional rows) and the error helpers of
//    json/codec.h.

#include "json/codec.h"
#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"
