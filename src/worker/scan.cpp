#include "worker/scan.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>

#include "base/memory.h"
#include "base/parallel.h"
#include "base/utf8.h"
#include "fontindex/cmap.h"
#include "fontindex/coverage.h"
#include "fontindex/face_builder.h"
#include "fontindex/font_file.h"
#include "worker/font_walk.h"
#include "worker/profile_store.h"

namespace tolvane {
namespace {

using namespace std::chrono_literals;

// Whether the cache can record the path: its file's records are written keyed by it as text.
bool recordable(const std::filesystem::path& path) {
  return is_valid_utf8(path.native());
}

SkippedFile skipped_file_of(const std::filesystem::path& path, const CachedFile& entry) {
  const std::uint64_t max = Limits{}.max_file_bytes;
  SkipReason reason = SkipReason::invalid_font();
  if (!recordable(path))
    reason = SkipReason::path_not_utf8();
  else if (entry.stamp.size > max)
    reason = SkipReason::too_large(max);
  return {reason, path, entry.stamp.size};
}

// An entry without faces of its own; faces lent out still count as its own.
bool faceless(const CachedFile& entry) {
  return entry.faces.empty() && !entry.lent;
}

bool under_any_root(const std::filesystem::path& path,
                    const std::vector<std::filesystem::path>& roots) {
  for (const auto& root : roots)
    if (path_is_under(path, root)) return true;
  return false;
}

// Fewer stamps than these are not worth a thread of their own.
constexpr std::size_t kStampsPerRange = 64;
constexpr std::size_t kStampBatch = 512;
constexpr std::size_t kCopyHeapPerRecord = 4000;
constexpr std::size_t kLongestStampBatch = 8192;
constexpr auto kQuickBatch = std::chrono::milliseconds(50);

// The faces of the chosen entries (chosen(entry's place in path order, path, entry)) in path
// order, each FaceId once: the first path wins. An entry's faces are faces_of(entry). The result
// is sized once and its records are copied, or moved out of the entries when `Take`. `distinct`,
// when given, learns whether no face was left out for its FaceId.
template <bool Take, class Files, class FacesOf, class Chosen>
std::vector<FaceRecord> unique_faces(Files& files, FacesOf&& faces_of, Chosen&& chosen,
                                     bool* distinct = nullptr) {
  using Face = std::conditional_t<Take, FaceRecord, const FaceRecord>;
  std::vector<Face*> faces;
  std::size_t place = 0;
  for (auto& [path, entry] : files) {
    const std::size_t at = place++;
    const std::span<Face> own = faces_of(entry);
    if (own.empty() || !chosen(at, path, entry)) continue;
    for (Face& face : own) faces.push_back(&face);
  }
  // Sorting the places by identity, then by position, puts the first of each FaceId at the
  // head of its run.
  std::vector<std::uint32_t> order(faces.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto c = faces[a]->id <=> faces[b]->id;
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<bool> kept(faces.size(), false);
  std::size_t count = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && faces[order[k]]->id == faces[order[k - 1]]->id) continue;
    kept[order[k]] = true;
    ++count;
  }
  if (distinct) *distinct = count == faces.size();
  std::vector<FaceRecord> out;
  if constexpr (Take) {
    out.reserve(count);
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (kept[i]) out.push_back(std::move(*faces[i]));
  } else {
    // Copies of a whole library's records are made on all cores.
    std::vector<const FaceRecord*> picked;
    picked.reserve(count);
    for (std::size_t i = 0; i < faces.size(); ++i)
      if (kept[i]) picked.push_back(faces[i]);
    out.resize(count);
    // Part of what the copies take, readied in each copying thread's heap at once (a record of
    // the installed fonts takes about 6 KB).
    const std::size_t heap_per_thread = count * kCopyHeapPerRecord / hardware_workers();
    parallel_ranges(count, 64, [&](std::size_t first, std::size_t last) {
      prepare_heap_once_per_thread(heap_per_thread);
      for (std::size_t i = first; i < last; ++i) out[i] = *picked[i];
    });
  }
  return out;
}

constexpr auto kOwnFaces = [](auto& entry) { return std::span(entry.faces); };

constexpr auto kEveryEntry = [](std::size_t, const std::filesystem::path&, const CachedFile&) {
  return true;
};

// The current stamps of the paths, read on all cores.
std::vector<Result<Stamp, IoError>> read_stamps(
    const std::vector<const std::filesystem::path*>& paths) {
  std::vector<Result<Stamp, IoError>> stamps(paths.size());
  parallel_ranges(paths.size(), kStampsPerRange, [&](std::size_t first, std::size_t last) {
    for (std::size_t k = first; k < last; ++k) stamps[k] = read_stamp(*paths[k]);
  });
  return stamps;
}

bool path_before(const SkippedFile& a, const SkippedFile& b) {
  return PathLess{}(a.path, b.path);
}

// The cache's list, in path order, and the others in any order, made one list in path order.
std::vector<SkippedFile> merge_skipped_files(std::vector<SkippedFile> cached,
                                             std::vector<SkippedFile> others) {
  if (others.empty()) return cached;
  std::stable_sort(others.begin(), others.end(), path_before);
  std::vector<SkippedFile> out;
  out.reserve(cached.size() + others.size());
  std::merge(std::make_move_iterator(cached.begin()), std::make_move_iterator(cached.end()),
             std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()),
             std::back_inserter(out), path_before);
  return out;
}

