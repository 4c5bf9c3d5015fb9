/*
 * Builds picture files in memory as byte vectors, so a caller can turn raw samples into PNG, JPEG,
 * WebP, GIF, BMP, TGA or TIFF bytes. Most formats go through their library, with callbacks or
 * library-owned buffers copied into the result; GIF, the animated WebP container and single PNG
 * chunks are put together by hand from the small append helpers. Two functions edit finished files
 * to make their headers or chunks unusual. TIFF alone passes through a temporary file. Nothing is
 * kept between calls except stb's global TGA run-length switch.
 */
#include "unit/picture_writers.h"

#include <png.h>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
#include <webp/encode.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Writes the low byte first and drops whatever lies above the given width: 0x1234 in 2 bytes
// becomes 34 12. WebP's 3-byte fields rely on this as well as the 2 and 4 byte ones.
void AppendLe(TBytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The terminating zero is not copied, so a four-letter code takes exactly four bytes.
void AppendText(TBytes& out, const char* text) { out.insert(out.end(), text, text + std::strlen(text)); }

void AppendChunk(TBytes& out, const char* fourCc, const TBytes& payload) {
  AppendText(out, fourCc);
  // The size field counts the payload without its padding: 5 bytes are declared as 5 but take 6,
  // making the chunk 14 bytes long.
  AppendLe(out, static_cast<uint32_t>(payload.size()), 4);
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2) out.push_back(0);  // RIFF chunks are padded to even sizes
}

void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  // The pointer is the vector that EncodePng registered with png_set_write_fn; libpng calls this
  // repeatedly and the pieces simply add up in order.
  auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void AppendStbBytes(void* context, void* data, int size) {
  auto* out = static_cast<TBytes*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The RIFF chunks of a single-picture WebP file (everything after "RIFF", size, "WEBP").
TBytes WebpChunks(const TBytes& file) { return TBytes(file.begin() + 12, file.end()); }

// GIF's LZW without compression: only literal codes, with a clear code before the code
// table would grow, so every code keeps the initial width.
TBytes UncompressedLzw(const TBytes& indices, int minCodeSize) {
  // Codes below this are the literals, this one resets the table and the next one ends the data,
  // so a decoder's first free entry is clear + 2.
  const int clear = 1 << minCodeSize;
  const int width = minCodeSize + 1;
  // A decoder adds one entry per literal after the first. With minCodeSize 2, codes are 3 bits and
  // entries start at 6: two literals add only entry 6, while a third would add 7 and widen the
  // next code to 4 bits. So the table is cleared after every 2 literals.
  const size_t literalsPerClear = static_cast<size_t>(clear - 2);
  TBytes packed;
  uint32_t bits = 0;
  int count = 0;
  auto emit = [&](int code) {
    // Codes fill each byte from its low bit. Indices 1, 2 with minCodeSize 2 give the codes 4, 1,
    // 2, 5, which pack into 8C 0A.
    bits |= static_cast<uint32_t>(code) << count;
    count += width;
    while (count >= 8) {
      packed.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < indices.size(); ++i) {
    // Index 0 also meets this condition, so non-empty data starts with a clear code.
    if (i % literalsPerClear == 0) emit(clear);
    emit(indices[i]);
  }
  emit(clear + 1);  // end of information
  // The last partial byte goes out with zeros in its unused high bits.
  if (count > 0) packed.push_back(static_cast<uint8_t>(bits));
  TBytes blocks;
  // Each block's length must fit in one byte, so 600 packed bytes become blocks of 255, 255 and
  // 90.
  for (size_t start = 0; start < packed.size(); start += 255) {
    const size_t length = std::min<size_t>(255, packed.size() - start);
    blocks.push_back(static_cast<uint8_t>(length));
    blocks.insert(blocks.end(), packed.begin() + static_cast<long>(start),
                  packed.begin() + static_cast<long>(start + length));
  }
  // A block of length zero ends the image data.
  blocks.push_back(0);
  return blocks;
}

}  // namespace

TBytes EncodePng(const TPngSpec& spec) {
  TBytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where its structures are freed before
  // the failure becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the test picture");
  }
  png_set_write_fn(png, &out, AppendPngBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height),
               spec.bitDepth, spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Only whole triples are taken: 7 bytes would give two entries and leave the last byte out.
  for (size_t i = 0; i + 2 < spec.palette.size(); i += 3) {
    palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 key{};
  if (!spec.transparency.empty()) {
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    } else {
      // Key samples are two bytes, high byte first: 01 02 reads as 0x0102.
      auto sample = [&](size_t i) { return static_cast<png_uint_16>(spec.transparency[i] << 8 | spec.transparency[i + 1]); };
      key.gray = sample(0);
      // Two bytes are a grey key; six are red, green and blue. The first and last fields, palette
      // index and grey, stay zero for a colour key.
      if (spec.transparency.size() >= 6) key = {0, sample(0), sample(2), sample(4), 0};
      png_set_tRNS(png, info, nullptr, 1, &key);
    }
  }
  // Writes the header chunks, palette and transparency included, so both must be set before this.
  png_write_info(png, info);
  // The packed length of a row, rounded up to whole bytes: 3 pixels of 4 bits take 2. The samples
  // must hold this many bytes for every row.
  const size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_bytep> rows;
  for (int y = 0; y < spec.height; ++y) rows.push_back(const_cast<png_bytep>(spec.samples.data() + y * rowBytes));
  // Takes all rows at once, which lets libpng make the Adam7 passes itself when the picture is
  // interlaced.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

TBytes PngChunk(const char* type, const TBytes& payload, std::optional<uint32_t> declaredLength) {
  TBytes chunk;
  // Only the length field changes; the whole payload is still written.
  const uint32_t length = declaredLength.value_or(static_cast<uint32_t>(payload.size()));
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<uint8_t>(length >> shift));
  AppendText(chunk, type);
  chunk.insert(chunk.end(), payload.begin(), payload.end());
  // A PNG CRC covers the type and payload but not the length, hence the skipped 4 bytes. A false
  // declared length therefore leaves the CRC matching the bytes really present.
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<uint8_t>(crc >> shift));
  return chunk;
}

