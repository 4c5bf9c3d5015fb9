// JPEG through libjpeg-turbo: colour and grey files become RGB8, CMYK and YCCK files are
// converted to RGB8 as well. libjpeg reports fatal errors by calling error_exit, which must
// not return; ours jumps back to the decoder with longjmp instead of ending the process.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

#include "platform/decoders.h"
#include "platform/pixmap_loader.h"

namespace {

// A progressive file may hold any number of scans, each re-reading the whole picture;
// hostile files use thousands to make decoding take minutes. Real encoders write a dozen.
constexpr int kMaxScans = 500;
// Progressive and multi-scan files keep the whole picture's coefficients in memory
// (2 bytes per sample); this caps that even for a file at the pixel limit.
constexpr long kMaxDecoderMemory = 512L << 20;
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

void LimitScans(j_common_ptr cinfo) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decompress->input_scan_number > kMaxScans) JumpOnError(cinfo);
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

// No object with a destructor lives in this frame, so longjmp out of it is safe; the
// buffers it fills belong to the caller.
bool DecodeScanlines(jpeg_decompress_struct& cinfo, TErrorManager& errors, jpeg_progress_mgr& progress,
                     const uint8_t* data, size_t size, TPixmap& out,
                     std::vector<uint8_t>& cmykRow) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&cinfo);  // clears every field but the error manager
  cinfo.progress = &progress;
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (int64_t{cinfo.image_width} * cinfo.image_height > kMaxPicturePixels) return false;

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_calc_output_dimensions(&cinfo);
  if (!PreparePixmap(out, cinfo.output_width, cinfo.output_height, TPixelFormat::RGB8)) return false;
  if (cmyk) cmykRow.resize(static_cast<size_t>(out.width) * 4);

  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    if (cmyk) {
      JSAMPROW row = cmykRow.data();
      if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
      CmykRowToRgb(cmykRow.data(), out.Row(y), out.width, cinfo.saw_Adobe_marker);
      continue;
    }
    // Handing libjpeg several rows at once spares it copying through its own row buffer.
    JSAMPROW rows[kRowsPerRead];
    const int count = std::min(kRowsPerRead, out.height - y);
    for (int r = 0; r < count; ++r) rows[r] = out.Row(y + r);
    if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) return false;
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

bool LooksLikeJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* data, size_t size, TPixmap& out) {
  jpeg_decompress_struct cinfo{};
  TErrorManager errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JumpOnError;
  errors.base.emit_message = EmitMessage;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  std::vector<uint8_t> cmykRow;
  const bool ok = DecodeScanlines(cinfo, errors, progress, data, size, out, cmykRow);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}
