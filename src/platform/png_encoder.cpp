/*
 * Drives libpng's write calls from the constructor through WriteRows to Finish, all sharing one
 * heap-allocated state. A libpng error reaches JumpOnError, which stores the message and jumps to
 * the setjmp of the method then running. That method sets the failed flag, after which further
 * calls return false without touching libpng.
 */
#include "platform/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

struct TPngEncoder::TState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* stream = nullptr;
  std::string* error = nullptr;
  bool failed = false;
};

namespace {

// libpng reports through these; a failed call jumps back to its caller's setjmp.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngEncoder::TState*>(png_get_error_ptr(png));
  *state->error = message;
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToStream(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<TPngEncoder::TState*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, state->stream) != length) png_error(png, "the data could not be written (is the disk full?)");
}
void FlushStream(png_structp png) { std::fflush(static_cast<TPngEncoder::TState*>(png_get_io_ptr(png))->stream); }

}  // namespace

TPngEncoder::TPngEncoder(std::FILE* stream, int width, int height, TPixelFormat format)
    : state_(std::make_unique<TState>()) {
  TState& state = *state_;
  state.stream = stream;
  // The error callback writes through this pointer into the encoder's own member, so the encoder
  // must stay at one address.
  state.error = &error_;
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, JumpOnError, IgnoreWarning);
  state.info = state.png ? png_create_info_struct(state.png) : nullptr;
  // When only the info struct could not be made, png stays set and the destructor still frees it.
  if (!state.info) {
    error_ = "out of memory";
    state.failed = true;
    return;
  }
  // Each method that calls libpng sets its own jump point first, because jumping into a function
  // that has already returned is undefined.
  if (setjmp(png_jmpbuf(state.png))) {
    state.failed = true;
    return;
  }
  png_set_write_fn(state.png, &state, WriteToStream, FlushStream);
  // Photographs gain little from harder compression, and a 64-megapixel export would
  // take many seconds longer; the Sub filter suits their smooth rows.
  png_set_compression_level(state.png, Z_BEST_SPEED);
  png_set_filter(state.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(state.png, state.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               format == TPixelFormat::RGBA8 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(state.png, state.info);
}

TPngEncoder::~TPngEncoder() {
  // Frees libpng's structures only: it neither ends the file, which is Finish's work, nor closes
  // the stream, which stays the caller's.
  if (state_->png) png_destroy_write_struct(&state_->png, state_->info ? &state_->info : nullptr);
}

bool TPngEncoder::WriteRows(const TPixmap& band) {
  TState& state = *state_;
  if (state.failed) return false;
  if (setjmp(png_jmpbuf(state.png))) {
    state.failed = true;
    return false;
  }
  for (int y = 0; y < band.height; ++y) png_write_row(state.png, band.Row(y));
  return true;
}

bool TPngEncoder::Finish() {
  TState& state = *state_;
  if (state.failed) return false;
  if (setjmp(png_jmpbuf(state.png))) {
    state.failed = true;
    return false;
  }
  // The null info means no further text or time chunks are written after the pixels.
  png_write_end(state.png, nullptr);
  return true;
}
