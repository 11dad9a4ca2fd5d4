#include "media/NimbraSheet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <limits>
#include <numbers>

#include "media/NimbraPng.h"
#include "media/NimbraXyz.h"
#include "platform/Files.h"
#include "platform/IntMath.h"

namespace {

std::array<double, 256> makeTable(double (*f)(double))
{
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = f(i * std::numbers::pi / 128);
    return t;
}

double sinOf(double v) { return std::sin(v); }
double cosOf(double v) { return std::cos(v); }

// Doubles from zooms and angles can be anything; these convert them without
// undefined behaviour. Trunc drops the fraction; values beyond the range of
// a drawing coordinate saturate (far outside any board), NaN becomes 0.
constexpr double CoordLimit = double(1 << 30);

int truncCoord(double v)
{
    if (!(v == v)) return 0;
    return int(std::clamp(v, -CoordLimit, CoordLimit));
}

int roundCoord(double v)
{
    if (!(v == v)) return 0;
    return int(Round(std::clamp(v, -CoordLimit, CoordLimit)));
}

// Trunc into a 32-bit fixed-point register: the low 32 bits of the 64-bit
// result, as the fixed-point stepping of the rotated blit expects.
uint32_t truncFixed(double v)
{
    if (!(v == v)) return 0;
    constexpr double limit = 9.0e18;
    return uint32_t(int64_t(std::clamp(v, -limit, limit)));
}

int64_t div64(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

int narrow(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TRect intersect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    return r;
}

}  // namespace

const std::array<double, 256> SinTable = makeTable(sinOf);
const std::array<double, 256> CosTable = makeTable(cosOf);

// ---------------------------------------------------------------------------
// Clipping

void ClipSpan(int& position, int& length, int limit)
{
    if (position < 0) {
        length = narrow(int64_t(length) + position);
        position = 0;
    }
    if (int64_t(position) + length > limit) length = narrow(int64_t(limit) - position);
}

void ClipRect(int& x, int& y, int& width, int& height, int limitWidth, int limitHeight)
{
    ClipSpan(x, width, limitWidth);
    ClipSpan(y, height, limitHeight);
}

void ClipSpanPair(int& position, int& partner, int& length, int limit)
{
    if (position < 0) {
        length = narrow(int64_t(length) + position);
        partner = narrow(int64_t(partner) - position);
        position = 0;
    }
    if (int64_t(position) + length > limit) length = narrow(int64_t(limit) - position);
}

void ClipBlit(int& srcX, int& srcY, int& dstX, int& dstY, int& width, int& height,
              int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    ClipSpanPair(srcX, dstX, width, srcWidth);
    ClipSpanPair(srcY, dstY, height, srcHeight);
    ClipSpanPair(dstX, srcX, width, dstWidth);
    ClipSpanPair(dstY, srcY, height, dstHeight);
}

void ClipScaledSpan(int& position, int& partner, int& length, int& partnerLength, int limit)
{
    if (position < 0) {
        const int64_t oldLength = length;
        length = narrow(oldLength + position);
        if (length > 0) {
            partnerLength = narrow(div64(int64_t(partnerLength) * length, oldLength));
            partner = narrow(partner - div64(int64_t(position) * partnerLength, length));
            position = 0;
        }
    }
    if (int64_t(position) + length > limit) {
        const int64_t oldLength = length;
        length = narrow(int64_t(limit) - position);
        partnerLength = narrow(div64(int64_t(partnerLength) * length, oldLength));
        if (partnerLength == 0) partnerLength = 1;
    }
}

void ClipStretchBlit(int& srcX, int& srcY, int& srcWidth, int& srcHeight,
                     int& dstX, int& dstY, int& dstWidth, int& dstHeight,
                     int srcLimitWidth, int srcLimitHeight, int dstLimitWidth, int dstLimitHeight)
{
    ClipScaledSpan(srcX, dstX, srcWidth, dstWidth, srcLimitWidth);
    ClipScaledSpan(srcY, dstY, srcHeight, dstHeight, srcLimitHeight);
    ClipScaledSpan(dstX, srcX, dstWidth, srcWidth, dstLimitWidth);
    ClipScaledSpan(dstY, srcY, dstHeight, srcHeight, dstLimitHeight);
}

void ClipScaledPair(int& positionA, int& positionB, int& lengthA, int& lengthB, int limitA, int limitB)
{
    ClipScaledSpan(positionA, positionB, lengthA, lengthB, limitA);
    ClipScaledSpan(positionB, positionA, lengthB, lengthA, limitB);
}

// ---------------------------------------------------------------------------
// Colour controls

void TNimbraColorControl::Reset(bool Rebuild) { SetAll(100, 100, 100, 100, 0, 0, 0, 0, Rebuild); }

void TNimbraColorControl::SetTone(int toneR, int toneG, int toneB, int saturation, bool Rebuild)
{
    SetAll(toneR, toneG, toneB, saturation, BlendR, BlendG, BlendB, BlendStrength, Rebuild);
}

void TNimbraColorControl::SetBlend(int blendR, int blendG, int blendB, int blendStrength, bool Rebuild)
{
    SetAll(ToneR, ToneG, ToneB, Saturation, blendR, blendG, blendB, blendStrength, Rebuild);
}

void TNimbraColorControl::SetAll(int toneR, int toneG, int toneB, int saturation,
                                 int blendR, int blendG, int blendB, int blendStrength, bool Rebuild)
{
    if (toneR == ToneR && toneG == ToneG && toneB == ToneB && saturation == Saturation &&
        blendR == BlendR && blendG == BlendG && blendB == BlendB && blendStrength == BlendStrength)
        return;
    ToneR = toneR;
    ToneG = toneG;
    ToneB = toneB;
    Saturation = saturation;
    BlendR = blendR;
    BlendG = blendG;
    BlendB = blendB;
    BlendStrength = blendStrength;
    if (Rebuild) Sheet->UpdateColorTable();
}

// ---------------------------------------------------------------------------
// Sheets

TNimbraSheet::TNimbraSheet() = default;

void TNimbraSheet::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width && height == Height) return;
    if (width != 0 && size_t(height) > NimbraMaxImageBytes / size_t(width)) throw EOutOfMemory();
    Pixels.clear();
    Pixels.shrink_to_fit();
    Pixels.resize(size_t(width) * size_t(height), 0);
    Width = width;
    Height = height;
}