TBytes InsertAfterPngHeader(TBytes png, const TBytes& chunk) {
  // Comes to 33 bytes, which the given file must at least have.
  const size_t afterHeader = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR's length, type, data, CRC
  png.insert(png.begin() + static_cast<long>(afterHeader), chunk.begin(), chunk.end());
  return png;
}

TBytes EncodeJpeg(const TJpegSpec& spec) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  // The error handler has to be in place before the compressor is created, since creation can
  // already report errors through it.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(spec.width);
  cinfo.image_height = static_cast<JDIMENSION>(spec.height);
  cinfo.input_components = spec.components;
  cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
  // Derives the defaults from the input colour space, so that must be set first, and every setting
  // of our own must follow or it would be overwritten.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  if (spec.components == 4 && !spec.adobeMarker) cinfo.write_Adobe_marker = FALSE;
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = spec.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = spec.restartRows;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(spec.width) * static_cast<size_t>(spec.components);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    auto row = const_cast<JSAMPROW>(spec.samples.data() + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and size are final only after jpeg_finish_compress. libjpeg allocated the buffer
  // but leaves it to the caller, so it is copied and then freed here.
  TBytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TBytes WithJpegFrameSize(TBytes jpeg, int width, int height) {
  // The baseline, extended or progressive frame header: marker, length, precision, then
  // height and width big-endian.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    // Only the first match is changed, and without one the file is returned as it was. The size
    // bytes lie 5 to 8 after the 0xFF: a height of 600 is stored as 02 58.
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

TBytes EncodeWebp(int width, int height, int channels, const TBytes& samples) {
  uint8_t* encoded = nullptr;
  const size_t size = channels == 4 ? WebPEncodeLosslessRGBA(samples.data(), width, height, width * 4, &encoded)
                                    : WebPEncodeLosslessRGB(samples.data(), width, height, width * 3, &encoded);
  // The encoder returns size 0 on failure, which gives an empty result rather than an exception.
  TBytes out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

TBytes EncodeLossyWebp(int width, int height, int channels, const TBytes& samples, int quality) {
  uint8_t* encoded = nullptr;
  const auto q = static_cast<float>(quality);
  const size_t size = channels == 4 ? WebPEncodeRGBA(samples.data(), width, height, width * 4, q, &encoded)
                                    : WebPEncodeRGB(samples.data(), width, height, width * 3, q, &encoded);
  TBytes out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

TBytes EncodeAnimatedWebp(int width, int height, const std::vector<TBytes>& rgbaFrames) {
  TBytes body;
  AppendText(body, "WEBP");
  TBytes header;
  AppendLe(header, 0x02 | 0x10, 4);  // animation and alpha flags
  // Canvas and frame sizes are stored less one: a width of 64 is written as 3F 00 00.
  AppendLe(header, static_cast<uint32_t>(width - 1), 3);
  AppendLe(header, static_cast<uint32_t>(height - 1), 3);
  AppendChunk(body, "VP8X", header);
  TBytes animation;
  AppendLe(animation, 0, 4);  // background colour
  AppendLe(animation, 0, 2);  // loop forever
  AppendChunk(body, "ANIM", animation);
  for (const TBytes& rgba : rgbaFrames) {
    TBytes frame;
    AppendLe(frame, 0, 3);  // x / 2
    AppendLe(frame, 0, 3);  // y / 2
    AppendLe(frame, static_cast<uint32_t>(width - 1), 3);
    AppendLe(frame, static_cast<uint32_t>(height - 1), 3);
    AppendLe(frame, 100, 3);  // duration in ms
    frame.push_back(0x02);    // no blending with the previous frame
    // Each frame is first encoded as a whole WebP file; dropping its 12-byte RIFF header leaves
    // the chunks that an ANMF chunk carries after its own fields.
    const TBytes bitstream = WebpChunks(EncodeWebp(width, height, 4, rgba));
    frame.insert(frame.end(), bitstream.begin(), bitstream.end());
    AppendChunk(body, "ANMF", frame);
  }
  TBytes out;
  AppendText(out, "RIFF");
  // The RIFF size counts "WEBP" and all chunks but not the first 8 bytes, which is why the body is
  // built before the header.
  AppendLe(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TBytes EncodeGif(int width, int height, const TBytes& paletteRgb, const std::vector<TBytes>& frames) {
  TBytes out;
  AppendText(out, "GIF89a");
  AppendLe(out, static_cast<uint32_t>(width), 2);
  AppendLe(out, static_cast<uint32_t>(height), 2);
  // The high bit announces the palette and the low three bits hold 1, meaning 2^(1+1) entries.
  out.push_back(0x81);  // global palette of 4 entries
  out.push_back(0);     // background index
  out.push_back(0);     // aspect ratio
  TBytes palette = paletteRgb;
  // Always 4 entries of 3 bytes, to match the flags above: a shorter palette is filled with black,
  // a longer one cut.
  palette.resize(12, 0);
  out.insert(out.end(), palette.begin(), palette.end());
  for (const TBytes& indices : frames) {
    const uint8_t control[] = {0x21, 0xF9, 4, 0x04, 10, 0, 0, 0};  // keep frame, 100 ms delay
    out.insert(out.end(), std::begin(control), std::end(control));
    out.push_back(0x2C);
    AppendLe(out, 0, 2);
    AppendLe(out, 0, 2);
    AppendLe(out, static_cast<uint32_t>(width), 2);
    AppendLe(out, static_cast<uint32_t>(height), 2);
    out.push_back(0);  // no local palette, not interlaced
    out.push_back(2);  // minimum code size
    // The code size must equal the byte just written. Indices must stay within 0 to 3, because 4
    // and 5 are the clear and end codes.
    const TBytes data = UncompressedLzw(indices, 2);
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0x3B);
  return out;
}

TBytes EncodeBmp(int width, int height, int channels, const TBytes& samples) {
  TBytes out;
  stbi_write_bmp_to_func(AppendStbBytes, &out, width, height, channels, samples.data());
  return out;
}

TBytes EncodeTga(int width, int height, int channels, const TBytes& samples, bool runLength) {
  TBytes out;
  // This is a global of stb, so it is set on every call; otherwise the choice of an earlier call
  // would carry over.
  stbi_write_tga_with_rle = runLength ? 1 : 0;
  stbi_write_tga_to_func(AppendStbBytes, &out, width, height, channels, samples.data());
  return out;
}

namespace {

void WriteTiffPage(TIFF* tiff, const TTiffSpec& spec, const TBytes& samples) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, spec.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samplesPerPixel);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, spec.sampleFormat);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, spec.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  // Samples beyond these need a declared meaning: RGBA has 4 against 3, grey with alpha 2 against
  // 1.
  const int colourSamples = spec.photometric == PHOTOMETRIC_RGB || spec.jpegYCbCr ? 3 : 1;
  if (spec.samplesPerPixel > colourSamples) {
    const uint16_t extra = static_cast<uint16_t>(spec.extraSample);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (!spec.colormap.empty()) {
    // The three tables lie one after another: with 768 values, green starts at 256 and blue at
    // 512.
    const size_t entries = spec.colormap.size() / 3;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, spec.colormap.data(), spec.colormap.data() + entries,
                 spec.colormap.data() + 2 * entries);
  }
  // libtiff knows the predictor tag only once one of these codecs is chosen, so the compression
  // has to be set earlier.
  if (spec.compression == COMPRESSION_LZW || spec.compression == COMPRESSION_ADOBE_DEFLATE) {
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, spec.predictor);
  }
  if (spec.compression == COMPRESSION_JPEG) {
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, spec.jpegQuality);
    if (spec.jpegYCbCr) {
      // Replaces the photometric value set above; the colour mode then lets libtiff take RGB
      // samples and convert them itself.
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
  }
  // Whole bytes only: 16-bit RGB gives 2 here and 6 per pixel. Samples of under 8 bits give 0, so
  // they must take the interleaved strip path, which does not use these sizes.
  const size_t sampleBytes = static_cast<size_t>(spec.bitsPerSample / 8);
  const size_t pixelBytes = sampleBytes * static_cast<size_t>(spec.samplesPerPixel);
  const int planes = spec.separatePlanes ? spec.samplesPerPixel : 1;
  // The bytes of rows [top, top + rows) and columns [left, left + columns) of one plane
  // (or of all samples when they are interleaved). Beyond the picture's edges the edge
  // pixels repeat, as encoders pad: zeros there would bleed into the edge's colour when
  // JPEG shares chroma between neighbours.
  auto region = [&](int plane, int left, int top, int columns, int rows) {
    const size_t unit = spec.separatePlanes ? sampleBytes : pixelBytes;
    TBytes out(static_cast<size_t>(columns) * static_cast<size_t>(rows) * unit, 0);
    for (int y = top; y < top + rows; ++y) {
      for (int x = left; x < left + columns; ++x) {
        // In a picture 5 wide with tiles of 4, the second tile covers columns 4 to 7 and reads
        // column 4 for all of them.
        const size_t sourceX = static_cast<size_t>(std::min(x, spec.width - 1));
        const size_t sourceY = static_cast<size_t>(std::min(y, spec.height - 1));
        const uint8_t* pixel = samples.data() + (sourceY * static_cast<size_t>(spec.width) + sourceX) * pixelBytes;
        uint8_t* target = out.data() + (static_cast<size_t>(y - top) * static_cast<size_t>(columns) + static_cast<size_t>(x - left)) * unit;
        // For separate planes one sample is picked out of the pixel: plane 2 of 16-bit RGB starts
        // 4 bytes in.
        std::memcpy(target, spec.separatePlanes ? pixel + static_cast<size_t>(plane) * sampleBytes : pixel, unit);
      }
    }
    return out;
  };
  bool ok = true;
  if (spec.tileSide > 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, spec.tileSide);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, spec.tileSide);
    for (int plane = 0; plane < planes; ++plane) {
      for (int y = 0; y < spec.height; y += spec.tileSide) {
        for (int x = 0; x < spec.width; x += spec.tileSide) {
          TBytes tile = region(plane, x, y, spec.tileSide, spec.tileSide);
          // After a failed write the loops run on but write nothing more; the failure is raised
          // once at the end.
          ok = ok && TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0,
                                   static_cast<uint16_t>(plane)) >= 0;
        }
      }
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    // Interleaved rows are taken as they are, so samples of under 8 bits come packed.
    const size_t rowBytes = (static_cast<size_t>(spec.width) * static_cast<size_t>(spec.samplesPerPixel * spec.bitsPerSample) + 7) / 8;
    // The row size above rounds up to whole bytes: 5 pixels of one 4-bit sample are 20 bits, so 3
    // bytes.
    for (int plane = 0; plane < planes; ++plane) {
      for (int y = 0; y < spec.height; ++y) {
        TBytes row = spec.separatePlanes ? region(plane, 0, y, spec.width, 1)
                                         : TBytes(samples.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * rowBytes),
                                                  samples.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y + 1) * rowBytes));
        ok = ok && TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(plane)) >= 0;
      }
    }
  }
  // Writing the directory completes this page and starts an empty one, which is why each page sets
  // all its tags again.
  if (!ok || !TIFFWriteDirectory(tiff)) throw std::runtime_error("libtiff cannot write this TIFF");
}

}  // namespace

