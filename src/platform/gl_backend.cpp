#include "platform/gl_backend.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/font.h"
#include "platform/runtime_error.h"

namespace {

// ---------------------------------------------------------------------------------
// Geometry on the CPU: transforms, line runs, ellipse spans.
// ---------------------------------------------------------------------------------

struct TPoint {
  float x, y;
};

// Local shape coordinates to window pixels:
//   window = (tx + a px + b py, ty + c px + d py).
struct TTransform {
  double a, b, c, d, tx, ty;

  TPoint Apply(double px, double py) const {
    return {static_cast<float>(tx + a * px + b * py), static_cast<float>(ty + c * px + d * py)};
  }
};

// Exact for quarter turns: the picture placements rely on a 90-degree turn landing on
// whole pixels, which cos(pi / 2) computed in floating point would miss slightly.
void RotationCosSin(double degrees, double& cosine, double& sine) {
  const double turns = degrees / 90.0;
  if (turns == std::floor(turns) && std::isfinite(turns)) {
    static constexpr double kCos[4] = {1, 0, -1, 0};
    static constexpr double kSin[4] = {0, 1, 0, -1};
    const int quarter = static_cast<int>(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
    cosine = kCos[quarter];
    sine = kSin[quarter];
    return;
  }
  const double radians = degrees * 3.14159265358979323846 / 180.0;
  cosine = std::cos(radians);
  sine = std::sin(radians);
}

TTransform TransformOf(const TDrawCall& call) {
  const TDrawState& s = call.state;
  double cosine, sine;
  RotationCosSin(s.rotation, cosine, sine);
  return {s.scaleX * cosine,        -s.scaleY * sine,          s.scaleX * sine,
          s.scaleY * cosine,        double{call.x} + s.originX, double{call.y} + s.originY};
}

// A run of pixels [x, x + width) x [y, y + height) in window pixels.
struct TPixelRect {
  int x, y, width, height;
};

// The pixels of a line between two pixels (Bresenham), merged into runs along its
// major axis so that a long line costs a few rectangles instead of one per pixel.
void AppendLineRuns(int x0, int y0, int x1, int y1, bool lastPixel, std::vector<TPixelRect>& runs) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1;
  const int stepY = y0 < y1 ? 1 : -1;
  const bool xMajor = dx >= -dy;
  const int pixels = std::max(dx, -dy) + (lastPixel ? 1 : 0);
  int error = dx + dy;
  int x = x0, y = y0;
  int runX = x0, runY = y0;  // the first pixel of the current run
  int lastX = x0, lastY = y0;
  const auto endRun = [&] {
    runs.push_back({std::min(runX, lastX), std::min(runY, lastY), std::abs(lastX - runX) + 1,
                    std::abs(lastY - runY) + 1});
  };
  for (int i = 0; i < pixels; ++i) {
    if (i > 0 && (xMajor ? y != runY : x != runX)) {
      endRun();
      runX = x;
      runY = y;
    }
    lastX = x;
    lastY = y;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y += stepY;
    }
  }
  if (pixels > 0) endRun();
}

int PixelOf(double coordinate) { return static_cast<int>(std::floor(coordinate)); }

// The window with a pixel of margin. Lines and spans are cut to it before they become
// pixels, so far-off or huge shapes cost nothing and never overflow an int.
struct TClipBox {
  double left, top, right, bottom;
};

