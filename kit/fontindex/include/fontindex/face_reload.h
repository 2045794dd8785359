#pragma once

// A recorded face opened again by a worker thread: its file read within the default limits,
// proved to hold the same bytes as when the face was recorded, parsed, and the face found.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "base/result.h"
#include "fontindex/face_record.h"
#include "fontindex/font_file.h"

namespace tolvane {

// The steps in order.
enum class FaceReloadStep : std::uint8_t { Open, Read, Verify, Parse };

struct FaceReloadError {
  enum class Kind : std::uint8_t {
    File,        // opening or reading the file failed: `file` says how
    Changed,     // the bytes are no longer those of the recorded face
    Invalid,     // the reader refuses the file
    FaceAbsent,  // the file holds no face with this identity
  };
  Kind kind = Kind::File;
  FontFileError file;
};

struct ReloadedFace {
  FontBytes bytes;
  FaceRecord record;
};

// Before each step `go_on(step)` is asked whether to take it; nothing when it says no. What a
// step throws passes to the caller, whom `go_on` has told which step it was.
std::optional<Result<ReloadedFace, FaceReloadError>> reload_face(
    const std::filesystem::path& path, const FaceId& face_id,
    const std::function<bool(FaceReloadStep)>& go_on);

// A worker's own failure codes for the ways a reload fails. A worker that reports opening and
// reading as one failure gives the same code to `open`, `metadata` and `read`.
template <class Code>
struct FaceReloadCodes {
  Code open;         // the file could not be opened (whatever the reason)
  Code metadata;     // its metadata could not be read
  Code read;         // its bytes could not be read
  Code too_large;    // over the file limit, found from the metadata or by the read
  Code changed;      // FaceReloadError::Kind::Changed
  Code invalid;      // FaceReloadError::Kind::Invalid
  Code face_absent;  // FaceReloadError::Kind::FaceAbsent

  Code of(const FaceReloadError& e) const {
    switch (e.kind) {
      case FaceReloadError::Kind::File: return of(e.file);
      case FaceReloadError::Kind::Changed: return changed;
      case FaceReloadError::Kind::Invalid: return invalid;
      case FaceReloadError::Kind::FaceAbsent: return face_absent;
    }
    return invalid;
  }

  Code of(const FontFileError& e) const {
    const bool over = e.error.kind == FontIndexErrorKind::LimitExceeded;
    switch (e.step) {
      case FontFileStep::Open: return open;
      case FontFileStep::Metadata: return over ? too_large : metadata;
      case FontFileStep::Read: return over ? too_large : read;
    }
    return read;
  }

  // The code of whatever a step throws.
  Code of(FaceReloadStep step) const {
    switch (step) {
      case FaceReloadStep::Open: return open;
      case FaceReloadStep::Read: return read;
      case FaceReloadStep::Verify: return changed;
      case FaceReloadStep::Parse: return invalid;
    }
    return invalid;
  }
};

// reload_face in a worker's own codes. Before each step `step` becomes the code of a failure
// thrown inside it, and `keep_going` (when given) is asked; nothing once it says no.
template <class Code>
std::optional<Result<ReloadedFace, Code>> reload_face_with_codes(
    const std::filesystem::path& path, const FaceId& face_id, const FaceReloadCodes<Code>& codes,
    const std::function<bool()>& keep_going, Code& step) {
  auto reloaded = reload_face(path, face_id, [&](FaceReloadStep next) {
    step = codes.of(next);
    return !keep_going || keep_going();
  });
  if (!reloaded) return std::nullopt;
  if (!*reloaded) return fail(codes.of(reloaded->error()));
  return std::move(**reloaded);
}

}  // namespace tolvane
