// Small AVI clips for the animation tests: one uncompressed video stream,
// every frame a key frame, with an idx1 index.
#pragma once

#include <windows.h>

#include <algorithm>
#include <climits>
#include <stdint.h>
#include <string.h>
#include <string>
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

// A header field left at kAsData is written as the frame data make it; any
// other value is written instead, so that the header disagrees with the data.
const int64_t kAsData = INT64_MIN;

struct ClipSpec {
    int width = 16;
    int height = 12;
    int bits = 8;            // 4, 8 or 24
    int frames = 3;
    uint32_t usPerFrame = 50000;

    // The video format (strf) as written.
    int64_t formatSize = kAsData;      // biSize
    int64_t formatWidth = kAsData;
    int64_t formatHeight = kAsData;
    int64_t formatBits = kAsData;
    int64_t compression = kAsData;
    int64_t sizeImage = kAsData;
    int64_t clrUsed = kAsData;
    int64_t tableEntries = kAsData;    // colour-table entries written after the header
    // The stream header (strh) as written.
    int64_t scale = kAsData;
    int64_t rate = kAsData;
    int64_t start = kAsData;
    int64_t length = kAsData;
    int16_t frameRect[4] = {0, 0, 0, 0};  // left empty, as the demo clip stores it
    // The frame chunks: bytes of each (cut short or padded with zeros).
    int64_t frameBytes = kAsData;
    // The index: entries written, and what is added to one entry's offset and size.
    int64_t indexEntries = kAsData;
    int indexEntry = 0;
    int64_t indexOffsetDelta = 0;
    int64_t indexSizeDelta = 0;
    // The size field of the first chunk or list with this four-character
    // code gets this added ("movi", "strf", "00db", ...).
    const char *resizedChunk = NULL;
    int64_t chunkSizeDelta = 0;
    // The file ends at this chunk boundary (0: the first), when not negative.
    int truncateAtBoundary = -1;
};

inline uint32_t Field(int64_t value, int64_t asData)
{
    return uint32_t(value == kAsData ? asData : value);
}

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