void TNimbraSheet::Clear()
{
    std::fill(Pixels.begin(), Pixels.end(), 0);
    Palette.fill(TNimbraPaletteEntry{});
    ColorTable.fill(0);
}

void TNimbraSheet::FreePixels()
{
    Pixels.clear();
    Pixels.shrink_to_fit();
    Width = 0;
    Height = 0;
}

void TNimbraSheet::SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue)
{
    Palette[size_t(index)].Red = red;
    Palette[size_t(index)].Green = green;
    Palette[size_t(index)].Blue = blue;
}

void TNimbraSheet::UpdateColorTable()
{
    // 64-bit intermediates: the settings come from game data and must not
    // overflow; for every sane setting the results are those of 32 bits.
    using I = int64_t;
    const TNimbraColorControl& c1 = ColorControl1;
    const TNimbraColorControl& c2 = ColorControl2;
    auto effective = [](I a, I b) { return std::clamp<I>(a + b - 100, 0, 200); };
    const I toneR = effective(c1.ToneR, c2.ToneR);
    const I toneG = effective(c1.ToneG, c2.ToneG);
    const I toneB = effective(c1.ToneB, c2.ToneB);
    const I sat = effective(c1.Saturation, c2.Saturation);
    const I light = Brightness;

    auto tone = [](I x, I t, I max) {
        if (t > 100) return x + (t - 100) * (max - x) / 100;
        if (t < 100) return t * x / 100;
        return x;
    };
    auto bright = [light](I x, I max) {
        if (light < 100) return light * x / 100;
        if (light > 100) return x + (light - 100) * (max - x) / 100;
        return x;
    };

    for (int i = 0; i < 256; ++i) {
        I r = Palette[i].Red >> 3;
        I g = Palette[i].Green >> 2;
        I b = Palette[i].Blue >> 3;

        const I grey = (3 * r + 3 * g + b) / 10;
        if (sat < 100) {
            r = ((100 - sat) * grey + sat * r) / 100;
            g = ((100 - sat) * 2 * grey + sat * g) / 100;
            b = ((100 - sat) * grey + sat * b) / 100;
        } else if (sat > 100) {
            r = std::clamp<I>(((200 - sat) * r + (sat - 100) * (3 * r - 2 * grey)) / 100, 0, 31);
            g = std::clamp<I>(((200 - sat) * g + (sat - 100) * (3 * g - 4 * grey)) / 100, 0, 63);
            b = std::clamp<I>(((200 - sat) * b + (sat - 100) * (3 * b - 2 * grey)) / 100, 0, 31);
        }

        r = tone(r, toneR, 31);
        g = tone(g, toneG, 63);
        b = tone(b, toneB, 31);

        for (const TNimbraColorControl* c : {&c1, &c2}) {
            const I k = c->BlendStrength;
            if (k <= 0) continue;
            r = (k * c->BlendR + (32 - k) * r) / 32;
            g = (k * 2 * c->BlendG + (32 - k) * g) / 32;
            b = (k * c->BlendB + (32 - k) * b) / 32;
        }

        r = bright(r, 31);
        g = bright(g, 63);
        b = bright(b, 31);
        ColorTable[i] = uint16_t(r * 2048 + g * 32 + b);
    }
}

namespace {

struct Hsv {
    double H, S, V;
};

Hsv rgbToHsv(int r, int g, int b)
{
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    const int delta = mx - mn;
    Hsv hsv{0, 0, double(mx)};
    hsv.S = mx == 0 ? 0 : double(delta * 255 / mx);
    if (hsv.S != 0) {
        if (r == mx)
            hsv.H = (double(g - b) / delta + 0) * 60;
        else if (g == mx)
            hsv.H = (double(b - r) / delta + 2) * 60;
        else
            hsv.H = (double(r - g) / delta + 4) * 60;
        if (hsv.H < 0) hsv.H += 360;
    }
    return hsv;
}

uint8_t toByte(double v) { return uint8_t(std::clamp<int64_t>(Round(v), 0, 255)); }

void hsvToRgb(const Hsv& hsv, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    const double v = hsv.V;
    if (hsv.S <= 0) {
        red = green = blue = toByte(v);
        return;
    }
    const double c = v * hsv.S / 255;
    const double m = v - c;
    const double q = hsv.H / 60;
    const double x = double(Round((q - std::trunc(q)) * c));
    double r = v, g = v, b = v;
    switch (int(std::trunc(q))) {
    case 0: r = v; g = m + x; b = m; break;
    case 1: r = v - x; g = v; b = m; break;
    case 2: r = m; g = v; b = m + x; break;
    case 3: r = m; g = v - x; b = v; break;
    case 4: r = m + x; g = m; b = v; break;
    case 5: r = v; g = m; b = v - x; break;
    default: break;
    }
    red = toByte(r);
    green = toByte(g);
    blue = toByte(b);
}

}  // namespace

void TNimbraSheet::RotateHue(int degrees)
{
    if (degrees != 0) {
        for (int i = 1; i < 256; ++i) {
            TNimbraPaletteEntry& e = Palette[i];
            Hsv hsv = rgbToHsv(e.Red, e.Green, e.Blue);
            // Normalised into 0..359 so that a negative turn stays a colour.
            int64_t h = Round(degrees + hsv.H) % 360;
            if (h < 0) h += 360;
            hsv.H = double(h);
            hsvToRgb(hsv, e.Red, e.Green, e.Blue);
        }
    }
    UpdateColorTable();
}

