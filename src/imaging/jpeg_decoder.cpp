// JPEG through libjpeg-turbo: colour and grey files become RGB8, CMYK and YCCK files are
// converted to RGB8 as well. libjpeg reports fatal errors by calling error_exit, which must
// not return; ours jumps back to the decoder with longjmp instead of ending the process.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "imaging/decoders.h"
#include "imaging/pixmap_loader.h"

namespace {

// A progressive file may hold any number of scans, and each scan walks every block of
// its components however little data it carries (a run of 32767 empty blocks costs two
// bytes), so a small file of repeated scans could keep the decoder busy for minutes.
// Real encoders write about ten scans, walking each block of each component a few times;
// these bound both the count and the blocks walked in all scans together: ten full
// passes over a 64-megapixel colour picture (about a second here). The largest
// progressive pictures the memory budget admits (about 144 megapixels with halved
// colour, 96 with full colour) take about 18 and 21 million blocks in libjpeg's own
// progression, well within the bound.
constexpr int kMaxScans = 500;
constexpr int64_t kMaxScannedBlocks = 10 * 3 * 64'000'000LL / 64;
constexpr int kRowsPerRead = 16;

struct TErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are silent, except running out of data: libjpeg would pad the picture with
// grey and call it a success, but a truncated file is a failed load here.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) JumpOnError(cinfo);
}

// libjpeg calls the progress monitor for every row of blocks it reads, so each scan is
// counted when its first row comes.
struct TScanBudget {
  jpeg_progress_mgr base;
  int countedScans;
  int64_t scannedBlocks;
};

void LimitScans(j_common_ptr cinfo) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* budget = reinterpret_cast<TScanBudget*>(cinfo->progress);
  if (decompress->input_scan_number == budget->countedScans) return;
  budget->countedScans = decompress->input_scan_number;
  for (int i = 0; i < decompress->comps_in_scan; ++i) {
    const jpeg_component_info* component = decompress->cur_comp_info[i];
    budget->scannedBlocks += int64_t{component->width_in_blocks} * component->height_in_blocks;
  }
  if (budget->countedScans > kMaxScans || budget->scannedBlocks > kMaxScannedBlocks) JumpOnError(cinfo);
}

// Adobe's writers store CMYK inverted (0 = full ink), which is what nearly every CMYK
// JPEG in circulation is; without the Adobe marker the values are taken as plain ink.
void CmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const int paper = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<uint8_t>((paper * k + 127) / 255);
    }
  }
}

// Errors jump back to the caller's setjmp instead of ending the process.
void UseJumpingErrors(jpeg_decompress_struct& cinfo, TErrorManager& errors) {
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  errors.base.emit_message = EmitMessage;
}

// `progress`, when given, watches the decode that follows.
bool ReadHeader(jpeg_decompress_struct& cinfo, TErrorManager& errors, const uint8_t* data, size_t size,
                jpeg_progress_mgr* progress = nullptr) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&cinfo);  // clears every field but the error manager
  cinfo.progress = progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  return jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
}

// No object with a destructor lives in this frame, so longjmp out of it is safe; the
// buffers it fills belong to the caller.
bool DecodeScanlines(jpeg_decompress_struct& cinfo, TErrorManager& errors, TScanBudget& scans,
                     const uint8_t* data, size_t size, TPixmap& out,
                     std::vector<uint8_t>& cmykRow, const TRowsDone& rowsDone) {
  if (!ReadHeader(cinfo, errors, data, size, &scans.base)) return false;
  if (setjmp(errors.jump)) return false;
  if (int64_t{cinfo.image_width} * cinfo.image_height > kMaxPicturePixels) return false;

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);
  // Multi-scan files keep every coefficient of the picture (2 bytes per sample) in
  // libjpeg's own arrays; it refuses to allocate them beyond this (there is no backing
  // store), so such a file decodes only when the picture leaves room for them.
  const int64_t working = WorkingBytesAllowed(cinfo.output_width, cinfo.output_height, TPixelFormat::RGB8);
  if (working <= 0) return false;
  cinfo.mem->max_memory_to_use = static_cast<long>(working);

  // Reads every scan of a multi-scan file before the picture's memory is taken, so a
  // truncated or bogus one costs nothing more.
  jpeg_start_decompress(&cinfo);
  if (!PreparePixmap(out, cinfo.output_width, cinfo.output_height, TPixelFormat::RGB8)) return false;
  if (cmyk) cmykRow.resize(static_cast<size_t>(out.width) * 4);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    if (cmyk) {
      JSAMPROW row = cmykRow.data();
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
      CmykRowToRgb(cmykRow.data(), out.Row(y), out.width, cinfo.saw_Adobe_marker);
    } else {
      // Handing libjpeg several rows at once spares it copying through its own row buffer.
      JSAMPROW rows[kRowsPerRead];
      const int count = std::min(kRowsPerRead, out.height - y);
      for (int r = 0; r < count; ++r) rows[r] = out.Row(y + r);
      if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) return false;
    }
    if (rowsDone && !rowsDone(static_cast<int>(cinfo.output_scanline))) return false;
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

std::optional<TPictureSize> JpegDeclaredSize(const uint8_t* data, size_t size) {
  jpeg_decompress_struct cinfo{};
  TErrorManager errors{};
  UseJumpingErrors(cinfo, errors);
  std::optional<TPictureSize> declared;
  if (ReadHeader(cinfo, errors, data, size)) declared = TPictureSize{cinfo.image_width, cinfo.image_height};
  jpeg_destroy_decompress(&cinfo);
  return declared;
}

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* data, size_t size, TPixmap& out, const TRowsDone& rowsDone) {
  jpeg_decompress_struct cinfo{};
  TErrorManager errors{};
  UseJumpingErrors(cinfo, errors);
  TScanBudget scans{};
  scans.base.progress_monitor = LimitScans;
  std::vector<uint8_t> cmykRow;
  const bool ok = DecodeScanlines(cinfo, errors, scans, data, size, out, cmykRow, rowsDone);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}
