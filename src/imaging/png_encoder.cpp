#include "imaging/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "imaging/parallel.h"

namespace {

// Filtered bytes per piece: enough that a piece's flush costs nothing measurable, few
// enough that a band gives every core several pieces.
constexpr size_t kPieceBytes = 256 * 1024;

// Measured on exported photographs against the Sub filter at level 1 that libpng was
// given before: the Paeth filter with run-length matching alone (zlib's Z_RLE at level
// 1) makes files a quarter smaller and deflates faster; the general match search at
// any level costs more time for less (it finds little beyond runs in filtered photos).
// Z_RLE only looks one byte back, so cutting the stream into pieces loses nothing.
constexpr int kZlibLevel = 1;
constexpr int kZlibStrategy = Z_RLE;
constexpr uint8_t kPaethFilter = 4;
// The zlib stream's header: deflate with a 32 KiB window, "fastest" level, its check bits.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};

// One piece of the stream: its rows filtered, deflated, and the Adler-32 of the filtered
// bytes. Kept from band to band so that its buffers and zlib's state are reused (fresh
// pages cost more here than the deflating of them).
struct TPiece {
  z_stream zlib{};
  bool zlibReady = false;
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> deflated;
  size_t deflatedSize = 0;
  uLong adler = 0;
  bool failed = false;