void TNimbraSheet::LoadFromBitmap(const TNimbraBitmap& bitmap, TPoint source)
{
    if (bitmap.BitsPerPixel != 8) throw EInvalidGraphic("Inavlid image format");
    if (AutoSize) SetSize(bitmap.Width, bitmap.Height);
    // Sheet pixel (i, j) takes image pixel (source.X + i, source.Y + j) where
    // that lies inside the image; the rest of the sheet keeps its pixels.
    const int64_t i0 = std::max<int64_t>(0, -int64_t(source.X));
    const int64_t i1 = std::min<int64_t>(Width, int64_t(bitmap.Width) - source.X);
    const int64_t j0 = std::max<int64_t>(0, -int64_t(source.Y));
    const int64_t j1 = std::min<int64_t>(Height, int64_t(bitmap.Height) - source.Y);
    if (i1 > i0) {
        for (int64_t j = j0; j < j1; ++j)
            std::memcpy(GetScanLine(int(j)) + i0, bitmap.ScanLine(int(source.Y + j)) + source.X + i0,
                        size_t(i1 - i0));
    }
    Palette = bitmap.Palette;
    UpdateColorTable();
}

void LoadImageBytes(TNimbraBitmap& bitmap, std::span<const uint8_t> data)
{
    if (data.size() < 4) throw EReadError();
    if (data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        ReadPngImage(bitmap, data);
    else if (data[0] == 'X' && data[1] == 'Y' && data[2] == 'Z' && data[3] == '1')
        ReadXyzImage(bitmap, data);
    else
        ReadBmpImage(bitmap, data);
    if (bitmap.Empty()) throw EInvalidGraphic("Invalid Bitmap Image.");
}

void LoadImageFile(TNimbraBitmap& bitmap, const std::string& fileName)
{
    const std::vector<uint8_t> data = platform::readFile(fileName);
    LoadImageBytes(bitmap, data);
}

namespace {

// Runs `load` on a cleared sheet; on failure the sheet is left cleared and
// the error is raised again or, with raiseErrors false, reported on
// standard error only.
template <class F>
void loadGuarded(TNimbraSheet& sheet, bool raiseErrors, const std::string& what, F&& load)
{
    sheet.Clear();
    try {
        load();
    } catch (const EControlFlow&) {
        throw;
    } catch (const std::exception& e) {
        sheet.Clear();
        if (raiseErrors) throw;
        std::fprintf(stderr, "%s: %s\n", what.c_str(), e.what());
    }
}

}  // namespace

void TNimbraSheet::LoadFromFileAt(const std::string& fileName, TPoint source, bool RaiseErrors)
{
    if (fileName.empty()) {
        Clear();
        return;
    }
    loadGuarded(*this, RaiseErrors, fileName, [&] {
        TNimbraBitmap bitmap;
        LoadImageFile(bitmap, fileName);
        LoadFromBitmap(bitmap, source);
    });
}

void TNimbraSheet::LoadFromFile(const std::string& fileName, bool RaiseErrors)
{
    LoadFromFileAt(fileName, TPoint{0, 0}, RaiseErrors);
}

void TNimbraSheet::LoadFromResource(std::span<const uint8_t> imageFile, bool RaiseErrors)
{
    loadGuarded(*this, RaiseErrors, "built-in picture", [&] {
        TNimbraBitmap bitmap;
        LoadImageBytes(bitmap, imageFile);
        LoadFromBitmap(bitmap, TPoint{0, 0});
    });
}

void TNimbraSheet::LoadFromXyzResource(std::span<const uint8_t> xyzFile, bool RaiseErrors)
{
    loadGuarded(*this, RaiseErrors, "built-in picture", [&] {
        TNimbraBitmap bitmap;
        ReadXyzImage(bitmap, xyzFile);
        LoadFromBitmap(bitmap, TPoint{0, 0});
    });
}

void TNimbraSheet::Mirror()
{
    for (int y = 0; y < Height; ++y) std::reverse(GetScanLine(y), GetScanLine(y) + Width);
}

bool TNimbraSheet::RectsEqual(const TRect& a, const TRect& b) const
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    if (a.Height() <= 0 || a.Width() <= 0) return true;
    for (int j = 0; j < a.Height(); ++j) {
        if (std::memcmp(GetScanLine(a.Top + j) + a.Left, GetScanLine(b.Top + j) + b.Left,
                        size_t(a.Width())) != 0)
            return false;
    }
    return true;
}

bool TNimbraSheet::RectIsClear(const TRect& r) const
{
    for (int y = r.Top; y < r.Bottom; ++y) {
        const uint8_t* row = GetScanLine(y);
        for (int x = r.Left; x < r.Right; ++x)
            if (row[x] != 0) return false;
    }
    return true;
}

bool TNimbraSheet::RectIsSolid(const TRect& r) const
{
    for (int y = r.Top; y < r.Bottom; ++y) {
        const uint8_t* row = GetScanLine(y);
        for (int x = r.Left; x < r.Right; ++x)
            if (row[x] == 0) return false;
    }
    return true;
}

void TNimbraSheet::FillRect(const TRect& r, uint8_t index)
{
    int x = r.Left, y = r.Top, w = r.Width(), h = r.Height();
    ClipRect(x, y, w, h, Width, Height);
    if (w <= 0 || h <= 0) return;
    for (int j = 0; j < h; ++j) std::memset(GetScanLine(y + j) + x, index, size_t(w));
}