// Walks the RIFF tree of a clip made by MakeClip: the offsets of every
// chunk and list header, in file order, and the end of the file.
inline std::vector<size_t> ChunkBoundaries(const Bytes &clip)
{
    std::vector<size_t> at;
    size_t pos = 0;
    while (pos + 8 <= clip.size()) {
        at.push_back(pos);
        uint32_t size;
        memcpy(&size, &clip[pos + 4], 4);
        bool list = memcmp(&clip[pos], "RIFF", 4) == 0 || memcmp(&clip[pos], "LIST", 4) == 0;
        pos += list ? 12 : 8 + size_t(size) + (size & 1);
    }
    at.push_back(clip.size());
    return at;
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
    strh.U32(Field(spec.scale, spec.usPerFrame));
    strh.U32(Field(spec.rate, 1000000));
    strh.U32(Field(spec.start, 0));
    strh.U32(Field(spec.length, spec.frames));
    strh.U32(image);
    strh.U32(0xFFFFFFFF);
    strh.U32(0);
    for (int i = 0; i < 4; i++)
        strh.U16(uint16_t(spec.frameRect[i]));

    Writer strf;
    strf.U32(Field(spec.formatSize, 40));
    strf.U32(Field(spec.formatWidth, spec.width));
    strf.U32(Field(spec.formatHeight, spec.height));
    strf.U16(1);
    strf.U16(uint16_t(Field(spec.formatBits, spec.bits)));
    strf.U32(Field(spec.compression, BI_RGB));
    strf.U32(Field(spec.sizeImage, image));
    strf.U32(0);
    strf.U32(0);
    strf.U32(Field(spec.clrUsed, entries));
    strf.U32(0);
    int written = int(Field(spec.tableEntries, entries));
    for (int i = 0; i < written && i < 4096; i++) {
        COLORREF c = PaletteColor(i & 0xFF);
        strf.b.push_back(GetBValue(c));
        strf.b.push_back(GetGValue(c));
        strf.b.push_back(GetRValue(c));
        strf.b.push_back(0);
    }

    Bytes strl = List("LIST", "strl", Concat(Chunk("strh", strh.b), Chunk("strf", strf.b)));
    Bytes hdrl = List("LIST", "hdrl", Concat(Chunk("avih", avih.b), strl));

    Bytes movi;
    Writer index;
    int indexed = int(Field(spec.indexEntries, spec.frames));
    for (int f = 0; f < spec.frames; f++) {
        Bytes pixels = FramePixels(spec, f);
        if (spec.frameBytes != kAsData)
            pixels.resize(size_t(std::max<int64_t>(0, spec.frameBytes)), 0);
        if (f < indexed) {
            int64_t offsetDelta = f == spec.indexEntry ? spec.indexOffsetDelta : 0;
            int64_t sizeDelta = f == spec.indexEntry ? spec.indexSizeDelta : 0;
            index.Fcc("00db");
            index.U32(0x10);
            index.U32(uint32_t(int64_t(4 + movi.size()) + offsetDelta));
            index.U32(uint32_t(int64_t(pixels.size()) + sizeDelta));
        }
        movi = Concat(movi, Chunk("00db", pixels));
    }
    for (int f = spec.frames; f < indexed && f < spec.frames + 64; f++) {
        index.Fcc("00db");
        index.U32(0x10);
        index.U32(uint32_t(4 + movi.size()));
        index.U32(image);
    }
    Bytes body = Concat(Concat(hdrl, List("LIST", "movi", movi)), Chunk("idx1", index.b));
    Bytes clip = List("RIFF", "AVI ", body);

    if (spec.resizedChunk) {
        for (size_t at : ChunkBoundaries(clip)) {
            if (at + 8 > clip.size())
                continue;
            bool list = memcmp(&clip[at], "LIST", 4) == 0;
            if (memcmp(&clip[list ? at + 8 : at], spec.resizedChunk, 4) == 0) {
                uint32_t size;
                memcpy(&size, &clip[at + 4], 4);
                size = uint32_t(int64_t(size) + spec.chunkSizeDelta);
                memcpy(&clip[at + 4], &size, 4);
                break;
            }
        }
    }
    if (spec.truncateAtBoundary >= 0) {
        std::vector<size_t> at = ChunkBoundaries(clip);
        clip.resize(at[std::min<size_t>(size_t(spec.truncateAtBoundary), at.size() - 1)]);
    }
    return clip;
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

// A clip whose headers disagree with its data, deterministic from seed: a
// small consistent clip, then one to three structured changes (dimensions,
// bit count, compression, palette count and size, biSize, biSizeImage,
// stream length, start, rate and scale, frame rectangle, frame chunk size,
// index entries, a chunk's size field, the file cut at a chunk boundary).
// what, if given, receives a description.
inline ClipSpec MutatedSpec(unsigned seed, std::string *what = NULL)
{
    uint32_t state = seed * 2654435761u ^ 0x9E3779B9u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    auto pick = [&next](std::initializer_list<int64_t> values) {
        return *(values.begin() + next() % values.size());
    };
    std::string text;
    auto note = [&text](const char *field, int64_t value) {
        text += std::string(field) + "=" + std::to_string(value) + " ";
    };

    ClipSpec spec;
    spec.width = int(pick({1, 2, 7, 16, 33, 80}));
    spec.height = int(pick({1, 3, 12, 50}));
    spec.bits = int(pick({4, 8, 8, 24}));
    spec.frames = int(pick({1, 2, 3, 5}));
    spec.usPerFrame = uint32_t(pick({1000, 20000, 50000}));
    int stride = ((spec.width * spec.bits + 31) / 32) * 4;
    int64_t image = int64_t(stride) * spec.height;
    note("base", spec.width * 1000000 + spec.height * 1000 + spec.bits);

    int changes = 1 + int(next() % 3);
    for (int i = 0; i < changes; i++) {
        switch (next() % 13) {
        case 0:
            spec.formatWidth = pick({0, -1, 1, spec.width * 2, 3000, 4096, 4097, 0x7FFFFFFF, -0x7FFFFFFF});
            spec.formatHeight = pick({0, -1, -spec.height, spec.height + 1, 3000, 4097, 0x7FFFFFFF});
            note("width", spec.formatWidth);
            note("height", spec.formatHeight);
            break;
        case 1:
            spec.formatBits = pick({0, 1, 2, 3, 4, 8, 15, 16, 24, 32, 33, 64, 0xFFFF});
            note("bits", spec.formatBits);
            break;
        case 2:
            spec.compression = pick({BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_JPEG, 0x7839715A, 0xFFFFFFFF});
            note("compression", spec.compression);
            break;
        case 3:
            spec.clrUsed = pick({0, 1, 255, 256, 257, 0x10000, 0xFFFFFFFF});
            spec.tableEntries = pick({0, 1, 16, 255, 256, 300});
            note("clrUsed", spec.clrUsed);
            note("table", spec.tableEntries);
            break;
        case 4:
            spec.formatSize = pick({0, 12, 39, 41, 52, 56, 108, 124, 0x10000, 0xFFFFFFFF});
            note("biSize", spec.formatSize);
            break;
        case 5:
            spec.sizeImage = pick({0, 1, image - 1, image * 2, 0xFFFFFFFF});
            note("sizeImage", spec.sizeImage);
            break;
        case 6:
            spec.length = pick({0, 1, spec.frames + 1, 1000, 0x7FFFFFFF, 0xFFFFFFFF});
            spec.start = pick({0, 0, 5, 0xFFFFFFFF});
            note("length", spec.length);
            note("start", spec.start);
            break;
        case 7:
            spec.scale = pick({0, 1, 1000, 0xFFFFFFFF});
            spec.rate = pick({0, 1, 1000, 1000000000, 0xFFFFFFFF});
            note("scale", spec.scale);
            note("rate", spec.rate);
            break;
        case 8: {
            static const int16_t rects[][4] = {{0, 0, 4000, 4000}, {-5, -5, 10, 10}, {0, 0, -1, -1},
                                               {100, 100, 0, 0}, {0, 0, 32767, 32767}, {0, 0, 1, 1}};
            int r = int(next() % 6);
            memcpy(spec.frameRect, rects[r], sizeof(rects[r]));
            note("rect", r);
            break;
        }
        case 9:
            spec.frameBytes = pick({0, 1, 64, image - 1, image + 7, image * 4});
            note("frameBytes", spec.frameBytes);
            break;
        case 10:
            spec.indexEntries = pick({0, 1, spec.frames, spec.frames + 5});
            spec.indexEntry = int(next() % spec.frames);
            spec.indexOffsetDelta = pick({0, 1, -4, 1000000, -1000000, 0x7FFFFFFF});
            spec.indexSizeDelta = pick({0, 1, -1, -image, 1000000});
            note("indexEntries", spec.indexEntries);
            note("indexOffset", spec.indexOffsetDelta);
            note("indexSize", spec.indexSizeDelta);
            break;
        case 11: {
            static const char *const chunks[] = {"movi", "strf", "strh", "strl", "hdrl", "avih", "00db", "idx1"};
            spec.resizedChunk = chunks[next() % 8];
            spec.chunkSizeDelta = pick({1, -1, -8, 1000, 0x7FFFFFFF, -0x7FFFFFFF});
            text += std::string("resized ") + spec.resizedChunk + " ";
            note("by", spec.chunkSizeDelta);
            break;
        }
        default:
            spec.truncateAtBoundary = int(1 + next() % (12 + spec.frames));
            note("cutAtBoundary", spec.truncateAtBoundary);
            break;
        }
    }
    if (what)
        *what = text;
    return spec;
}

// The demo program as a data file, when it has been built next to the tests.
inline HMODULE LoadDemoModule()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring path(self);
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"..\\demo\\vitrelle.exe";
    return LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

// The demo's own clip (resource 130), or nothing.
inline Bytes DemoClip()
{
    HMODULE demo = LoadDemoModule();
    Bytes clip;
    if (!demo)
        return clip;
    HRSRC found = FindResourceW(demo, MAKEINTRESOURCEW(130), L"AVI");
    HGLOBAL loaded = found ? LoadResource(demo, found) : NULL;
    const BYTE *data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : NULL;
    if (data)
        clip.assign(data, data + SizeofResource(demo, found));
    FreeLibrary(demo);
    return clip;
}

inline bool WriteClipFile(const std::wstring &path, const Bytes &data)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, data.data(), DWORD(data.size()), &written, NULL);
    CloseHandle(file);
    return ok && written == data.size();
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