// Cuts the segment to the box; false when none of it is inside. Each outside end is
// moved onto the edge it lies beyond, setting that coordinate exactly, so even ends
// at 1e20 land precisely on the box.
bool ClipSegment(TPoint& from, TPoint& to, const TClipBox& box) {
  double x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
  const auto outside = [&box](double x, double y) {
    return (x < box.left ? 1 : 0) | (x > box.right ? 2 : 0) | (y < box.top ? 4 : 0) | (y > box.bottom ? 8 : 0);
  };
  // Two moves per end settle every case; rounding may ask for one or two more.
  for (int moves = 0; moves < 8; ++moves) {
    const int start = outside(x0, y0), end = outside(x1, y1);
    if ((start | end) == 0) {
      from = {static_cast<float>(x0), static_cast<float>(y0)};
      to = {static_cast<float>(x1), static_cast<float>(y1)};
      return true;
    }
    if (start & end) return false;
    const int side = start ? start : end;
    double x, y;
    if (side & 3) {
      x = (side & 1) ? box.left : box.right;
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else {
      y = (side & 4) ? box.top : box.bottom;
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    }
    if (start) {
      x0 = x;
      y0 = y;
    } else {
      x1 = x;
      y1 = y;
    }
  }
  return false;
}

// A 1-pixel line between two window points: the pixels holding them and Bresenham's
// between. An end cut off by the box lies outside the window, so nothing of the
// line's own end pixel is lost by drawing up to the cut.
void AppendLine(TPoint from, TPoint to, bool lastPixel, const TClipBox& box, std::vector<TPixelRect>& runs) {
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
  const TPoint end = to;
  if (!ClipSegment(from, to, box)) return;
  const bool endCut = to.x != end.x || to.y != end.y;
  AppendLineRuns(PixelOf(from.x), PixelOf(from.y), PixelOf(to.x), PixelOf(to.y), lastPixel || endCut, runs);
}

// The outline of a closed polygon given in window coordinates: every edge without its
// end pixel, which is where the next edge starts, so no pixel is blended twice at a
// corner.
std::vector<TPixelRect> OutlineRuns(const std::vector<TPoint>& corners, const TClipBox& box) {
  std::vector<TPixelRect> runs;
  for (size_t i = 0; i < corners.size(); ++i) AppendLine(corners[i], corners[(i + 1) % corners.size()], false, box, runs);
  return runs;
}

// The filled ellipse inscribed in the local rectangle (0, 0, w, h), under any affine
// transform, as one pixel span per window row. A pixel belongs to the ellipse when its
// centre does, both ends inclusive, so an axis-aligned disc comes out symmetric.
std::vector<TPixelRect> EllipseSpans(const TTransform& t, double w, double h, const TClipBox& box) {
  std::vector<TPixelRect> spans;
  const TPoint centre = t.Apply(w / 2, h / 2);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return spans;
  // The ellipse's two half-axes in window space.
  const double ax = t.a * w / 2, ay = t.c * w / 2;
  const double bx = t.b * h / 2, by = t.d * h / 2;
  const double det = ax * by - bx * ay;
  if (!(std::abs(det) > 1e-9)) return spans;  // flat (or NaN): nothing to fill
  // A window point centre + q is inside when (u, v) = M^-1 q has u^2 + v^2 <= 1, with M
  // the matrix of the half-axes. Along a row, u and v are linear in q.x.
  const double pu = by / det, pv = -ay / det;
  const double extent = std::sqrt(ay * ay + by * by);
  const int firstRow = PixelOf(std::clamp(centre.y - extent, box.top, box.bottom));
  const int lastRow = PixelOf(std::clamp(centre.y + extent, box.top, box.bottom));
  for (int row = firstRow; row <= lastRow; ++row) {
    const double qy = row + 0.5 - centre.y;
    const double qu = -bx * qy / det, qv = ax * qy / det;
    const double qa = pu * pu + pv * pv;
    const double qb = 2 * (pu * qu + pv * qv);
    const double qc = qu * qu + qv * qv - 1;
    const double discriminant = qb * qb - 4 * qa * qc;
    if (discriminant < 0) continue;
    const double root = std::sqrt(discriminant);
    const double left = std::clamp(centre.x + (-qb - root) / (2 * qa), box.left, box.right);
    const double right = std::clamp(centre.x + (-qb + root) / (2 * qa), box.left, box.right);
    const int firstPixel = static_cast<int>(std::ceil(left - 0.5));
    const int lastPixel = static_cast<int>(std::floor(right - 0.5));
    if (lastPixel >= firstPixel) spans.push_back({firstPixel, row, lastPixel - firstPixel + 1, 1});
  }
  return spans;
}

// ---------------------------------------------------------------------------------
// GL objects.
// ---------------------------------------------------------------------------------

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 colour;
layout(location = 3) in float textured;
uniform vec2 targetSize;
out vec2 fragTexCoord;
out vec4 fragColour;
out float fragTextured;
void main() {
  // Window pixels, y down, to clip space.
  gl_Position = vec4(position.x * 2.0 / targetSize.x - 1.0, 1.0 - position.y * 2.0 / targetSize.y, 0.0, 1.0);
  fragTexCoord = texCoord;
  fragColour = colour;
  fragTextured = textured;
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 fragTexCoord;
in vec4 fragColour;
in float fragTextured;
uniform sampler2D picture;
uniform float alphaCutoff;
out vec4 outColour;
void main() {
  vec4 texel = fragTextured > 0.5 ? texture(picture, fragTexCoord) : vec4(1.0);
  vec4 result = fragColour * texel;
  if (alphaCutoff > 0.0) {
    if (result.a < alphaCutoff) discard;
    result.a = 1.0;
  }
  outColour = result;
}
)";

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw RuntimeError(std::string("Could not compile the drawing shader: ") + log);
  }
  return shader;
}