void TNimbraSheet::Draw(int x, int y, const TNimbraSheet& source, const TRect& sourceRect)
{
    int sx = sourceRect.Left, sy = sourceRect.Top, w = sourceRect.Width(), h = sourceRect.Height();
    ClipBlit(sx, sy, x, y, w, h, source.Width, source.Height, Width, Height);
    if (w <= 0 || h <= 0) return;
    // Drawing a sheet onto itself: take the source rows first so that an
    // overlapping copy reads the original pixels.
    std::vector<uint8_t> copy;
    const uint8_t* src = source.GetScanLine(sy) + sx;
    ptrdiff_t srcPitch = source.Width;
    if (&source == this) {
        copy.resize(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j) std::memcpy(&copy[size_t(j) * w], src + j * srcPitch, size_t(w));
        src = copy.data();
        srcPitch = w;
    }
    for (int j = 0; j < h; ++j) {
        uint8_t* d = GetScanLine(y + j) + x;
        const uint8_t* s = src + j * srcPitch;
        if (!source.Transparent) {
            std::memcpy(d, s, size_t(w));
        } else {
            for (int i = 0; i < w; ++i)
                if (s[i] != 0) d[i] = s[i];
        }
    }
}

// ---------------------------------------------------------------------------
// Boards

namespace {

// Painters write board pixels from sheet indices in one of the four modes.
// Each has `row` for a run of n pixels from n consecutive indices (the
// stretched, rotated and wave blits first gather their indices into a row);
// the blits spend nearly all their time there, so it works on eight indices
// at a time where it can.

constexpr bool LittleEndian = std::endian::native == std::endian::little;

bool plainBlits = false;

inline uint64_t load8(const uint8_t* s)
{
    uint64_t x;
    std::memcpy(&x, s, 8);
    return x;
}

// Colours of four indices packed into one 64-bit word, first pixel lowest.
inline uint64_t look4(const uint16_t* t, uint32_t x)
{
    return uint64_t(t[x & 255]) | uint64_t(t[(x >> 8) & 255]) << 16 | uint64_t(t[(x >> 16) & 255]) << 32 |
           uint64_t(t[x >> 24]) << 48;
}

inline void lookRow(uint16_t* d, const uint8_t* s, int n, const uint16_t* t)
{
    int i = 0;
    if (LittleEndian && !plainBlits) {
        for (; i + 8 <= n; i += 8) {
            const uint64_t x = load8(s + i);
            const uint64_t lo = look4(t, uint32_t(x)), hi = look4(t, uint32_t(x >> 32));
            std::memcpy(d + i, &lo, 8);
            std::memcpy(d + i + 4, &hi, 8);
        }
    }
    for (; i < n; ++i) d[i] = t[s[i]];
}

// True when none of the eight bytes is 0.
inline bool noZeroByte(uint64_t x)
{
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) == 0;
}

// On x86-64 processors with AVX-512 (BW) the four row modes run 32 pixels
// at a time: the 256-entry colour table sits in eight registers and a
// lookup is four two-register permutes and three blends on the index bits.
// Results are the same as those of the plain loops, which serve elsewhere.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
constexpr bool HaveWideRows = true;

bool wideRowsUsable()
{
    static const bool usable = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return usable;
}

struct WideTable {
    __m512i part[8];
};

__attribute__((target("avx512f,avx512bw"))) inline __m512i wideLook(const WideTable& w, __m512i idx)
{
    const __m512i r0 = _mm512_permutex2var_epi16(w.part[0], idx, w.part[1]);
    const __m512i r1 = _mm512_permutex2var_epi16(w.part[2], idx, w.part[3]);
    const __m512i r2 = _mm512_permutex2var_epi16(w.part[4], idx, w.part[5]);
    const __m512i r3 = _mm512_permutex2var_epi16(w.part[6], idx, w.part[7]);
    const __mmask32 bit6 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x40));
    const __mmask32 bit7 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(0x80));
    const __m512i low = _mm512_mask_blend_epi16(bit6, r0, r1);
    const __m512i high = _mm512_mask_blend_epi16(bit6, r2, r3);
    return _mm512_mask_blend_epi16(bit7, low, high);
}

// mode 0 opaque, 1 keyed, 2 mix, 3 keyed mix. Returns the pixels done
// (a multiple of 32); the caller finishes the rest.
__attribute__((target("avx512f,avx512bw"))) int wideRow(uint16_t* d, const uint8_t* s, int n,
                                                        const uint16_t* t, int mode, uint16_t a, uint16_t b)
{
    WideTable w;
    for (int k = 0; k < 8; ++k) w.part[k] = _mm512_loadu_si512(t + 32 * k);
    const __m512i va = _mm512_set1_epi16(short(a)), vb = _mm512_set1_epi16(short(b));
    const __m512i m63 = _mm512_set1_epi16(63), m31 = _mm512_set1_epi16(31);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i idx = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
        __m512i c = wideLook(w, idx);
        if (mode >= 2) {
            const __m512i old = _mm512_loadu_si512(d + i);
            const __m512i r = _mm512_srli_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(c, 11), va),
                                 _mm512_mullo_epi16(_mm512_srli_epi16(old, 11), vb)), 8);
            const __m512i g = _mm512_srli_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(_mm512_srli_epi16(c, 5), m63), va),
                                 _mm512_mullo_epi16(_mm512_and_si512(_mm512_srli_epi16(old, 5), m63), vb)), 8);
            const __m512i bl = _mm512_srli_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(c, m31), va),
                                 _mm512_mullo_epi16(_mm512_and_si512(old, m31), vb)), 8);
            c = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(r, 11), _mm512_slli_epi16(g, 5)), bl);
        }
        if (mode == 1 || mode == 3)
            _mm512_mask_storeu_epi16(d + i, _mm512_test_epi16_mask(idx, idx), c);
        else
            _mm512_storeu_si512(d + i, c);
    }
    return i;
}
#else
constexpr bool HaveWideRows = false;
bool wideRowsUsable() { return false; }
int wideRow(uint16_t*, const uint8_t*, int, const uint16_t*, int, uint16_t, uint16_t) { return 0; }
#endif

