#pragma once
// A picture at full resolution with its chain of halved copies, for drawing it at any
// scale without aliasing: a view that shows several picture pixels per screen pixel
// samples the level whose pixels are about that size.
//
// Level k + 1 is level k averaged over 2 x 2 blocks; an odd last column or row is
// averaged with itself, so level k spans exactly 2^k times its size in level-0 pixels
// (a level-0 position p, pixel centres at integers, lies at (p + 0.5) / 2^k - 0.5 in
// level k). Every level has the base picture's pixel format. The chain ends at 1 x 1.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/pixmap.h"

struct TMipPyramid {
  std::vector<std::shared_ptr<TPixmap>> levels;  // levels[0] is the picture itself

  const TPixmap& Base() const { return *levels.front(); }
};

// Builds the halved levels above `base` (which becomes level 0). Storage of `recycled`
// (a pyramid nobody else uses any more) is reused where it is large enough: on these
// machines fresh pages cost more than the averaging itself.
std::shared_ptr<TMipPyramid> BuildMipPyramid(std::shared_ptr<TPixmap> base,
                                             std::shared_ptr<TMipPyramid> recycled = nullptr);

// Builds the same levels while the base picture is still arriving, so that a load pays
// for them next to nothing: the decoder reports how many of the base's rows are final, a
// thread of the builder's own halves them as they come (on another core than the
// decoder's, while their rows are still in the cache), and Finish completes whatever
// is left on every core. The base must have its final shape from the first report on.
class TPyramidBuilder {
 public:
  // Shapes the levels above `base`, on the storage of `recycled` as BuildMipPyramid does.
  TPyramidBuilder(std::shared_ptr<TPixmap> base, std::shared_ptr<TMipPyramid> recycled);
  // Stops the thread; a pyramid never finished is dropped.
  ~TPyramidBuilder();
  TPyramidBuilder(const TPyramidBuilder&) = delete;
  TPyramidBuilder& operator=(const TPyramidBuilder&) = delete;

  // Rows [0, rows) of the base are final and will not be written again.
  void RowsReady(int rows);
  // The whole pyramid, once the base is complete.
  std::shared_ptr<TMipPyramid> Finish();

 private:
  void Work();
  // Halves what the ready rows allow, level by level, until `stop_` is set.
  void HalveAvailable(int baseRows);

  std::shared_ptr<TMipPyramid> pyramid_;
  std::vector<int> halvedRows_;  // per level: rows computed; level 0's entry is unused
  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int readyRows_ = 0;
  std::atomic<bool> stop_{false};
};

// The smallest level whose both sides are still at least width x height (level 0 when
// none is smaller).
const TPixmap& LevelCovering(const TMipPyramid& pyramid, int width, int height);