GLuint LinkProgram() {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw RuntimeError(std::string("Could not link the drawing shader: ") + log);
  }
  return program;
}

// Uploads tightly packed or pitched RGBA8 rows (top row first) into the bound texture.
void UploadRgba(int width, int height, int pitch, const uint8_t* pixels) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Uploads the rectangles of the pixmap into the same places of the bound texture.
void UploadRgbaParts(const TPixmap& pixmap, const std::vector<TImage::TRect>& parts) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pixmap.pitch / 4);
  for (const TImage::TRect& part : parts) {
    const int left = std::clamp(part.x, 0, pixmap.width), top = std::clamp(part.y, 0, pixmap.height);
    const int right = std::clamp(part.x + part.width, left, pixmap.width);
    const int bottom = std::clamp(part.y + part.height, top, pixmap.height);
    if (right == left || bottom == top) continue;
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixmap.Row(top) + static_cast<size_t>(left) * 4);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void SetSampling(GLint filter) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// An image's texture, kept in TImage::backendData. The texture belongs to one GL
// context; the weak reference tells whether that context still exists, so an image
// outliving its window neither deletes a foreign texture nor draws with a stale one.
struct TImageTexture {
  GLuint id = 0;
  std::weak_ptr<void> context;
};

// Glyphs go into cells of a square texture as text first needs them: the font has far
// too many to upload at once. Printable ASCII keeps the first cells for good.
constexpr int kCellSize = 16;
constexpr int kAtlasSize = 1024;
constexpr int kAtlasCells = (kAtlasSize / kCellSize) * (kAtlasSize / kCellSize);
constexpr uint32_t kFirstAscii = 32, kLastAscii = 127;
constexpr int kAsciiCells = kLastAscii - kFirstAscii + 1;

}  // namespace

// ---------------------------------------------------------------------------------
// The backend.
// ---------------------------------------------------------------------------------

struct TGlBackend::TImpl {
  struct TVertex {
    float x, y, u, v, r, g, b, a, textured;
  };

  int width, height;
  GLint maxTextureSize = 0;
  GLuint program = 0, vertexArray = 0, vertexBuffer = 0, fontTexture = 0;
  GLint alphaCutoffLocation = -1;
  std::shared_ptr<void> contextToken = std::make_shared<int>(0);

  std::vector<TVertex> batch;
  // What the batch is drawn with. The bound image texture is held until the batch is
  // flushed, so an image released right after its draw call still shows.
  GLuint boundTexture = 0;
  std::shared_ptr<void> boundImageTexture;
  // Code point -> cell of the font atlas.
  std::unordered_map<uint32_t, int> glyphCells;
  int blend = -1;
  TViewport scissor{-1, -1, -1, -1};