// Runs of at least this many pixels go through the wide rows.
constexpr int WideRowMinimum = 32;

inline int startWide(uint16_t* d, const uint8_t* s, int n, const uint16_t* t, int mode, uint16_t a = 0,
                     uint16_t b = 0)
{
    if (!HaveWideRows || plainBlits || n < WideRowMinimum || !wideRowsUsable()) return 0;
    return wideRow(d, s, n, t, mode, a, b);
}

struct OpaquePainter {
    const uint16_t* t;
    void row(uint16_t* d, const uint8_t* s, int n) const
    {
        const int done = startWide(d, s, n, t, 0);
        lookRow(d + done, s + done, n - done, t);
    }
};

struct KeyedPainter {
    const uint16_t* t;
    void row(uint16_t* d, const uint8_t* s, int n) const
    {
        int i = startWide(d, s, n, t, 1);
        // Runs of eight clear or eight solid pixels are common in sprites.
        for (; !plainBlits && i + 8 <= n; i += 8) {
            const uint64_t x = load8(s + i);
            if (x == 0) continue;
            if (LittleEndian && noZeroByte(x)) {
                lookRow(d + i, s + i, 8, t);
                continue;
            }
            for (int k = i; k < i + 8; ++k)
                if (s[k] != 0) d[k] = t[s[k]];
        }
        for (; i < n; ++i)
            if (s[i] != 0) d[i] = t[s[i]];
    }
};

// Mix(s, d): per channel (s x A + d x B) shr 8 with A = Opacity + 1 and
// B = 257 - A. Every sum stays below 63 x 257 < 65536, so the whole mix
// runs in 16-bit lanes, which the compiler turns into vector code.
inline uint16_t mix(uint16_t s, uint16_t d, uint16_t a, uint16_t b)
{
    const uint16_t r = uint16_t((uint16_t(s >> 11) * a + uint16_t(d >> 11) * b) >> 8);
    const uint16_t g = uint16_t((uint16_t((s >> 5) & 63) * a + uint16_t((d >> 5) & 63) * b) >> 8);
    const uint16_t bl = uint16_t((uint16_t(s & 31) * a + uint16_t(d & 31) * b) >> 8);
    return uint16_t(r << 11 | g << 5 | bl);
}

template <bool Keyed>
struct MixPainter {
    const uint16_t* t;
    uint16_t a, b;
    explicit MixPainter(const TNimbraSheet& sheet) : t(sheet.ColorTable.data())
    {
        // Opacity below 255 here; far-off values are kept to a sane weight.
        a = uint16_t(std::clamp(sheet.Opacity, -1, 254) + 1);
        b = uint16_t(257 - a);
    }
    void row(uint16_t* d, const uint8_t* s, int n) const
    {
        constexpr int chunk = 64;
        uint16_t src[chunk];
        for (int at = startWide(d, s, n, t, Keyed ? 3 : 2, a, b); at < n; at += chunk) {
            const int m = std::min(chunk, n - at);
            lookRow(src, s + at, m, t);
            uint16_t* dd = d + at;
            const uint8_t* ss = s + at;
            for (int k = 0; k < m; ++k) {
                const uint16_t v = mix(src[k], dd[k], a, b);
                dd[k] = Keyed && ss[k] == 0 ? dd[k] : v;
            }
        }
    }
};

// Calls f with the painter of the sheet's mode.
template <class F>
void withPainter(const TNimbraSheet& sheet, F&& f)
{
    if (sheet.Opacity >= 255) {
        if (sheet.Transparent)
            f(KeyedPainter{sheet.ColorTable.data()});
        else
            f(OpaquePainter{sheet.ColorTable.data()});
    } else {
        if (sheet.Transparent)
            f(MixPainter<true>(sheet));
        else
            f(MixPainter<false>(sheet));
    }
}

// The rotated blit's walk through the sheet. A 32-bit register that starts
// somewhere and grows by a fixed step (both wrapping) is, unwrapped, a
// straight line; it lies in a window [lo, hi) (0 <= lo < hi <= 2^32)
// wherever the line lies in that window plus a multiple of 2^32.
struct Span {
    int first, last;
};

constexpr int64_t RegisterWrap = int64_t(1) << 32;

// One register's walk: a fixed step, and the quotients by its size rounded
// up, estimated with the reciprocal (the numerators stay far inside a
// double's 53 bits, so the estimate is off by little) and then made exact.
class RegisterWalk {
public:
    RegisterWalk(uint32_t step, int64_t lo, int64_t hi)
        : Step(int32_t(step)),  // the same walk modulo 2^32
          Size(Step > 0 ? Step : -Step), Reciprocal(Size > 0 ? 1.0 / double(Size) : 0.0), Lo(lo), Hi(hi)
    {
    }

    // The steps k in [0, n) at which the register, starting at `start`,
    // lies in [Lo, Hi), as increasing runs [first, last).
    void spans(uint32_t start, int n, std::vector<Span>& out) const
    {
        out.clear();
        if (n <= 0 || Lo >= Hi) return;
        const int64_t s = start;
        if (Step == 0) {
            if (s >= Lo && s < Hi) out.push_back({0, n});
            return;
        }
        const int64_t e = s + Step * (n - 1);
        // Only the windows that the line from s to e reaches (>> 32 rounds down).
        const int64_t mFirst = ((std::min(s, e) - Hi) >> 32) + 1;
        const int64_t mLast = (std::max(s, e) - Lo) >> 32;
        for (int64_t m = mFirst; m <= mLast; ++m) {
            const int64_t a = Lo + m * RegisterWrap, b = Hi + m * RegisterWrap;
            // The steps k with a <= s + k Step < b.
            int64_t k0, k1;
            if (Step > 0) {
                k0 = ceilDiv(a - s);
                k1 = ceilDiv(b - s);
            } else {
                k0 = ceilDiv(s - b + 1);
                k1 = ceilDiv(s - a + 1);
            }
            k0 = std::max<int64_t>(k0, 0);
            k1 = std::min<int64_t>(k1, n);
            if (k0 < k1) out.push_back({int(k0), int(k1)});
        }
        if (Step < 0) std::reverse(out.begin(), out.end());
    }

private:
    int64_t Step, Size;
    double Reciprocal;
    int64_t Lo, Hi;

