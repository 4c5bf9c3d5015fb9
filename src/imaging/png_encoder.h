#pragma once
// PNG writing, a band of rows at a time, so that a picture far larger than the screen is
// never held whole. RGB8 pixmaps give an RGB file, RGBA8 ones an RGBA file.
//
// Compressing is most of an export's time, so each band is cut into pieces of a fixed
// number of rows that are filtered and deflated on every core at once. Each piece is a
// stretch of the one zlib stream of the picture's data, ended on a byte boundary (a sync
// flush; the picture's last piece ends the stream), so the pieces follow one another as
// they are; their checksums are combined as they are written. libpng writes the header
// and the chunks around them. The file does not depend on the number of cores.
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/pixmap.h"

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

  // What libpng's callbacks and the compressing threads work on.
  struct TState;

 private:
  std::unique_ptr<TState> state_;
  std::string error_;
};