// Milliseconds on the performance counter.
inline double CounterMs()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Dispatches this thread's messages for ms milliseconds (while a clip of
// 1 ms a frame plays, the queue is never idle).
inline void DispatchFor(double ms)
{
    double start = CounterMs();
    MSG msg;
    while (CounterMs() - start < ms) {
        if (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
        }
    }
}

// How long a message posted to this thread waits before it is served, in
// milliseconds; limitMs when it was not served by then.
inline double PostedMessageWaitMs(double limitMs)
{
    const UINT probe = WM_APP + 0x2A;
    double posted = CounterMs();
    PostThreadMessageW(GetCurrentThreadId(), probe, 0, 0);
    MSG msg;
    while (CounterMs() - posted < limitMs) {
        if (!PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        if (!msg.hwnd && msg.message == probe)
            return CounterMs() - posted;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return limitMs;
}

// The clips of the fuzz test by number: below kByteEditFirst the generated
// clip of that seed; from there on byte edit i of the demo's clip (even i,
// when the demo is built) or of the small clip (odd i).
const unsigned kByteEditFirst = 100000;

inline Bytes FuzzClip(unsigned number, const Bytes &demo)
{
    if (number < kByteEditFirst)
        return MakeClip(MutatedSpec(number));
    unsigned i = number - kByteEditFirst;
    return Mutate((!demo.empty() && i % 2 == 0) ? demo : MakeClip(ClipSpec()), i);
}

inline std::string DescribeFuzzClip(unsigned number)
{
    std::string what;
    if (number < kByteEditFirst)
        MutatedSpec(number, &what);
    else
        what = "byte edit " + std::to_string(number - kByteEditFirst);
    return what;
}

}  // namespace animclips