    int64_t ceilDiv(int64_t x) const
    {
        int64_t k = int64_t(double(x) * Reciprocal);
        while (k * Size < x) ++k;
        while ((k - 1) * Size >= x) --k;
        return k;
    }
};

void intersectSpans(const std::vector<Span>& a, const std::vector<Span>& b, std::vector<Span>& out)
{
    out.clear();
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const int first = std::max(a[i].first, b[j].first), last = std::min(a[i].last, b[j].last);
        if (first < last) out.push_back({first, last});
        if (a[i].last < b[j].last) ++i;
        else ++j;
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The compiler's own vector-shift intrinsics start from an undefined
// register, which its optimiser then reports as maybe uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The sheet offsets of n steps of the walk, sixteen at a time: the registers
// of sixteen pixels in the lanes of two vectors. Returns the steps done.
__attribute__((target("avx512f,avx512bw"))) int wideWalk(uint32_t* at, int n, int pitch, uint32_t u, uint32_t v,
                                                         uint32_t du, uint32_t dv)
{
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i vu = _mm512_add_epi32(_mm512_set1_epi32(int(u)), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(du))));
    __m512i vv = _mm512_add_epi32(_mm512_set1_epi32(int(v)), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(dv))));
    const __m512i stepU = _mm512_set1_epi32(int(du * 16u)), stepV = _mm512_set1_epi32(int(dv * 16u));
    const __m512i vp = _mm512_set1_epi32(pitch);
    int k = 0;
    for (; k + 16 <= n; k += 16) {
        // Zero-masked shifts: the plain shifts' result, without a lane left
        // undefined on the way for the compiler to warn about.
        const __m512i row = _mm512_maskz_srli_epi32(0xFFFF, vv, 16), column = _mm512_maskz_srli_epi32(0xFFFF, vu, 16);
        _mm512_storeu_si512(at + k, _mm512_add_epi32(_mm512_mullo_epi32(row, vp), column));
        vu = _mm512_add_epi32(vu, stepU);
        vv = _mm512_add_epi32(vv, stepV);
    }
    return k;
}
#pragma GCC diagnostic pop
#else
int wideWalk(uint32_t*, int, int, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
#endif

// Reads the sheet pixels of a run of the walk, which the caller knows to
// lie inside the picture: first the offsets of the whole run, then the
// pixels, so that the loads of many pixels are under way at once.
struct WalkSource {
    const uint8_t* pixels;
    int pitch;
    std::vector<uint32_t>& at;  // room for a row

    void gather(uint8_t* out, int n, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) const
    {
        // Sheets are at most NimbraMaxImageBytes, so offsets fit 32 bits.
        uint32_t* o = at.data();
        int k = HaveWideRows && !plainBlits && n >= 16 && wideRowsUsable() ? wideWalk(o, n, pitch, u, v, du, dv) : 0;
        u += uint32_t(k) * du;
        v += uint32_t(k) * dv;
        for (; k < n; ++k) {
            o[k] = (v >> 16) * uint32_t(pitch) + (u >> 16);
            u += du;
            v += dv;
        }
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const uint8_t p0 = pixels[o[i]], p1 = pixels[o[i + 1]], p2 = pixels[o[i + 2]], p3 = pixels[o[i + 3]];
            out[i] = p0;
            out[i + 1] = p1;
            out[i + 2] = p2;
            out[i + 3] = p3;
        }
        for (; i < n; ++i) out[i] = pixels[o[i]];
    }
};

}  // namespace

void SetNimbraBlitPath(NimbraBlitPath path) { plainBlits = path == NimbraBlitPath::Plain; }
NimbraBlitPath GetNimbraBlitPath() { return plainBlits ? NimbraBlitPath::Plain : NimbraBlitPath::Fast; }

void TNimbraBoard::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) {
        Clear();
        return;
    }
    if (width != 0 && size_t(height) > NimbraMaxImageBytes / 2 / size_t(width)) throw EOutOfMemory();
    Bitmap.clear();
    Bitmap.shrink_to_fit();
    Bitmap.assign(size_t(width) * size_t(height), 0);
    FWidth = width;
    FHeight = height;
    Pitch = width * height == 0 ? 0 : width * 2;
}

void TNimbraBoard::Clear() { std::fill(Bitmap.begin(), Bitmap.end(), 0); }

