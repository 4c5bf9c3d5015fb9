#pragma once
// PNG writing through libpng, a band of rows at a time, so that a picture far larger than
// the screen is never held whole. RGB8 pixmaps give an RGB file, RGBA8 ones an RGBA file.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/pixmap.h"

class TPngEncoder {
 public:
  // Writes the header of a width x height picture to `stream`.
  TPngEncoder(std::FILE* stream, int width, int height, TPixelFormat format);
  ~TPngEncoder();
  TPngEncoder(const TPngEncoder&) = delete;
  TPngEncoder& operator=(const TPngEncoder&) = delete;

  // The next rows, top first: every row of `band` (its width and format are the picture's).
  bool WriteRows(const TPixmap& band);
  // Ends the file once every row is written.
  bool Finish();
  // Why the last call failed.
  const std::string& Error() const { return error_; }

  // What libpng's callbacks work on.
  struct TState;

 private:
  std::unique_ptr<TState> state_;
  std::string error_;
};