SkipReason reason_of(const WalkError& error) {
  switch (error.kind) {
    case WalkError::Kind::TooDeep: return SkipReason::of(SkipReason::Kind::FolderTooDeep);
    case WalkError::Kind::FolderLimit: return SkipReason::left_out(SkipReason::Limit::Folders);
    case WalkError::Kind::Unreadable: break;
  }
  return SkipReason::of(error.folder ? SkipReason::Kind::UnreadableFolder
                                     : SkipReason::Kind::UnreadableFile);
}

bool stamp_still(const std::filesystem::path& path, const Stamp& stored) {
  const auto now = read_stamp(path);
  return now && *now == stored;
}

// The state of one run.
class Run {
 public:
  Run(const RepaintHandle& repaint, Sender<WorkerMessage>& sender, const DataDir& data_dir,
      const ScanOptions& options)
      : repaint_(repaint),
        sender_(sender),
        data_dir_(data_dir),
        options_(options),
        clock_(*options.clock) {}

  void go() {
    if (!send(startup_data())) return;
    // Leftovers of saves that were killed before their rename; after the start-up data, which
    // the window waits for.
    if (data_dir_) remove_stale_pending_files(*data_dir_);
    find_font_roots();
    load_old_cache();
    if (!send_cached_library()) return;
    if (!start_scan()) return;
    std::uint64_t total = 0;
    {
      const WalkResult walk = walk_roots();
      if (!index_files(walk.files)) return;
      total = walk.files.size();
    }
    // The found paths, the stamps and whatever else the indexing freed go back to the system
    // before the final library: the moment the process holds the most.
    stamps_ = std::vector<Result<Stamp, IoError>>();
    release_free_heap_pages_aside();
    if (!send_scan_progress(total, total, fresh_)) return;
    send_final_messages(save_cache());
  }

 private:
  using FileIterator = FontFileSet::const_iterator;

  StartupData startup_data() const {
    const DetectedLanguages detected = detect_languages(options_.env);
    StartupData startup;
    startup.detected = detected;
    if (!data_dir_) {
      startup.profile = profile_from_detected_or_default(detected, "en");
      startup.notice = data_dir_.error();
      return startup;
    }
    startup.data_dir = *data_dir_;
    if (auto profile = load_profile(*data_dir_, detected)) {
      startup.profile = std::move(*profile);
    } else {
      startup.profile = profile_from_detected_or_default(detected, "en");
      startup.notice = std::move(profile.error());
    }
    return startup;
  }

  void find_font_roots() {
    const FontDirCandidates candidates = candidate_font_dirs(options_.env, options_.system_fonts);
    for (const auto& entry : candidates.bad_entries)
      bad_dir_files_.push_back({SkipReason::of(SkipReason::Kind::UnreadableFolder), entry, 0});
    roots_ = collect_font_roots(candidates.candidates);
  }

  void load_old_cache() {
    if (!data_dir_) return;
    LoadedCache loaded = load_font_cache(*data_dir_);
    old_ = std::move(loaded.cache);
    cache_warning_ = std::move(loaded.warning);
  }

