/*
 * Judges whether a face's feature tags suffice for Arabic: Ready only when GSUB has init, medi,
 * fina and rlig and GPOS has mark; otherwise MissingFeatures.
 */
#include "fontindex/arabic_readiness.h"

#include <string_view>

namespace tolvane {

ArabicReadiness arabic_readiness(const TagSet& gsub, const TagSet& gpos) noexcept {
  using namespace std::string_view_literals;
  ArabicReadiness r;
  r.joining = gsub.contains("init"sv) && gsub.contains("medi"sv) && gsub.contains("fina"sv);
  r.init_medi_fina = r.joining;
  r.rlig = gsub.contains("rlig"sv);
  r.mark = gpos.contains("mark"sv);
  r.verdict = r.joining && r.rlig && r.mark ? ArabicVerdict::Ready : ArabicVerdict::MissingFeatures;
  return r;
}

}  // namespace tolvane