void TNimbraBoard::FillRect(const TRect& r, uint32_t color)
{
    int red = int(color & 255), green = int((color >> 8) & 255), blue = int((color >> 16) & 255);
    const int light = std::clamp(Brightness, -1000, 1000);
    auto adjust = [light](int c) {
        if (light < 100) return c * light / 100;
        if (light > 100) return c + (light - 100) * (255 - c) / 100;
        return c;
    };
    red = std::clamp(adjust(red), 0, 255);
    green = std::clamp(adjust(green), 0, 255);
    blue = std::clamp(adjust(blue), 0, 255);
    const uint16_t pixel = uint16_t((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
    const int left = std::max(r.Left, 0), right = std::min(r.Right, FWidth);
    const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, FHeight);
    if (left >= right) return;
    for (int y = top; y < bottom; ++y) std::fill(GetScanLine(y) + left, GetScanLine(y) + right, pixel);
}

void TNimbraBoard::PushBrightness(TNimbraSheet& sheet) const
{
    if (sheet.Brightness == Brightness) return;
    sheet.Brightness = Brightness;
    sheet.UpdateColorTable();
}

void TNimbraBoard::DrawBoard(int x, int y, const TNimbraBoard& source, const TRect& sourceRect)
{
    int sx = sourceRect.Left, sy = sourceRect.Top, w = sourceRect.Width(), h = sourceRect.Height();
    ClipBlit(sx, sy, x, y, w, h, source.FWidth, source.FHeight, FWidth, FHeight);
    if (w <= 0 || h <= 0) return;
    // Onto itself, moving down: copy the lowest row first.
    const bool upward = &source == this && y > sy;
    for (int k = 0; k < h; ++k) {
        const int j = upward ? h - 1 - k : k;
        std::memmove(GetScanLine(y + j) + x, source.GetScanLine(sy + j) + sx, size_t(w) * 2);
    }
}

void TNimbraBoard::DrawSheet(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect)
{
    int sx = sourceRect.Left, sy = sourceRect.Top, w = sourceRect.Width(), h = sourceRect.Height();
    ClipBlit(sx, sy, x, y, w, h, sheet.Width, sheet.Height, FWidth, FHeight);
    if (w <= 0 || h <= 0) return;
    PushBrightness(sheet);
    withPainter(sheet, [&](const auto& paint) {
        for (int j = 0; j < h; ++j) paint.row(GetScanLine(y + j) + x, sheet.GetScanLine(sy + j) + sx, w);
    });
}

void TNimbraBoard::StretchDrawSheet(const TRect& dest, TNimbraSheet& sheet, const TRect& sourceRect)
{
    const TRect& S = sourceRect;
    const TRect& D = dest;
    if (S.Width() == D.Width() && S.Height() == D.Height()) {
        DrawSheet(D.Left, D.Top, sheet, S);
        return;
    }
    int sx = S.Left, sy = S.Top, sw = S.Width(), sh = S.Height();
    int dx = D.Left, dy = D.Top, dw = D.Width(), dh = D.Height();
    ClipStretchBlit(sx, sy, sw, sh, dx, dy, dw, dh, sheet.Width, sheet.Height, FWidth, FHeight);
    if (sw < 0 || sh == 0 || dw <= 0 || dh <= 0) return;
    // A flat destination or an empty sheet has nothing to map.
    if (D.Width() == 0 || D.Height() == 0 || sheet.Width <= 0 || sheet.Height <= 0) return;
    PushBrightness(sheet);

    // Maps from the unclipped rectangles, so that clipping never shifts the
    // picture; kept inside the sheet whatever the rectangles say.
    std::vector<int> columns(static_cast<size_t>(dw));
    for (int i = 0; i < dw; ++i) {
        const int64_t c = S.Left + div64((int64_t(dx) + i - D.Left) * S.Width(), D.Width());
        columns[i] = int(std::clamp<int64_t>(c, 0, sheet.Width - 1));
    }
    // Each source row is gathered through the column map once, then painted
    // like a plain row; consecutive board rows that map to the same source
    // row reuse the gathered indices.
    std::vector<uint8_t> gathered(static_cast<size_t>(dw));
    int64_t gatheredRow = -1;
    withPainter(sheet, [&](const auto& paint) {
        for (int j = 0; j < dh; ++j) {
            const int64_t r = S.Top + div64((int64_t(dy) + j - D.Top) * S.Height(), D.Height());
            const int row = int(std::clamp<int64_t>(r, 0, sheet.Height - 1));
            if (row != gatheredRow || plainBlits) {
                const uint8_t* s = sheet.GetScanLine(row);
                for (int i = 0; i < dw; ++i) gathered[size_t(i)] = s[columns[size_t(i)]];
                gatheredRow = row;
            }
            paint.row(GetScanLine(dy + j) + dx, gathered.data(), dw);
        }
    });
}

void TNimbraBoard::DrawSheetZoomed(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect,
                                   int halfWidth, int halfHeight, double zoom)
{
    if (zoom == 1.0) {
        DrawSheet(narrow(int64_t(x) - halfWidth), narrow(int64_t(y) - halfHeight), sheet, sourceRect);
        return;
    }
    const TRect dest{roundCoord(x - zoom * halfWidth), roundCoord(y - zoom * halfHeight),
                     roundCoord(x + zoom * halfWidth), roundCoord(y + zoom * halfHeight)};
    StretchDrawSheet(dest, sheet, sourceRect);
}

void TNimbraBoard::DrawSheetRotated(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect,
                                    int pivotX, int pivotY, uint8_t angle, double zoom)
{
    if (!(zoom > 0)) return;
    PushBrightness(sheet);
    // The picture is placed by the source rectangle as given; only the part
    // of it that lies on the sheet is read.
    const TRect& S = sourceRect;
    const TRect inside = intersect(S, sheet.GetBoundsRect());
    if (inside.Width() <= 0 || inside.Height() <= 0) return;

    const double s = SinByte(angle), c = CosByte(angle), z = zoom;
    const double W = S.Width(), H = S.Height();
    const double px = pivotX, py = pivotY;
    // Corners of the turned picture on the board.
    const int x0 = truncCoord(x - z * (px * c - py * s));
    const int y0 = truncCoord(y - z * (px * s + py * c));
    const int x1 = truncCoord(W * c * z + x0), y1 = truncCoord(W * s * z + y0);
    const int x3 = truncCoord(x0 - H * s * z), y3 = truncCoord(H * c * z + y0);
    const int x2 = truncCoord(W * c * z + x3), y2 = truncCoord(W * s * z + y3);
    const int left = std::max(std::min({x0, x1, x2, x3}), 0);
    const int top = std::max(std::min({y0, y1, y2, y3}), 0);
    const int right = std::min(std::max({x0, x1, x2, x3}), FWidth);
    const int bottom = std::min(std::max({y0, y1, y2, y3}), FHeight);
    if (bottom - 1 < top || right <= left) return;

    // The source walks in 16.16 fixed point with two wrapping 32-bit
    // registers; a pixel is drawn where the whole parts of both lie inside
    // the picture. Each row's inside runs are worked out from the registers'
    // linear walk, so the pixels in between need no test.
    const uint32_t du = truncFixed(c * 65536 / z);
    const uint32_t dv = truncFixed(-s * 65536 / z);
    const RegisterWalk walkU(du, int64_t(inside.Left) << 16, int64_t(std::min(inside.Right, 65536)) << 16);
    const RegisterWalk walkV(dv, int64_t(inside.Top) << 16, int64_t(std::min(inside.Bottom, 65536)) << 16);
    std::vector<uint32_t> offsets(static_cast<size_t>(right - left));
    const WalkSource source{sheet.Pixels.data(), sheet.Width, offsets};
    const double lx = double(left) - x;
    const int n = right - left;
    std::vector<uint8_t> gathered(static_cast<size_t>(n));
    std::vector<Span> uRuns, vRuns, runs;
    withPainter(sheet, [&](const auto& paint) {
        for (int r = top; r < bottom; ++r) {
            const double ry = double(r) - y;
            const uint32_t u = truncFixed(((lx * c + ry * s) / z + S.Left + px) * 65536);
            const uint32_t v = truncFixed(((-s * lx + ry * c) / z + S.Top + py) * 65536);
            uint16_t* d = GetScanLine(r) + left;
            if (plainBlits) {
                // Every pixel of the row tested on its own.
                uint32_t pu = u, pv = v;
                for (int i = 0; i < n; ++i, pu += du, pv += dv) {
                    const int column = int(pu >> 16), row = int(pv >> 16);
                    if (column >= inside.Left && column < inside.Right && row >= inside.Top && row < inside.Bottom)
                        paint.row(d + i, sheet.GetScanLine(row) + column, 1);
                }
                continue;
            }
            walkU.spans(u, n, uRuns);
            if (uRuns.empty()) continue;
            walkV.spans(v, n, vRuns);
            intersectSpans(uRuns, vRuns, runs);
            for (const Span& run : runs) {
                const int count = run.last - run.first;
                const uint32_t k = uint32_t(run.first);
                source.gather(gathered.data(), count, u + k * du, v + k * dv, du, dv);
                paint.row(d + run.first, gathered.data(), count);
            }
        }
    });
}

void TNimbraBoard::DrawSheetWave(int x, int y, TNimbraSheet& sheet, const TRect& sourceRect,
                                 int halfWidth, int halfHeight, int amplitude, int period,
                                 uint8_t phase, double zoom)
{
    const TRect S = intersect(sourceRect, sheet.GetBoundsRect());
    if (S.Width() <= 0 || S.Height() <= 0) return;
    const int64_t left = int64_t(x) - truncCoord(halfWidth * zoom);
    const int64_t right = int64_t(x) + truncCoord(halfWidth * zoom);
    const int top = narrow(int64_t(y) - truncCoord(halfHeight * zoom));
    const int bottom = narrow(int64_t(y) + truncCoord(halfHeight * zoom));
    const int64_t drawnWidth = truncCoord(zoom * S.Width());
    const int drawnHeight = truncCoord(zoom * S.Height());

    int srcTop = S.Top, dstTop = top, srcHeight = S.Height(), dstHeight = drawnHeight;
    ClipScaledPair(srcTop, dstTop, srcHeight, dstHeight, sheet.Height, FHeight);
    if (srcHeight <= 0 || dstHeight <= 0 || left >= right || top >= bottom) return;
    PushBrightness(sheet);
    if (period <= 0) return;

    std::vector<const uint8_t*> rows(static_cast<size_t>(dstHeight));
    for (int j = 0; j < dstHeight; ++j) {
        int64_t m = S.Height() * (int64_t(j) + dstTop - top) / (int64_t(bottom) - top) + S.Top - srcTop;
        m = std::clamp<int64_t>(m, 0, srcHeight - 1);
        rows[j] = sheet.GetScanLine(int(std::clamp<int64_t>(srcTop + m, 0, sheet.Height - 1)));
    }
    auto column = [&](int64_t i) {
        return S.Left + int(std::min<int64_t>(S.Width() - 1, S.Width() * i / (right - left)));
    };
    // Only columns that some row can shift onto the board are mapped ahead.
    const int64_t reach = truncCoord(std::fabs(zoom * amplitude));
    const int64_t mapFirst = std::max<int64_t>(0, -(left + reach));
    const int64_t mapLast = std::min<int64_t>(drawnWidth, FWidth - left + reach);
    std::vector<int> columns;
    if (!plainBlits && mapLast > mapFirst && mapLast - mapFirst <= (int64_t(1) << 16)) {
        columns.resize(size_t(mapLast - mapFirst));
        for (int64_t i = mapFirst; i < mapLast; ++i) columns[size_t(i - mapFirst)] = column(i);
    }

    std::vector<uint8_t> gathered(static_cast<size_t>(FWidth));
    withPainter(sheet, [&](const auto& paint) {
        for (int j = 0; j < dstHeight; ++j) {
            const int64_t step = int64_t(srcHeight) * j * 256 / dstHeight / period;
            const int shift = truncCoord(zoom * (amplitude * SinByte(uint8_t((phase + step) % 256))));
            const int64_t start = left + shift;
            const int64_t first = std::max<int64_t>(0, -start);
            const int64_t last = std::min<int64_t>(drawnWidth, FWidth - start);
            if (last <= first) continue;
            const uint8_t* s = rows[j];
            const int n = int(last - first);
            for (int k = 0; k < n; ++k) {
                const int64_t i = first + k;
                gathered[size_t(k)] = s[columns.empty() ? column(i) : columns[size_t(i - mapFirst)]];
            }
            paint.row(GetScanLine(dstTop + j) + (start + first), gathered.data(), n);
        }
    });
}