  // What the cache already knows, shown before the walk: its skipped files, and the faces of
  // its files that still have their stamps.
  bool send_cached_library() {
    std::vector<SkippedFile> cached_skips =
        merge_skipped_files(collect_skipped_files(old_.files, roots_), bad_dir_files_);
    listed_ = cached_skips.size();
    if (!send(SkippedFiles{std::move(cached_skips)})) return false;
    std::vector<FaceRecord> snapshot = unchanged_cached_faces();
    if (snapshot.empty()) return true;
    if (!send(FaceLibrary{std::move(snapshot), cache_warning_, listed_})) return false;
    library_sent_ = true;
    snapshot_sent_ = true;
    return true;
  }

  // An entry's faces where they are: lent out, or its own.
  auto faces_of_entry() {
    return [this](auto& entry) {
      using Face = std::remove_reference_t<decltype(entry.faces.front())>;
      if (!entry.lent) return std::span<Face>(entry.faces);
      return std::span<Face>(lent_).subspan(entry.lent->at, entry.lent->count);
    };
  }

  // The snapshot: the faces of the entries under a root whose files still have their stamps.
  // Those entries lend their faces to lent_, and the snapshot is a copy of them: when the library
  // did not change, the final library is lent_ itself, and no entry's list of records is left
  // half-used until then.
  std::vector<FaceRecord> unchanged_cached_faces() {
    std::vector<const std::filesystem::path*> under_roots;
    std::vector<std::size_t> stamp_of(old_.files.size(), SIZE_MAX);
    std::size_t place = 0;
    for (const auto& [path, entry] : old_.files) {
      const std::size_t at = place++;
      if (entry.faces.empty() || !under_any_root(path, roots_)) continue;
      stamp_of[at] = under_roots.size();
      under_roots.push_back(&path);
    }
    const std::vector<Result<Stamp, IoError>> current = read_stamps(under_roots);
    std::vector<CachedFile*> lending;
    std::size_t total = 0;
    place = 0;
    for (auto& [path, entry] : old_.files) {
      const std::size_t at = place++;
      if (stamp_of[at] == SIZE_MAX) continue;
      const auto& now = current[stamp_of[at]];
      if (!now || *now != entry.stamp) continue;
      entry.lent = CachedFile::Lent{total, entry.faces.size()};
      total += entry.faces.size();
      lending.push_back(&entry);
    }
    lent_.resize(total);
    parallel_ranges(lending.size(), 64, [&](std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i) {
        CachedFile& entry = *lending[i];
        std::move(entry.faces.begin(), entry.faces.end(),
                  lent_.begin() + static_cast<std::ptrdiff_t>(entry.lent->at));
        entry.faces = std::vector<FaceRecord>();  // frees the list itself
      }
    });
    return unique_faces<false>(
        old_.files, faces_of_entry(),
        [](std::size_t, const std::filesystem::path&, const CachedFile& entry) {
          return entry.lent.has_value();
        },
        &lent_distinct_);
  }

  // The lent faces back in their entries of the new cache, for a save or a library that
  // changed.
  void give_back_lent_faces() {
    for (auto& [path, entry] : fresh_.files) {
      if (!entry.lent) continue;
      const auto from = lent_.begin() + static_cast<std::ptrdiff_t>(entry.lent->at);
      entry.faces.assign(
          std::make_move_iterator(from),
          std::make_move_iterator(from + static_cast<std::ptrdiff_t>(entry.lent->count)));
      entry.lent.reset();
    }
    lent_ = std::vector<FaceRecord>();
  }

  // Whether the final library holds the snapshot's faces: every entry of the new cache that has
  // faces lent them, in their order, and all of lent_ was lent by such entries.
  bool lent_is_final() const {
    std::size_t next = 0;
    for (const auto& [path, entry] : fresh_.files) {
      if (!entry.faces.empty()) return false;
      if (!entry.lent) continue;
      if (entry.lent->at != next) return false;
      next += entry.lent->count;
    }
    return next == lent_.size();
  }

  // The scan's time budget counts from here.
  bool start_scan() {
    scan_started_ = clock_.now();
    fresh_.policy = font_cache_policy();
    return send_scan_progress(0, 0, fresh_);
  }

  WalkResult walk_roots() {
    WalkResult walk = walk_font_directories(collect_font_roots(roots_), scan_started_, clock_);
    limits_.reached = walk.limits;
    for (WalkError& error : walk.unentered) {
      if (error.kind != WalkError::Kind::Unreadable) ++limits_.folders_left_out;
      not_cached_.push_back({reason_of(error), std::move(error.path), 0});
    }
    for (std::filesystem::path& path : walk.over_file_limit)
      not_cached_.push_back(
          {SkipReason::left_out(SkipReason::Limit::FontFiles), std::move(path), 0});
    limits_.files_left_out += walk.over_file_limit.size();
    walk.unentered.clear();
    walk.over_file_limit.clear();
    return walk;
  }

  // Whatever is skipped is listed among the skipped files once: the files the new cache holds
  // without faces, and not_cached_.
  bool index_files(const FontFileSet& files) {
    const std::uint64_t total = files.size();
    std::uint64_t position = 0;
    progress_timer_ = clock_.now();
    for (auto it = files.begin(); it != files.end(); ++it, ++position) {
      if (clock_.now() - scan_started_ > ScanLimits::time_budget) {
        leave_out(it, files.end(), total - position);
        break;
      }
      const Result<Stamp, IoError> stamp = next_stamp(it, files.end());
      if (!stamp) {
        not_cached_.push_back({SkipReason::of(SkipReason::Kind::UnreadableFile), *it, 0});
        continue;
      }
      add_file(*it, *stamp);
      if (!report_progress(position + 1, total)) return false;
    }
    return true;
  }

  // Out of time: the files not reached yet.
  void leave_out(FileIterator it, FileIterator end, std::uint64_t count) {
    limits_.reached.time = true;
    limits_.files_left_out += count;
    for (; it != end; ++it) {
      // The batch read ahead already holds some of these stamps.
      const auto stamp = next_stamp(it, end);
      not_cached_.push_back(
          {SkipReason::left_out(SkipReason::Limit::Time), *it, stamp ? stamp->size : 0});
    }
  }

  // The stamps are read on all cores a batch ahead of the files they belong to. A batch that
  // was used up quickly (files found in the cache) makes the next one twice as long, so that a
  // warm scan starts its threads a few times only; a slow one (files parsed) starts again short,
  // so that no stamp is read long before its file is indexed.
  Result<Stamp, IoError> next_stamp(FileIterator it, FileIterator end) {
    if (in_batch_ == stamps_.size()) {
      // The system's clock, not the scan's: how long a batch lasted decides nothing but its
      // length.
      const auto now = std::chrono::steady_clock::now();
      batch_length_ = !stamps_.empty() && now - batch_read_ < kQuickBatch
                          ? std::min(batch_length_ * 2, kLongestStampBatch)
                          : kStampBatch;
      std::vector<const std::filesystem::path*> batch;
      for (auto next = it; next != end && batch.size() < batch_length_; ++next)
        batch.push_back(&*next);
      stamps_ = read_stamps(batch);
      in_batch_ = 0;
      batch_read_ = std::chrono::steady_clock::now();
    }
    return std::move(stamps_[in_batch_++]);
  }

  // The cache becomes dirty when what it would hold differs from the file: an entry made, or an
  // old one not carried over. A file left out that the file did not hold either changes nothing,
  // so a library over a limit is not written again while it stays as it is.
  void add_file(const std::filesystem::path& path, const Stamp& stamp) {
    bool had_old = false;
    bool reused = false;
    CachedFile entry = entry_for(path, stamp, had_old, reused);
    const std::span<const FaceRecord> own = faces_of_entry()(std::as_const(entry));
    const std::uint64_t faces = own.size();
    const bool admitted = admit_cache_entry(budget_, path, entry, own);
    if (admitted) {
      // In path order, so the end is the place to try first.
      fresh_.files.insert_or_assign(fresh_.files.end(), path, std::move(entry));
      fresh_faces_ += faces;
      // An entry made changes the file; one whose path cannot be a key never reaches it.
      if (!reused && recordable(path)) fresh_.dirty = true;
    } else if (!cache_entry_within_bounds(entry, own)) {
      // A face the next load would refuse: the whole cache would be lost for it.
      not_cached_.push_back(
          {SkipReason::of(SkipReason::Kind::FaceOverCacheLimit), path, stamp.size});
    } else {
      limits_.reached.cache = true;
      ++limits_.files_left_out;
      not_cached_.push_back(
          {SkipReason::left_out(SkipReason::Limit::CacheBudget), path, stamp.size});
    }
    if (had_old && !(reused && admitted)) fresh_.dirty = true;
  }

  // The old cache's entry while the file keeps its stamp (`reused`), else a new one; `had_old`
  // tells whether the old cache held the path.
  CachedFile entry_for(const std::filesystem::path& path, const Stamp& stamp, bool& had_old,
                       bool& reused) {
    auto old_entry = take_old_entry(path);
    had_old = !old_entry.empty();
    // Listed among the skipped files for its name, and never parsed: the save leaves it out.
    if (!recordable(path)) return faceless_entry(stamp);
    if (had_old && old_entry.mapped().stamp == stamp) {
      reused = true;
      return std::move(old_entry.mapped());
    }
    return index_file(path, stamp);
  }

  // The old cache's entry of the path, taken out of it. The files come in path order, as the
  // old cache's entries do, so a cursor walks along the old cache instead of searching it.
  CachedFiles::node_type take_old_entry(const std::filesystem::path& path) {
    if (!old_cursor_) old_cursor_ = old_.files.begin();
    auto& at = *old_cursor_;
    const PathLess less;
    if (at != old_.files.begin() && !less(std::prev(at)->first, path)) {
      at = old_.files.lower_bound(path);  // out of order: searched
    }
    while (at != old_.files.end() && less(at->first, path)) ++at;
    if (at == old_.files.end() || less(path, at->first)) return {};
    return old_.files.extract(at++);
  }

  bool report_progress(std::uint64_t processed, std::uint64_t total) {
    const MonoTime now = clock_.now();
    const bool due = processed % 32 == 0 || (first_progress_ && fresh_faces_ > 15) ||
                     now - progress_timer_ >= 100ms;
    if (!due) return true;
    if (!send_scan_progress(processed, total, fresh_)) return false;
    progress_timer_ = clock_.now();
    first_progress_ = false;
    return true;
  }

  // The save's error, if any. Old entries not found again change the file, and so does a file
  // the loader refused; a limit alone does not.
  std::optional<std::string> save_cache() {
    if (!old_.files.empty() || cache_warning_) fresh_.dirty = true;
    if (!data_dir_) return std::nullopt;
    if (!font_cache_save_needed(*data_dir_, fresh_)) return std::nullopt;
    // The file written holds every entry's faces.
    give_back_lent_faces();
    return write_font_cache(*data_dir_, fresh_);
  }

  void send_final_messages(std::optional<std::string> save_error) {
    std::optional<std::string> limit_warning;
    std::optional<ScanLimitReport> limits;
    if (limits_.reached.any()) {
      limit_warning = std::string(kScanLimitWarning);
      limits = limits_;
    }
    std::optional<std::string> warning =
        join_warnings(std::move(cache_warning_), join_warnings(limit_warning, save_error));
    std::vector<SkippedFile> others = std::move(not_cached_);
    others.insert(others.end(), bad_dir_files_.begin(), bad_dir_files_.end());
    std::vector<SkippedFile> listed =
        merge_skipped_files(collect_skipped_files(fresh_.files), std::move(others));
    listed_ = listed.size();
    if (!send(SkippedFiles{std::move(listed)})) return;
    // The new cache ends here, so the final library takes its records instead of copies. When
    // the faces lent for the snapshot are the whole library, it is the snapshot again, face for
    // face, and the window keeps what it built from it; whatever else the cache's file holds.
    std::vector<FaceRecord> faces;
    const bool unchanged = snapshot_sent_ && lent_is_final();
    if (unchanged) {
      // Copies of a font keep only their first path's faces, as in the snapshot.
      faces = lent_distinct_ ? std::move(lent_)
                             : unique_faces<true>(fresh_.files, faces_of_entry(), kEveryEntry);
    } else {
      give_back_lent_faces();
      faces = unique_faces<true>(fresh_.files, kOwnFaces, kEveryEntry);
    }
    send(FaceLibrary{std::move(faces), std::move(warning), listed_, unchanged, limits});
  }

  bool send(WorkerMessage message) {
    const bool sent =
        options_.latest_progress_only && std::holds_alternative<Progress>(message)
            ? sender_.send_replacing(std::move(message),
                                     [](const WorkerMessage& waiting) {
                                       return std::holds_alternative<Progress>(waiting);
                                     })
            : sender_.send(std::move(message));
    if (!sent) return false;
    repaint_.request_repaint();
    return true;
  }

  bool send_scan_progress(std::uint64_t processed, std::uint64_t total, const Cache& cache) {
    if (!library_sent_ && !cache.files.empty()) {
      std::vector<FaceRecord> faces = collect_cached_faces(cache.files);
      if (!faces.empty()) {
        if (!send(FaceLibrary{std::move(faces), std::nullopt, listed_})) return false;
        library_sent_ = true;
      }
    }
    return send(Progress{processed, total, listed_});
  }

  static CachedFile faceless_entry(const Stamp& stamp) {
    CachedFile entry;
    entry.stamp = stamp;
    entry.encoded_size = measure_cached_file(entry);
    return entry;
  }

  // A new entry for a file that is not in the cache or changed since.
  CachedFile index_file(const std::filesystem::path& path, const Stamp& stamp) {
    CachedFile entry;
    entry.stamp = stamp;
    const Limits limits;
    if (stamp.size <= limits.max_file_bytes) {
      if (auto records = parse_font_file(path, limits)) {
        // A file that changed while it was parsed gives nothing.
        if (stamp_still(path, stamp)) {
          bool cut = false;
          for (auto& record : *records)
            for (auto& row : record.languages) {
              if (row.grade == Grade::None) row.missing.clear();
              if (row.missing.size() >= kMissingKept) cut = true;
            }
          if (!cut || complete_missing_lists(path, *records)) entry.faces = std::move(*records);
        }
      }
    }
    entry.partial_missing = collect_partial_missing(entry.faces);
    const EntryMeasure measure = measure_cache_entry(entry);
    entry.encoded_size = measure.encoded_size;
    entry.encoded_nodes = measure.encoded_nodes;
    return entry;
  }

  const RepaintHandle& repaint_;
  Sender<WorkerMessage>& sender_;
  const DataDir& data_dir_;
  const ScanOptions& options_;
  const MonotonicClock& clock_;
  bool library_sent_ = false;
  std::vector<std::filesystem::path> roots_;
  Cache old_;
  std::optional<std::string> cache_warning_;
  bool snapshot_sent_ = false;
  std::optional<CachedFiles::iterator> old_cursor_;
  // The faces the snapshot's entries lent, in path order, and whether their FaceIds differ.
  std::vector<FaceRecord> lent_;
  bool lent_distinct_ = false;
  MonoTime scan_started_;
  // The new cache and what the indexing found.
  Cache fresh_;
  EntryBudget budget_;
  std::uint64_t fresh_faces_ = 0;
  // The length of the last list of skipped files sent, and the skipped count of every message:
  // a running scan counts what it has listed, so that the window's count and list agree until
  // the final list brings both.
  std::uint64_t listed_ = 0;
  ScanLimitReport limits_;
  // What is skipped but not held by the new cache: walk errors, unreadable stamps, files left
  // out at a limit or for a face over the cache's bounds; in any order.
  std::vector<SkippedFile> not_cached_;
  // The AMBREL_FONT_DIRS entries that gave no root, listed among the skipped in every list.
  std::vector<SkippedFile> bad_dir_files_;
  MonoTime progress_timer_;
  bool first_progress_ = true;
  std::vector<Result<Stamp, IoError>> stamps_;
  std::size_t in_batch_ = 0;
  std::size_t batch_length_ = kStampBatch;
  std::chrono::steady_clock::time_point batch_read_;
};

}  // namespace

