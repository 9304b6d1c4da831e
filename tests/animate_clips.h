// Small AVI clips for the animation tests: one uncompressed video stream,
// every frame a key frame, with an idx1 index.
#pragma once

#include <windows.h>

#include <algorithm>
#include <stdint.h>
#include <string.h>
#include <vector>

namespace animclips {

typedef std::vector<uint8_t> Bytes;

// Palette entry 0 (the background of every frame) is the key colour.
const COLORREF kKeyColor = RGB(0x00, 0xFF, 0xFF);

// Colour of palette entry i (i > 0): distinct, opaque, never the key colour.
inline COLORREF PaletteColor(int i)
{
    if (i == 0)
        return kKeyColor;
    return RGB((i * 53) & 0xFF, (i * 97 + 40) & 0xFF, (i * 29 + 7) & 0x7F);
}

struct ClipSpec {
    int width = 16;
    int height = 12;
    int bits = 8;            // 4, 8 or 24
    int frames = 3;
    uint32_t usPerFrame = 50000;
};

// Frame f: background (entry 0) with a box of entry 1 + f at (2, 2)-(8, 7)
// in top-down picture coordinates.
inline bool InFrameBox(int x, int y) { return x >= 2 && x < 8 && y >= 2 && y < 7; }

class Writer {
public:
    Bytes b;
    void U32(uint32_t v) { for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i))); }
    void U16(uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
    void Fcc(const char *s) { b.insert(b.end(), s, s + 4); }
    void Raw(const Bytes &d) { b.insert(b.end(), d.begin(), d.end()); }
};

inline Bytes Chunk(const char *fcc, const Bytes &data)
{
    Writer w;
    w.Fcc(fcc);
    w.U32(uint32_t(data.size()));
    w.Raw(data);
    if (data.size() & 1)
        w.b.push_back(0);
    return w.b;
}

inline Bytes List(const char *kind, const char *fcc, const Bytes &payload)
{
    Writer w;
    w.Fcc(kind);
    w.U32(uint32_t(payload.size() + 4));
    w.Fcc(fcc);
    w.Raw(payload);
    return w.b;
}

inline Bytes Concat(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes FramePixels(const ClipSpec &spec, int f)
{
    int stride = ((spec.width * spec.bits + 31) / 32) * 4;
    Bytes px(size_t(stride) * spec.height, 0);
    int entries = spec.bits <= 8 ? (1 << spec.bits) : 0;
    for (int row = 0; row < spec.height; row++) {
        int y = spec.height - 1 - row;  // bottom-up
        for (int x = 0; x < spec.width; x++) {
            int index = InFrameBox(x, y) ? 1 + f % (entries ? entries - 1 : 15) : 0;
            uint8_t *line = &px[size_t(row) * stride];
            if (spec.bits == 8) {
                line[x] = uint8_t(index);
            } else if (spec.bits == 4) {
                line[x / 2] |= uint8_t((x & 1) ? index : index << 4);
            } else {
                COLORREF c = PaletteColor(index);
                line[x * 3] = GetBValue(c);
                line[x * 3 + 1] = GetGValue(c);
                line[x * 3 + 2] = GetRValue(c);
            }
        }
    }
    return px;
}

inline Bytes MakeClip(const ClipSpec &spec)
{
    int stride = ((spec.width * spec.bits + 31) / 32) * 4;
    uint32_t image = uint32_t(stride * spec.height);
    int entries = spec.bits <= 8 ? (1 << spec.bits) : 0;

    Writer avih;
    const uint32_t main[14] = {spec.usPerFrame, 0, 0, 0x10, uint32_t(spec.frames), 0, 1, image,
                               uint32_t(spec.width), uint32_t(spec.height), 0, 0, 0, 0};
    for (uint32_t v : main)
        avih.U32(v);

    Writer strh;
    strh.Fcc("vids");
    strh.U32(0);              // handler: none, uncompressed
    strh.U32(0);              // flags
    strh.U16(0);              // priority
    strh.U16(0);              // language
    strh.U32(0);              // initial frames
    strh.U32(spec.usPerFrame);
    strh.U32(1000000);
    strh.U32(0);              // start
    strh.U32(uint32_t(spec.frames));
    strh.U32(image);
    strh.U32(0xFFFFFFFF);
    strh.U32(0);
    for (int i = 0; i < 4; i++)
        strh.U16(0);          // frame rectangle left empty, as the demo clip stores it

    Writer strf;
    strf.U32(40);
    strf.U32(uint32_t(spec.width));
    strf.U32(uint32_t(spec.height));
    strf.U16(1);
    strf.U16(uint16_t(spec.bits));
    strf.U32(BI_RGB);
    strf.U32(image);
    strf.U32(0);
    strf.U32(0);
    strf.U32(uint32_t(entries));
    strf.U32(0);
    for (int i = 0; i < entries; i++) {
        COLORREF c = PaletteColor(i);
        strf.b.push_back(GetBValue(c));
        strf.b.push_back(GetGValue(c));
        strf.b.push_back(GetRValue(c));
        strf.b.push_back(0);
    }

    Bytes strl = List("LIST", "strl", Concat(Chunk("strh", strh.b), Chunk("strf", strf.b)));
    Bytes hdrl = List("LIST", "hdrl", Concat(Chunk("avih", avih.b), strl));

    Bytes movi;
    Writer index;
    for (int f = 0; f < spec.frames; f++) {
        Bytes pixels = FramePixels(spec, f);
        index.Fcc("00db");
        index.U32(0x10);
        index.U32(uint32_t(4 + movi.size()));
        index.U32(uint32_t(pixels.size()));
        movi = Concat(movi, Chunk("00db", pixels));
    }
    Bytes body = Concat(Concat(hdrl, List("LIST", "movi", movi)), Chunk("idx1", index.b));
    return List("RIFF", "AVI ", body);
}

// The clip with its video declared compressed by codec (four characters),
// in the stream header and in the format.
inline Bytes WithCodec(Bytes clip, const char *codec)
{
    for (size_t at = 0; at + 8 <= clip.size(); at++) {
        if (memcmp(&clip[at], "strh", 4) == 0)
            memcpy(&clip[at + 8 + 4], codec, 4);     // fccHandler
        if (memcmp(&clip[at], "strf", 4) == 0)
            memcpy(&clip[at + 8 + 16], codec, 4);    // biCompression
    }
    return clip;
}

// Deterministic damage to a clip: cut short, or bytes overwritten.
inline Bytes Mutate(const Bytes &clip, unsigned seed)
{
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    Bytes out = clip;
    switch (seed % 4) {
    case 0:  // truncated
        out.resize(size_t(next() % clip.size()));
        break;
    case 1:  // a few bytes in the headers
        for (int i = 0; i < 4; i++)
            out[next() % std::min<size_t>(out.size(), 0x200)] = uint8_t(next());
        break;
    case 2:  // a 32-bit field somewhere made huge or negative
    {
        size_t at = (next() % (out.size() / 4)) * 4;
        uint32_t v = (next() & 1) ? 0xFFFFFFF0u : 0x7FFFFFFFu;
        memcpy(&out[at], &v, 4);
        break;
    }
    default:  // bytes anywhere
        for (int i = 0; i < 16; i++)
            out[next() % out.size()] = uint8_t(next());
        break;
    }
    return out;
}

}  // namespace animclips