  TPiece() = default;
  TPiece(const TPiece&) = delete;
  TPiece& operator=(const TPiece&) = delete;
  ~TPiece() {
    if (zlibReady) deflateEnd(&zlib);
  }
};

// A row as the Paeth filter gives it: each byte less its prediction from the bytes to
// its left, above, and above-left (zero beyond the picture). Written without branches,
// so that the compiler works on many bytes at once.
void PaethRow(const uint8_t* row, const uint8_t* above, size_t bytes, size_t bytesPerPixel, uint8_t* out) {
  for (size_t i = 0; i < bytesPerPixel; ++i) out[i] = static_cast<uint8_t>(row[i] - above[i]);
  for (size_t i = bytesPerPixel; i < bytes; ++i) {
    const int16_t a = row[i - bytesPerPixel], b = above[i], c = above[i - bytesPerPixel];
    const int16_t pa = static_cast<int16_t>(std::abs(b - c)), pb = static_cast<int16_t>(std::abs(a - c));
    const int16_t pc = static_cast<int16_t>(std::abs(a + b - 2 * c));
    const uint8_t predicted = static_cast<uint8_t>(((pa <= pb) & (pa <= pc)) ? a : (pb <= pc ? b : c));
    out[i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

// Deflates piece.filtered, ending on a byte boundary, or ending the stream when `last`.
bool Deflate(TPiece& piece, bool last) {
  z_stream& zlib = piece.zlib;
  if (!piece.zlibReady) {
    if (deflateInit2(&zlib, kZlibLevel, Z_DEFLATED, -MAX_WBITS, 8, kZlibStrategy) != Z_OK) return false;
    piece.zlibReady = true;
  } else if (deflateReset(&zlib) != Z_OK) {
    return false;
  }
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  // The bound covers a whole stream; a sync flush adds an empty block of five bytes.
  piece.deflated.resize(std::max<size_t>(piece.deflated.size(), deflateBound(&zlib, piece.filtered.size()) + 16));
  zlib.next_in = piece.filtered.data();
  zlib.avail_in = static_cast<uInt>(piece.filtered.size());
  piece.deflatedSize = 0;
  for (;;) {
    zlib.next_out = piece.deflated.data() + piece.deflatedSize;
    zlib.avail_out = static_cast<uInt>(piece.deflated.size() - piece.deflatedSize);
    const int result = deflate(&zlib, flush);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return false;
    piece.deflatedSize = piece.deflated.size() - zlib.avail_out;
    const bool done = last ? result == Z_STREAM_END : zlib.avail_out > 0;
    if (done) return true;
    piece.deflated.resize(piece.deflated.size() * 2);
  }
}

// libpng reports through these; a failed call jumps back to its caller's setjmp.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  *error = message;
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToStream(png_structp png, png_bytep data, png_size_t length) {
  auto* stream = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, stream) != length) png_error(png, "the data could not be written (is the disk full?)");
}
// The file is flushed and synced by whoever opened it.
void KeepBuffered(png_structp) {}

void PutBigEndian(uint32_t value, uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

struct TPngEncoder::TState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool failed = false;
  int width = 0;
  int height = 0;
  TPixelFormat format = TPixelFormat::RGB8;
  size_t rowBytes = 0;
  int pieceRows = 1;
  int rowsWritten = 0;
  uLong adler = adler32(0, nullptr, 0);  // of every filtered byte so far
  std::vector<uint8_t> rowAbove;         // the last row written; zeros above the first
  std::vector<std::unique_ptr<TPiece>> pieces;
};

TPngEncoder::TPngEncoder(std::FILE* stream, int width, int height, TPixelFormat format)
    : state_(std::make_unique<TState>()) {
  TState& state = *state_;
  state.width = width;
  state.height = height;
  state.format = format;
  state.rowBytes = static_cast<size_t>(width) * BytesPerPixel(format);
  state.pieceRows = static_cast<int>(std::max<size_t>(1, kPieceBytes / (state.rowBytes + 1)));
  state.rowAbove.assign(state.rowBytes, 0);
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error_, JumpOnError, IgnoreWarning);
  state.info = state.png ? png_create_info_struct(state.png) : nullptr;
  if (!state.info) {
    error_ = "out of memory";
    state.failed = true;
    return;
  }
  if (setjmp(png_jmpbuf(state.png))) {
    state.failed = true;
    return;
  }
  png_set_write_fn(state.png, stream, WriteToStream, KeepBuffered);
  png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               format == TPixelFormat::RGBA8 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(state.png, state.info);
}

TPngEncoder::~TPngEncoder() {
  if (state_->png) png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
}

bool TPngEncoder::WriteRows(const TPixmap& band) {
  TState& state = *state_;
  if (state.failed) return false;
  if (band.width != state.width || band.format != state.format || band.height > state.height - state.rowsWritten) {
    error_ = "rows that do not belong to the picture";
    state.failed = true;
    return false;
  }
  const int pieceCount = (band.height + state.pieceRows - 1) / state.pieceRows;
  while (static_cast<int>(state.pieces.size()) < pieceCount) state.pieces.push_back(std::make_unique<TPiece>());
  const bool lastBand = state.rowsWritten + band.height == state.height;
  const size_t bytesPerPixel = BytesPerPixel(state.format);
  ParallelTasks(pieceCount, [&](int p) {
    TPiece& piece = *state.pieces[p];
    const int begin = p * state.pieceRows, end = std::min(band.height, begin + state.pieceRows);
    piece.filtered.resize((state.rowBytes + 1) * static_cast<size_t>(end - begin));
    uint8_t* out = piece.filtered.data();
    for (int y = begin; y < end; ++y, out += state.rowBytes + 1) {
      out[0] = kPaethFilter;
      PaethRow(band.Row(y), y > 0 ? band.Row(y - 1) : state.rowAbove.data(), state.rowBytes, bytesPerPixel, out + 1);
    }
    piece.adler = adler32(adler32(0, nullptr, 0), piece.filtered.data(), static_cast<uInt>(piece.filtered.size()));
    piece.failed = !Deflate(piece, lastBand && p == pieceCount - 1);
  });
  for (int p = 0; p < pieceCount; ++p) {
    if (state.pieces[p]->failed) {
      error_ = "out of memory";
      state.failed = true;
      return false;
    }
  }
  if (band.height > 0) std::copy_n(band.Row(band.height - 1), state.rowBytes, state.rowAbove.data());

  if (setjmp(png_jmpbuf(state.png))) {
    state.failed = true;
    return false;
  }
  // Each piece is one IDAT chunk; the first also carries the stream's header, the last
  // its checksum.
  for (int p = 0; p < pieceCount; ++p) {
    const TPiece& piece = *state.pieces[p];
    const bool first = state.rowsWritten == 0 && p == 0, last = lastBand && p == pieceCount - 1;
    state.adler = adler32_combine(state.adler, piece.adler, static_cast<z_off_t>(piece.filtered.size()));
    uint8_t trailer[4];
    PutBigEndian(static_cast<uint32_t>(state.adler), trailer);
    png_write_chunk_start(state.png, reinterpret_cast<png_const_bytep>("IDAT"),
                          static_cast<png_uint_32>(piece.deflatedSize + (first ? 2 : 0) + (last ? 4 : 0)));
    if (first) png_write_chunk_data(state.png, kZlibHeader, sizeof kZlibHeader);
    png_write_chunk_data(state.png, piece.deflated.data(), piece.deflatedSize);
    if (last) png_write_chunk_data(state.png, trailer, sizeof trailer);
    png_write_chunk_end(state.png);
  }
  state.rowsWritten += band.height;
  return true;
}

bool TPngEncoder::Finish() {
  TState& state = *state_;
  if (state.failed) return false;
  if (state.rowsWritten != state.height) {
    error_ = "the picture was not written whole";
    state.failed = true;
    return false;
  }
  if (setjmp(png_jmpbuf(state.png))) {
    state.failed = true;
    return false;
  }
  png_write_chunk(state.png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  return true;
}
