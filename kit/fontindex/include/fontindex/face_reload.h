#pragma once

// A recorded face opened again by a worker thread: its file read within the default limits,
// proved to hold the same bytes as when the face was recorded, parsed, and the face found.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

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

}  // namespace tolvane