std::string skip_reason_debug_text(const SkipReason& reason) {
  switch (reason.kind) {
    case SkipReason::Kind::InvalidFont: return "InvalidFont";
    case SkipReason::Kind::PathNotUtf8: return "PathNotUtf8";
    case SkipReason::Kind::LeftOut: return "LeftOut";
    case SkipReason::Kind::UnreadableFile: return "UnreadableFile";
    case SkipReason::Kind::UnreadableFolder: return "UnreadableFolder";
    case SkipReason::Kind::FolderTooDeep: return "FolderTooDeep";
    case SkipReason::Kind::FaceOverCacheLimit: return "FaceOverCacheLimit";
    case SkipReason::Kind::TooLarge: break;
  }
  return fmt::format("TooLarge {{ limit_bytes: {} }}", reason.limit_bytes);
}

std::vector<FaceRecord> collect_cached_faces(const CachedFiles& files) {
  return unique_faces<false>(files, kOwnFaces, kEveryEntry);
}

std::vector<SkippedFile> collect_skipped_files(const CachedFiles& files,
                                               const std::vector<std::filesystem::path>& roots) {
  std::vector<SkippedFile> out;
  for (const auto& [path, entry] : files)
    if (faceless(entry) && under_any_root(path, roots) && stamp_still(path, entry.stamp))
      out.push_back(skipped_file_of(path, entry));
  return out;
}

