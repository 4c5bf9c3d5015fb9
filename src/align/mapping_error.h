#pragma once
// How far a mapping puts B's view of each shared hole from where A shows it. A hole's
// residual holds both photos' errors in centring that hole (tenths of a pixel, a pixel on
// a small via beside legend or mask), which the mapping, fitted over all the shared holes,
// averages away: the residuals over-state how far the mapping itself is off, many times
// over on a board of a hundred holes. So the mapping's error is told apart from that
// noise: what neighbouring holes' residuals agree on, beyond what their noise explains,
// is the mapping off there (a handle off, a lens it does not follow), which no fit takes
// away and which counts in full; the noise counts as far as it moves the fitted mapping
// at the hole, which grows where few holes hold the mapping and beyond them.
#include "align/align.h"

struct TMappingError {
  double median = 0;
  double worst = 0;
};

// Over every shared hole of `result`, none left out; the photos' sizes in pixels place
// their lenses.
TMappingError EstimateMappingError(const TAlignResult& result, int widthA, int heightA, int widthB, int heightB);