  TImpl(int w, int h) : width(w), height(h) {
    glewExperimental = GL_TRUE;
    // The reason names what the driver offered, so a failed start can be told apart from
    // a missing driver in a user's report.
    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
      throw RuntimeError(std::string("OpenGL 3.3 is not available: ") +
                         reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
    }
    if (!GLEW_VERSION_3_3) {
      const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
      throw RuntimeError(std::string("OpenGL 3.3 is not available: the driver offers ") +
                         (version ? version : "no version"));
    }
    while (glGetError() != GL_NO_ERROR) {
      // glewInit on a core context leaves a harmless GL_INVALID_ENUM behind.
    }
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    program = LinkProgram();
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "targetSize"), static_cast<float>(w), static_cast<float>(h));
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    alphaCutoffLocation = glGetUniformLocation(program, "alphaCutoff");

    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const auto attribute = [](GLuint index, GLint size, size_t offset) {
      glEnableVertexAttribArray(index);
      glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(TVertex),
                            reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(TVertex, x));
    attribute(1, 2, offsetof(TVertex, u));
    attribute(2, 4, offsetof(TVertex, r));
    attribute(3, 1, offsetof(TVertex, textured));

    CreateFontTexture();
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
  }

  ~TImpl() {
    contextToken.reset();
    glDeleteTextures(1, &fontTexture);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
  }

  // The font atlas, ASCII in place: white, opaque where a glyph bit is set.
  void CreateFontTexture() {
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    SetSampling(GL_NEAREST);
    const std::vector<uint8_t> clear(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    UploadRgba(kAtlasSize, kAtlasSize, kAtlasSize * 4, clear.data());
    boundTexture = fontTexture;
    for (uint32_t code = kFirstAscii; code <= kLastAscii; ++code) PlaceGlyph(*GlyphOf(code));
  }

  // Writes the glyph into the next free cell of the bound font texture.
  void PlaceGlyph(const TGlyph& glyph) {
    const int cell = static_cast<int>(glyphCells.size());
    std::vector<uint8_t> pixels(static_cast<size_t>(kCellSize) * kCellSize * 4, 0);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < glyph.width; ++column) {
        if (!GlyphPixel(glyph, column, row)) continue;
        uint8_t* p = &pixels[(static_cast<size_t>(row) * kCellSize + column) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, CellX(cell), CellY(cell), kCellSize, kCellSize, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    glyphCells.emplace(glyph.code, cell);
  }

  static int CellX(int cell) { return cell % (kAtlasSize / kCellSize) * kCellSize; }
  static int CellY(int cell) { return cell / (kAtlasSize / kCellSize) * kCellSize; }

  // The glyph's cell, placed now if it has none. A full atlas starts over after the
  // batch that still draws from it.
  int CellOf(const TGlyph& glyph) {
    auto found = glyphCells.find(glyph.code);
    if (found != glyphCells.end()) return found->second;
    if (glyphCells.size() == kAtlasCells) {
      Flush();
      for (auto it = glyphCells.begin(); it != glyphCells.end();) {
        it = it->second >= kAsciiCells ? glyphCells.erase(it) : std::next(it);
      }
    }
    PlaceGlyph(glyph);
    return glyphCells[glyph.code];
  }

  void Flush() {
    if (batch.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(TVertex)), batch.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch.size()));
    batch.clear();
  }

  // ---- state that splits batches ----

  void UseState(const TDrawState& state) {
    if (state.blend != blend) {
      Flush();
      ApplyBlend(state.blend);
    }
    const TViewport& v = state.viewport;
    if (v.x != scissor.x || v.y != scissor.y || v.width != scissor.width || v.height != scissor.height) {
      Flush();
      scissor = v;
      // GL counts rows from the bottom.
      glScissor(v.x, height - (v.y + std::max(v.height, 0)), std::max(v.width, 0), std::max(v.height, 0));
    }
  }

  void ApplyBlend(int mode) {
    blend = mode;
    float cutoff = 0.0f;
    switch (mode) {
      case ALPHABLEND:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case LIGHTBLEND:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
      case SHADEBLEND:
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
      case MASKBLEND:
        glDisable(GL_BLEND);
        cutoff = 0.5f;
        break;
      default:  // SOLIDBLEND and anything unknown: plain overwrite
        glDisable(GL_BLEND);
        break;
    }
    glUniform1f(alphaCutoffLocation, cutoff);
  }

  // Untextured shapes share whatever texture is bound; only textured draws switch it.
  void UseTexture(GLuint texture, std::shared_ptr<void> owner) {
    if (texture == boundTexture) return;
    Flush();
    glBindTexture(GL_TEXTURE_2D, texture);
    boundTexture = texture;
    boundImageTexture = std::move(owner);
  }

  TClipBox ClipBox() const { return {-1.0, -1.0, width + 1.0, height + 1.0}; }

  // ---- vertices ----

  // Alpha goes to the GPU already on one of the 256 levels k / 255, the nearest, as
  // the colour does. Left as any float, the step to the framebuffer's 8 bits is the
  // driver's, which does not always pick the nearest level: some blend mixes would
  // then come out one level off.
  static TVertex Vertex(TPoint p, float u, float v, const TDrawState& s, float textured) {
    const float alpha = std::round(s.alpha * 255.0f) / 255.0f;
    return {p.x, p.y, u, v, s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, alpha, textured};
  }

  void Triangle(TPoint p0, TPoint p1, TPoint p2, const TDrawState& s) {
    batch.push_back(Vertex(p0, 0, 0, s, 0));
    batch.push_back(Vertex(p1, 0, 0, s, 0));
    batch.push_back(Vertex(p2, 0, 0, s, 0));
  }

  // A quad given by its corners in order (top-left, top-right, bottom-right,
  // bottom-left of the source) with texture coordinates u0..u1, v0..v1.
  void TexturedQuad(const TPoint (&q)[4], float u0, float v0, float u1, float v1, const TDrawState& s) {
    const TVertex corners[4] = {Vertex(q[0], u0, v0, s, 1), Vertex(q[1], u1, v0, s, 1),
                                Vertex(q[2], u1, v1, s, 1), Vertex(q[3], u0, v1, s, 1)};
    for (int index : {0, 1, 2, 0, 2, 3}) batch.push_back(corners[index]);
  }

  void PixelRects(const std::vector<TPixelRect>& rects, const TDrawState& s) {
    for (const TPixelRect& r : rects) {
      const float left = static_cast<float>(r.x), top = static_cast<float>(r.y);
      const float right = static_cast<float>(r.x + r.width), bottom = static_cast<float>(r.y + r.height);
      Triangle({left, top}, {right, top}, {right, bottom}, s);
      Triangle({left, top}, {right, bottom}, {left, bottom}, s);
    }
  }

  // A filled polygon as a triangle fan, or its outline in line polygon mode.
  void Polygon(const std::vector<TPoint>& corners, const TDrawState& s) {
    if (s.polygonMode == POLYGON_MODE_LINE) {
      PixelRects(OutlineRuns(corners, ClipBox()), s);
      return;
    }
    for (size_t i = 2; i < corners.size(); ++i) Triangle(corners[0], corners[i - 1], corners[i], s);
  }

  // ---- draw calls ----

  void DrawRect(const TDrawCall& call) {
    const TTransform t = TransformOf(call);
    Polygon({t.Apply(0, 0), t.Apply(call.w, 0), t.Apply(call.w, call.h), t.Apply(0, call.h)}, call.state);
  }

  void DrawLine(const TDrawCall& call) {
    // Both ends go through the transform from the line's start; the line itself
    // stays one pixel wide whatever the scale.
    const TTransform t = TransformOf(call);
    const TPoint from = t.Apply(0, 0);
    const TPoint to = t.Apply(call.x2 - call.x, call.y2 - call.y);
    std::vector<TPixelRect> runs;
    AppendLine(from, to, call.lastPixel, ClipBox(), runs);
    PixelRects(runs, call.state);
  }

  void DrawOval(const TDrawCall& call) {
    PixelRects(EllipseSpans(TransformOf(call), call.w, call.h, ClipBox()), call.state);
  }

  void DrawPoly(const TDrawCall& call) {
    // Points are local to the origin, like every other shape at position (0, 0).
    const TTransform t = TransformOf(call);
    std::vector<TPoint> corners;
    for (size_t i = 0; i + 1 < call.points.size(); i += 2) corners.push_back(t.Apply(call.points[i], call.points[i + 1]));
    if (corners.size() >= 2) Polygon(corners, call.state);
  }

  void DrawText(const TDrawCall& call) {
    UseTexture(fontTexture, nullptr);
    const TTransform t = TransformOf(call);
    double pen = 0;
    for (size_t at = 0; at < call.text.size();) {
      const TGlyph* glyph = GlyphOf(NextCodePoint(call.text, at));
      if (!glyph) continue;
      const int cell = CellOf(*glyph);
      const float u0 = static_cast<float>(CellX(cell)) / kAtlasSize;
      const float v0 = static_cast<float>(CellY(cell)) / kAtlasSize;
      const float u1 = u0 + static_cast<float>(glyph->width) / kAtlasSize;
      const float v1 = v0 + static_cast<float>(kGlyphHeight) / kAtlasSize;
      const double left = pen + glyph->offset, right = left + glyph->width;
      const TPoint quad[4] = {t.Apply(left, 0), t.Apply(right, 0), t.Apply(right, kGlyphHeight),
                              t.Apply(left, kGlyphHeight)};
      TexturedQuad(quad, u0, v0, u1, v1, call.state);
      pen += glyph->advance;
    }
  }

  // The image's texture in this context, uploaded when new or changed; 0 when the
  // image cannot be drawn.
  GLuint ImageTexture(const TImage& image) {
    const TPixmap* pixmap = image.pixmap.get();
    if (!pixmap || pixmap->width <= 0 || pixmap->height <= 0 || pixmap->width > maxTextureSize ||
        pixmap->height > maxTextureSize || !pixmap->HasAlpha()) {
      return 0;
    }
    auto* texture = static_cast<TImageTexture*>(image.backendData.get());
    const bool ours = texture && texture->context.lock() == contextToken;
    if (ours && image.backendVersion == image.version) return texture->id;
    if (!ours) {
      auto fresh = std::shared_ptr<TImageTexture>(new TImageTexture{0, contextToken}, [](TImageTexture* t) {
        if (!t->context.expired()) glDeleteTextures(1, &t->id);
        delete t;
      });
      glGenTextures(1, &fresh->id);
      image.backendData = fresh;
      texture = fresh.get();
    }
    // Uploading rebinds the texture unit: the pending batch must go first.
    Flush();
    glBindTexture(GL_TEXTURE_2D, texture->id);
    boundTexture = texture->id;
    boundImageTexture = image.backendData;
    if (ours && image.changedFrom != 0 && image.backendVersion == image.changedFrom) {
      UploadRgbaParts(*pixmap, image.changed);
    } else {
      SetSampling((image.flags & FILTEREDIMAGE) ? GL_LINEAR : GL_NEAREST);
      UploadRgba(pixmap->width, pixmap->height, pixmap->pitch, pixmap->pixels.data());
    }
    image.backendVersion = image.version;
    return texture->id;
  }

  void DrawImage(const TDrawCall& call) {
    if (!call.image) return;
    const TImage& image = *call.image;
    const GLuint texture = ImageTexture(image);
    if (texture == 0) return;
    UseTexture(texture, image.backendData);
    float sx = 0, sy = 0, sw = static_cast<float>(image.pixmap->width), sh = static_cast<float>(image.pixmap->height);
    if (call.op == TDrawOp::SubImageRect) {
      sx = call.sx;
      sy = call.sy;
      sw = call.sw;
      sh = call.sh;
    }
    const float texWidth = static_cast<float>(image.pixmap->width), texHeight = static_cast<float>(image.pixmap->height);
    const TTransform t = TransformOf(call);
    const double left = -call.hx, top = -call.hy;
    const TPoint quad[4] = {t.Apply(left, top), t.Apply(left + call.w, top), t.Apply(left + call.w, top + call.h),
                            t.Apply(left, top + call.h)};
    TexturedQuad(quad, sx / texWidth, sy / texHeight, (sx + sw) / texWidth, (sy + sh) / texHeight, call.state);
  }

  void Draw(const TDrawCall& call) {
    UseState(call.state);
    switch (call.op) {
      case TDrawOp::Rect: DrawRect(call); break;
      case TDrawOp::Line: DrawLine(call); break;
      case TDrawOp::Oval: DrawOval(call); break;
      case TDrawOp::Poly: DrawPoly(call); break;
      case TDrawOp::Text: DrawText(call); break;
      case TDrawOp::Image:
      case TDrawOp::ImageRect:
      case TDrawOp::SubImageRect: DrawImage(call); break;
    }
  }

  void Clear() {
    Flush();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
  }

  std::shared_ptr<TPixmap> Grab(int x, int y, int w, int h) {
    Flush();
    auto pixmap = TPixmap::Create(std::max(w, 0), std::max(h, 0), TPixelFormat::RGBA8);
    for (size_t i = 3; i < pixmap->pixels.size(); i += 4) pixmap->pixels[i] = 255;
    // Only the part inside the window is read; the rest stays opaque black. 64-bit
    // sums keep huge rectangles from overflowing.
    const int left = static_cast<int>(std::clamp<int64_t>(x, 0, width));
    const int top = static_cast<int>(std::clamp<int64_t>(y, 0, height));
    const int right = static_cast<int>(std::clamp<int64_t>(int64_t{x} + std::max(w, 0), 0, width));
    const int bottom = static_cast<int>(std::clamp<int64_t>(int64_t{y} + std::max(h, 0), 0, height));
    if (right <= left || bottom <= top) return pixmap;
    const int readWidth = right - left, readHeight = bottom - top;
    std::vector<uint8_t> rows(static_cast<size_t>(readWidth) * readHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(left, height - bottom, readWidth, readHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    for (int row = 0; row < readHeight; ++row) {
      // GL's first row is the bottom one.
      const uint8_t* in = &rows[static_cast<size_t>(readHeight - 1 - row) * readWidth * 4];
      uint8_t* out = pixmap->Row(top - y + row) + static_cast<size_t>(left - x) * 4;
      for (int col = 0; col < readWidth; ++col, in += 4, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
    return pixmap;
  }
};

TGlBackend::TGlBackend(int width, int height) : impl_(std::make_unique<TImpl>(width, height)) {}
TGlBackend::~TGlBackend() = default;
void TGlBackend::Draw(const TDrawCall& call) { impl_->Draw(call); }
void TGlBackend::Clear() { impl_->Clear(); }
std::shared_ptr<TPixmap> TGlBackend::Grab(int x, int y, int width, int height) { return impl_->Grab(x, y, width, height); }
void TGlBackend::Flush() { impl_->Flush(); }