std::vector<SkippedFile> collect_skipped_files(const CachedFiles& files) {
  std::vector<SkippedFile> out;
  for (const auto& [path, entry] : files)
    if (faceless(entry)) out.push_back(skipped_file_of(path, entry));
  return out;
}

std::optional<std::string> join_warnings(std::optional<std::string> first,
                                         std::optional<std::string> second) {
  if (first && second) return fmt::format("{}\n{}", *first, *second);
  return first ? std::move(first) : std::move(second);
}

bool complete_missing_lists(const std::filesystem::path& path, std::vector<FaceRecord>& records) {
  const Limits limits;
  const auto bytes = read_font_file(path, limits);
  if (!bytes) return false;
  const auto digest = sha256_of(*bytes);
  auto budget = start_budget(limits);
  if (!budget) return false;
  for (auto& record : records) {
    if (record.id.sha256 != digest) return false;
    const auto dir = read_face_directory(*bytes, record.id.index, *budget);
    if (!dir) return false;
    std::optional<CharacterMap> map;
    if (auto cmap = dir->tables.find("cmap")) map = select_face_cmap(*cmap);
    auto mapped = [&](char32_t c) {
      if (!map) return false;
      const auto glyph = cmap_lookup(*map, c);
      return glyph && *glyph != 0 && *glyph < record.glyph_count;
    };
    for (auto& row : record.languages) {
      if (row.grade != Grade::Partial || row.missing.size() < kMissingKept) continue;
      const ExemplarRow* exemplar = find_exemplar_row(row.code);
      if (!exemplar) return false;
      std::vector<char32_t> missing;
      for_each_code_point(exemplar->characters, [&](char32_t c) {
        if (!mapped(c)) missing.push_back(c);
      });
      std::sort(missing.begin(), missing.end());
      missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
      row.missing = std::move(missing);
    }
  }
  return true;
}

