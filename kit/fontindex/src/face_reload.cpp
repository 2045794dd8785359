/*
 * Reopens a font file and returns the face with the given FaceId together with the file's bytes.
 * go_on is asked before each of the four steps. A false answer cancels and returns nullopt, which
 * callers can tell apart from an error.
 */
#include "fontindex/face_reload.h"

#include <utility>
#include <vector>

namespace tolvane {

std::optional<Result<ReloadedFace, FaceReloadError>> reload_face(
    const std::filesystem::path& path, const FaceId& face_id,
    const std::function<bool(FaceReloadStep)>& go_on) {
  using Kind = FaceReloadError::Kind;
  const Limits& limits = default_limits();

  if (!go_on(FaceReloadStep::Open)) return std::nullopt;
  auto file = open_font_file(path, limits);
  if (!file) return fail(FaceReloadError{Kind::File, file.error()});

  if (!go_on(FaceReloadStep::Read)) return std::nullopt;
  auto read = read_open_font_file(std::move(*file), limits);
  if (!read) return fail(FaceReloadError{Kind::File, read.error()});
  FontBytes bytes = std::move(*read);

  if (!go_on(FaceReloadStep::Verify)) return std::nullopt;
  // The SHA-256 of the whole file must equal the id's, so a changed file is reported before any
  // parsing.
  if (sha256_of(bytes.view()) != face_id.sha256) return fail(FaceReloadError{Kind::Changed, {}});

  if (!go_on(FaceReloadStep::Parse)) return std::nullopt;
  auto records = parse_font_bytes(bytes.view(), path, limits);
  if (!records) return fail(FaceReloadError{Kind::Invalid, {}});
  for (FaceRecord& record : *records)
    if (record.id == face_id) return ReloadedFace{std::move(bytes), std::move(record)};
  return fail(FaceReloadError{Kind::FaceAbsent, {}});
}

}  // namespace tolvane