TBytes EncodeTiff(const TTiffSpec& spec) {
  // libtiff writes files: a fresh one in the temporary folder, read back and removed.
  std::string path = (std::filesystem::temp_directory_path() / "tessarine-tiff-XXXXXX").string();
  // mkstemp replaces the X's inside the string itself, so from here on the path names the file it
  // created. The descriptor is not needed, as libtiff opens the file by name.
  const int descriptor = ::mkstemp(path.data());
  if (descriptor < 0) throw std::runtime_error("cannot create " + path);
  ::close(descriptor);
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) throw std::runtime_error("cannot write " + path);
  TBytes inverted = spec.samples;
  // A byte of 0x10 becomes 0xEF. Every page after the first uses these same samples.
  for (uint8_t& byte : inverted) byte = static_cast<uint8_t>(~byte);
  for (int page = 0; page < spec.pages; ++page) WriteTiffPage(tiff, spec, page == 0 ? spec.samples : inverted);
  // Closing must come before reading, so that all that libtiff holds back has reached the file.
  TIFFClose(tiff);
  std::ifstream file(path, std::ios::binary);
  TBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

TBytes PhotoLikeRgb(int width, int height, unsigned seed) {
  // The seed fixes the noise, so the same size and seed repeat the picture as long as the standard
  // library stays the same.
  std::mt19937 random(seed);
  std::normal_distribution<float> grain(0.0f, 6.0f);
  TBytes rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(width);
      const float v = static_cast<float>(y) / static_cast<float>(height);
      // A disc around (width / 3, height / 2) with a radius of a third of the height. At 60 x 30
      // the centre is (20, 15) and the radius 10. Its blue of 200 against a background of at most
      // 150 makes the sharp edge.
      const bool inside = (x - width / 3) * (x - width / 3) + (y - height / 2) * (y - height / 2) < height * height / 9;
      const float base[3] = {40 + 160 * u, 60 + 120 * v, inside ? 200.0f : 90 + 60 * u * v};
      for (const float channel : base) {
        // The noise can push a value outside 0 to 255, so it is clamped before the cast, which is
        // undefined for a float that does not fit.
        rgb[i++] = static_cast<uint8_t>(std::clamp(channel + grain(random), 0.0f, 255.0f));
      }
    }
  }
  return rgb;
}

void WriteFileBytes(const std::string& path, const TBytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened also makes the write fail, so this one check covers both.
  if (!file) throw std::runtime_error("cannot write " + path);
}