void run_scan(const RepaintHandle& repaint, Sender<WorkerMessage>& sender, const DataDir& data_dir,
              const ScanOptions& options) {
  Run(repaint, sender, data_dir, options).go();
}

void scan_thread_main(DataDir data_dir, Sender<WorkerMessage> sender, RepaintHandle repaint,
                      ScanOptions options) {
  run_scan(repaint, sender, data_dir, options);
  // The channel closes with the sender. The interface sees that only in a frame, and the frame
  // that took the last message may have run before: one more repaint brings the frame.
  { const Sender<WorkerMessage> closing = std::move(sender); }
  repaint.request_repaint();
}

Receiver<WorkerMessage> spawn_scan_worker(RepaintHandle repaint, DataDir data_dir,
                                          ScanOptions options) {
  auto [sender, receiver] = make_bounded_channel<WorkerMessage>(kIndexChannelCapacity);
  Sender<WorkerMessage> kept = sender;
  auto spawn = options.spawn;
  auto started = spawn(kScanThreadName, [data_dir = std::move(data_dir), sender = std::move(sender),
                                         repaint, options = std::move(options)]() mutable {
    scan_thread_main(std::move(data_dir), std::move(sender), std::move(repaint),
                     std::move(options));
  });
  if (!started) {
    if (kept.send(ScanFailed{fmt::format("Cannot start the font scan: {}", started.error().text)}))
      repaint.request_repaint();
  }
  return std::move(receiver);
}

}  // namespace tolvane
