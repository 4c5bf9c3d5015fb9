#include "imaging/mip_pyramid.h"

#include <algorithm>

#include "imaging/parallel.h"

namespace {

// Level k + 1 from level k: each pixel the rounded mean of a 2 x 2 block, the block
// clamped at an odd far edge.
template <int Bpp>
void HalveRow(const uint8_t* top, const uint8_t* bottom, int sourceWidth, uint8_t* out, int width) {
  // Whole blocks first, in a loop simple enough to vectorise; then an odd last column.
  const int wholeBlocks = sourceWidth / 2;
  for (int x = 0; x < wholeBlocks; ++x) {
    for (int c = 0; c < Bpp; ++c) {
      const int left = 2 * x * Bpp + c, right = left + Bpp;
      out[x * Bpp + c] = static_cast<uint8_t>((top[left] + top[right] + bottom[left] + bottom[right] + 2) >> 2);
    }
  }
  if (wholeBlocks < width) {
    for (int c = 0; c < Bpp; ++c) {
      const int last = (sourceWidth - 1) * Bpp + c;
      out[wholeBlocks * Bpp + c] = static_cast<uint8_t>((2 * top[last] + 2 * bottom[last] + 2) >> 2);
    }
  }
}

void HalveRows(const TPixmap& source, TPixmap& target, int begin, int end) {
  for (int y = begin; y < end; ++y) {
    const uint8_t* top = source.Row(2 * y);
    const uint8_t* bottom = source.Row(std::min(2 * y + 1, source.height - 1));
    if (source.format == TPixelFormat::RGBA8) {
      HalveRow<4>(top, bottom, source.width, target.Row(y), target.width);
    } else {
      HalveRow<3>(top, bottom, source.width, target.Row(y), target.width);
    }
  }
}

// Rows of `target` whose source rows lie within the first `sourceRows`.
int HalvableRows(const TPixmap& source, const TPixmap& target, int sourceRows) {
  return sourceRows >= source.height ? target.height : sourceRows / 2;
}

// Rows the builder's thread halves between two looks at whether it should stop: small
// enough that Finish never waits long for it, large enough to keep the checks rare.
constexpr int kRowsPerStep = 8;

// A pixmap of the given shape, on recycled storage when there is some.
std::shared_ptr<TPixmap> ShapedPixmap(std::shared_ptr<TPixmap> recycled, int width, int height, TPixelFormat format) {
  auto pixmap = recycled && recycled.use_count() == 1 ? std::move(recycled) : std::make_shared<TPixmap>();
  pixmap->width = width;
  pixmap->height = height;
  pixmap->format = format;
  pixmap->pitch = width * BytesPerPixel(format);
  // Every byte is written by the halving; resize only keeps the length right.
  pixmap->pixels.resize(static_cast<size_t>(pixmap->pitch) * height);
  return pixmap;
}

}  // namespace

std::shared_ptr<TMipPyramid> BuildMipPyramid(std::shared_ptr<TPixmap> base, std::shared_ptr<TMipPyramid> recycled) {
  return TPyramidBuilder(std::move(base), std::move(recycled)).Finish();
}

TPyramidBuilder::TPyramidBuilder(std::shared_ptr<TPixmap> base, std::shared_ptr<TMipPyramid> recycled) {
  std::vector<std::shared_ptr<TPixmap>> spare;
  if (recycled && recycled.use_count() == 1) spare = std::move(recycled->levels);
  recycled.reset();

  pyramid_ = std::make_shared<TMipPyramid>();
  pyramid_->levels.push_back(std::move(base));
  while (pyramid_->levels.back()->width > 1 || pyramid_->levels.back()->height > 1) {
    const TPixmap& above = *pyramid_->levels.back();
    const size_t k = pyramid_->levels.size();
    std::shared_ptr<TPixmap> reuse = k < spare.size() ? std::move(spare[k]) : nullptr;
    pyramid_->levels.push_back(ShapedPixmap(std::move(reuse), (above.width + 1) / 2, (above.height + 1) / 2, above.format));
  }
  halvedRows_.assign(pyramid_->levels.size(), 0);
}

TPyramidBuilder::~TPyramidBuilder() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

void TPyramidBuilder::RowsReady(int rows) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    readyRows_ = std::max(readyRows_, rows);
  }
  if (!worker_.joinable()) {
    worker_ = std::thread([this] { Work(); });
  } else {
    wake_.notify_one();
  }
}

void TPyramidBuilder::Work() {
  int seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || readyRows_ > seen; });
      if (stop_) return;
      seen = readyRows_;
    }
    HalveAvailable(seen);
  }
}

void TPyramidBuilder::HalveAvailable(int baseRows) {
  int sourceRows = baseRows;
  for (size_t k = 1; k < pyramid_->levels.size(); ++k) {
    const TPixmap& source = *pyramid_->levels[k - 1];
    TPixmap& target = *pyramid_->levels[k];
    const int halvable = HalvableRows(source, target, sourceRows);
    for (int& done = halvedRows_[k]; done < halvable; done = std::min(done + kRowsPerStep, halvable)) {
      if (stop_) return;
      HalveRows(source, target, done, std::min(done + kRowsPerStep, halvable));
    }
    sourceRows = halvedRows_[k];
  }
}

std::shared_ptr<TMipPyramid> TPyramidBuilder::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
  for (size_t k = 1; k < pyramid_->levels.size(); ++k) {
    const TPixmap& source = *pyramid_->levels[k - 1];
    TPixmap& target = *pyramid_->levels[k];
    const int first = halvedRows_[k];
    ParallelBands(target.height - first, [&](int begin, int end) { HalveRows(source, target, first + begin, first + end); });
    halvedRows_[k] = target.height;
  }
  return std::move(pyramid_);
}

const TPixmap& LevelCovering(const TMipPyramid& pyramid, int width, int height) {
  const TPixmap* chosen = pyramid.levels.front().get();
  for (const auto& level : pyramid.levels) {
    if (level->width < width || level->height < height) break;
    chosen = level.get();
  }
  return *chosen;
}
