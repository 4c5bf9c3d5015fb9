// Writes the pair as the files a user loads (JPEG) and the truth that checks them (JSON).
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>
#include <nlohmann/json.hpp>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <tiffio.h>

#include "board_layout.h"
#include "sample_board.h"

namespace {

// Turns a finished pair into three files in one folder: two pictures and a JSON description of
// them. WriteSamplePair makes the folder, writes both faces as TIFF for a scan or as JPEG
// otherwise, and writes the JSON last, once both pictures have succeeded. Each writer reports
// failure the same way, by returning false with a message naming the path in error. The JSON names
// the picture files, so Truth and WriteSamplePair must choose between the scan and photo names by
// the same test, scanDotsPerInch > 0.
constexpr const char* kTopFile = "board-top.jpg";
constexpr const char* kBottomFile = "board-bottom.jpg";
constexpr const char* kTopScanFile = "board-top.tif";
constexpr const char* kBottomScanFile = "board-bottom.tif";
constexpr const char* kTruthFile = "board.json";

// libjpeg reports a fatal error by calling error_exit, which must not return: jump back
// to WriteJpeg with the library's message.
struct TJpegFailure {
  // Must stay the first member: OnJpegError gets a pointer to this manager and casts it to the
  // whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* failure = reinterpret_cast<TJpegFailure*>(info->err);
  // The text is formatted before the jump, into a buffer in WriteJpeg's own frame, so it is still
  // there when WriteJpeg builds its error.
  info->err->format_message(info, failure->message);
  std::longjmp(failure->jump, 1);
}

// Only trivially destructible objects live between setjmp and the libjpeg calls, so the
// jump skips no destructor.
bool WriteJpeg(const TSamplePhoto& photo, int quality, const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  jpeg_compress_struct info;
  TJpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  // setjmp returns 0 when first called and 1 when OnJpegError jumps back, so this block is the
  // cleanup for every fatal libjpeg error below. It has to come before jpeg_create_compress, which
  // can itself fail. The file handle is set before setjmp and not changed afterwards, so its value
  // still holds after the jump.
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    error = "cannot write " + path + ": " + failure.message;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(photo.width);
  info.image_height = static_cast<JDIMENSION>(photo.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also set a quality of their
  // own, so jpeg_set_quality has to follow.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which makes it both the loop counter and the row
  // index: in a photo 4000 pixels wide, row 2 starts at byte 2 * 4000 * 3 = 24000.
  while (info.next_scanline < info.image_height) {
    // libjpeg's interface is not const-correct; it only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(photo.rgb.data() + static_cast<size_t>(info.next_scanline) * photo.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // jpeg_stdio_dest leaves the file for the caller to close, and a write error may show only at
  // the close, so its result counts too.
  if (std::fclose(file) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// As a scanner writes it: 8-bit RGB, Deflate with the horizontal predictor, strips,
// and the resolution in dots per inch.
bool WriteTiff(const TSamplePhoto& photo, int dotsPerInch, const std::string& path, std::string& error) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) {
    error = "cannot write " + path;
    return false;
  }
  // TIFFSetField takes variable arguments and cannot convert them, so the casts here must match
  // the type libtiff reads for each tag.
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(photo.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(photo.height));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  // The predictor tag belongs to the codec, so it is known only once the compression has been set.
  TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // Passing 0 lets libtiff pick the rows per strip from the length of a row, so the width, bits
  // and samples per pixel must be set before this.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(dotsPerInch));
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(dotsPerInch));
  TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // The predictor encodes in place, so each row goes in as a copy.
  std::vector<uint8_t> row(static_cast<size_t>(photo.width) * 3);
  bool written = true;
  for (int y = 0; y < photo.height && written; ++y) {
    std::copy_n(photo.rgb.begin() + static_cast<ptrdiff_t>(y) * photo.width * 3, row.size(), row.begin());
    written = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  // TIFFClose returns no status, so flushing first is what lets a failure to write the buffered
  // data or the directory reach the caller.
  written = written && TIFFFlush(tiff) == 1;
  TIFFClose(tiff);
  if (!written) error = "cannot write " + path;
  return written;
}

// The corners already include the lens's distortion while the homography does not, so with a lens
// the two agree only after the distortion is applied to the homography's points. Corners may lie
// outside the photo when the board overfills the frame.
nlohmann::json PhotoTruth(const TSamplePhoto& photo, const char* file) {
  nlohmann::json corners = nlohmann::json::array();
  for (const auto& corner : photo.corners) {
    corners.push_back({corner[0], corner[1]});
  }
  nlohmann::json truth = {{"file", file},
                          {"width", photo.width},
                          {"height", photo.height},
                          {"corners", corners},
                          {"homography", photo.boardToPhoto}};
  // Without distortion the key is left out, so a reader must take a missing lens as f = 1.
  if (photo.lensK1 != 0 || photo.lensK2 != 0) {
    truth["lens"] = {{"k1", photo.lensK1}, {"k2", photo.lensK2}, {"centre", photo.lensCentre}, {"radius", photo.lensRadius}};
  }
  return truth;
}

// Every hole as [x, y, diameter].
nlohmann::json Drills(const TSamplePair& pair) {
  nlohmann::json drills = nlohmann::json::array();
  for (const TSampleDrill& drill : pair.drills) drills.push_back({drill.x, drill.y, drill.diameter});
  return drills;
}

// The mounting holes are worked out from the board's size and the fixed inset, in the same order
// as the photo corners, while drillsMm lists the holes the pair carries. In nlohmann's braced
// lists a pair becomes an object entry only if it starts with a string, so the pairs of numbers
// stay arrays.
nlohmann::json Truth(const TSamplePair& pair, const TSampleOptions& options) {
  const double w = pair.boardWidthMm;
  const double h = pair.boardHeightMm;
  const double inset = kMountingInsetMm;
  const bool scanned = options.scanDotsPerInch > 0;
  nlohmann::json truth = {
      {"seed", options.seed},
      {"tiltDegrees", options.tiltDegrees},
      {"coordinates",
       "board: mm, x right, y down, origin at the top-left corner seen from the top face; "
       "photo: pixels, pixel (i, j) centred at (i, j); corners in the order board (0,0), (W,0), (W,H), (0,H); "
       "homography: row-major, board (x, y, 1) to photo; lens: a board point lands at c + (p - c) f with p the "
       "homography's point and f = 1 + k1 r^2 + k2 r^4, r = |p - c| / radius"},
      {"board",
       {{"widthMm", w},
        {"heightMm", h},
        {"outline", options.shape == TBoardShape::RoundedCorners ? "rounded corners"
                    : options.shape == TBoardShape::Notched      ? "notched"
                                                                 : "rectangle"},
        {"mountingHoleDiameterMm", kMountingHoleMm},
        {"mountingHolesMm", {{inset, inset}, {w - inset, inset}, {w - inset, h - inset}, {inset, h - inset}}},
        {"drillsMm", Drills(pair)}}},
      {"top", PhotoTruth(pair.top, scanned ? kTopScanFile : kTopFile)},
      {"bottom", PhotoTruth(pair.bottom, scanned ? kBottomScanFile : kBottomFile)},
  };
  // Present only for scans; tiltDegrees is still written then, though it had no effect on the
  // pictures.
  if (scanned) truth["scanDotsPerInch"] = options.scanDotsPerInch;
  if (!options.layersFolder.empty()) {
    // A real board: its outline is its own and its corners those of the box around it.
    nlohmann::json& board = truth["board"];
    // The outline option and the mounting hole constants describe the made-up board only, so they
    // are replaced or removed here; the size and the drills come from the pair and stay.
    board["outline"] = "from the layer pictures in " + options.layersFolder;
    board.erase("mountingHoleDiameterMm");
    board.erase("mountingHolesMm");
  }
  return truth;
}

bool WriteText(const std::string& text, const std::string& path, std::string& error) {
  // Binary mode keeps each newline a single byte on Windows too, so the file is the same on every
  // platform.
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closing before the test flushes the buffer, so one check covers a failed open, write or flush.
  out.close();
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteSamplePair(const TSamplePair& pair, const TSampleOptions& options, const std::string& folder,
                     std::string& error) {
  std::error_code failure;
  // create_directories returns false for a folder that already exists, so its result is ignored
  // and the error code and is_directory decide.
  std::filesystem::create_directories(folder, failure);
  if (failure || !std::filesystem::is_directory(folder)) {
    error = "cannot create the folder " + folder + (failure ? ": " + failure.message() : "");
    return false;
  }
  const std::filesystem::path base(folder);
  // The && chain stops at the first failure, so error keeps that failure's message; files already
  // written stay in the folder and board.json is not touched.
  const bool written =
      options.scanDotsPerInch > 0
          ? WriteTiff(pair.top, options.scanDotsPerInch, (base / kTopScanFile).string(), error) &&
                WriteTiff(pair.bottom, options.scanDotsPerInch, (base / kBottomScanFile).string(), error)
          : WriteJpeg(pair.top, options.jpegQuality, (base / kTopFile).string(), error) &&
                WriteJpeg(pair.bottom, options.jpegQuality, (base / kBottomFile).string(), error);
  return written &&
         WriteText(Truth(pair, options).dump(2) + "\n", (base / kTruthFile).string(), error);
}
