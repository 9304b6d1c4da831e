// Reads the built program's resources back: the application icon, the
// bitmaps and the AVI clip, the clip decoded both by our own RLE8 reader and
// by the platform's AVIFile functions.
#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "demo_support.h"

namespace {

// Written as 0xRRGGBB, the form PaletteColour returns, so entries compare directly; a COLORREF
// would have red and blue swapped. The order counts too, because the clip's colour table is
// checked index by index.
const DWORD kStandardPalette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// At 8 bits a pixel a row is 80 bytes, already a multiple of 4. The comparison with the platform's
// decoder copies width * height bytes in one block and relies on that, so a width such as 78 would
// need a stride there.
const int kClipWidth = 80;
const int kClipHeight = 50;
const DWORD kClipFrames = 29;
// One sixth of a second, truncated. The stream header must match it exactly by cross
// multiplication: scale 166666 with rate 1000000 passes, while 1 with 6 gives 1000000 against
// 999996 and fails.
const DWORD kClipMicroSecPerFrame = 166666;

// A view into the loaded module, not a copy: nothing here frees it, and it is valid only while the
// module stays loaded. NULL data with size 0 means the resource was not found.
struct Blob {
    const BYTE *data = NULL;
    DWORD size = 0;
};

// Puts the first character in the lowest byte, which equals the four file bytes read as a
// little-endian DWORD: "RIFF" gives 0x46464952. Exactly four characters are read, so short codes
// need their trailing space, as in "AVI ".
DWORD Fourcc(const char *code) {
    return DWORD(BYTE(code[0])) | DWORD(BYTE(code[1])) << 8 | DWORD(BYTE(code[2])) << 16 |
           DWORD(BYTE(code[3])) << 24;
}

// Copies instead of casting the pointer, because chunk data is only word-aligned. There is no
// bounds check: the caller must already know that sizeof(T) bytes are present, and T must be
// trivially copyable.
template <typename T>
T Read(const BYTE *p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// 0xRRGGBB of palette entry i of a DIB colour table.
DWORD PaletteColour(const BYTE *table, int i) {
    // An RGBQUAD is stored blue, green, red, reserved, so the bytes FF 00 00 00 give 0x0000FF. The
    // reserved byte is dropped, which leaves the top byte of the result zero; BitmapColours
    // depends on that for its out-of-range marker.
    RGBQUAD q = Read<RGBQUAD>(table + 4 * i);
    return DWORD(q.rgbRed) << 16 | DWORD(q.rgbGreen) << 8 | q.rgbBlue;
}

// ---- RIFF ------------------------------------------------------------------
// The stream header as stored: its frame rectangle is four 16-bit values
// (some headers declare it a RECT, which is longer than the chunk).
struct StoredStreamHeader {
    // The fields add up to 12 + 4 + 32 + 8 = 56 bytes with no padding, so one Read of the whole
    // struct lines up with the stored chunk.
    DWORD fccType, fccHandler, dwFlags;
    WORD wPriority, wLanguage;
    DWORD dwInitialFrames, dwScale, dwRate, dwStart, dwLength, dwSuggestedBufferSize, dwQuality,
        dwSampleSize;
    short left, top, right, bottom;
};
// Read copies sizeof(T) bytes, and ParseLayout accepts the two header chunks only at these sizes.
// If either struct grew, reading it would run past its chunk or shift the fields.
static_assert(sizeof(StoredStreamHeader) == 56, "strh layout");
static_assert(sizeof(MainAVIHeader) == 56, "avih layout");

// Points into the parsed range and owns nothing, so copies are cheap and stay valid as long as the
// underlying bytes do.
struct Chunk {
    DWORD id = 0;
    // Stays 0 for ordinary chunks, which is what FindChunk's default argument matches.
    DWORD listType = 0;     // for RIFF and LIST chunks
    const BYTE *data = NULL;  // after the list type for lists
    DWORD size = 0;
    DWORD offset = 0;       // of the chunk header within the parsed range
};

// Splits a range into chunks (word-aligned); FALSE when a chunk overruns it
// or bytes are left over.
BOOL ParseChunks(const BYTE *data, DWORD size, std::vector<Chunk> *chunks) {
    // Chunks are appended without clearing the vector first, and those parsed before an error stay
    // in it, so the contents count only when the result is TRUE.
    DWORD pos = 0;
    while (pos < size) {
        if (size - pos < 8) return FALSE;
        Chunk c;
        c.id = Read<DWORD>(data + pos);
        DWORD length = Read<DWORD>(data + pos + 4);
        // Compares with what is left instead of computing pos + 8 + length, which could wrap
        // around for a length near 0xFFFFFFFF and let the chunk through.
        if (length > size - pos - 8) return FALSE;
        c.offset = pos;
        c.data = data + pos + 8;
        c.size = length;
        if (c.id == Fourcc("RIFF") || c.id == Fourcc("LIST")) {
            if (length < 4) return FALSE;
            // A list's length includes its four-byte type, so data and size are moved past it
            // here. The step to the next chunk below still uses the full stored length.
            c.listType = Read<DWORD>(c.data);
            c.data += 4;
            c.size -= 4;
        }
        chunks->push_back(c);
        // An odd length is followed by a pad byte that the length does not count: a chunk of 5
        // bytes takes 8 + 5 + 1 = 14. If the last pad byte is absent, pos ends one past size and
        // the final comparison fails.
        pos += 8 + length + (length & 1);
    }
    return pos == size;
}

// A malformed list is only a non-fatal failure, and the chunks read up to the error are still
// returned. Callers therefore assert on the chunks they need.
std::vector<Chunk> Children(const Chunk &list) {
    std::vector<Chunk> out;
    EXPECT_TRUE(ParseChunks(list.data, list.size, &out)) << "malformed list";
    return out;
}

// Returns the first match as a pointer into the caller's vector, so it must not outlive or survive
// a change to that vector. A LIST is found only when its type is given, since the default 0
// matches plain chunks.
const Chunk *FindChunk(const std::vector<Chunk> &chunks, DWORD id, DWORD listType = 0) {
    for (const Chunk &c : chunks)
        if (c.id == id && c.listType == listType) return &c;
    return NULL;
}

// ---- RLE8 ------------------------------------------------------------------
// Decodes one bottom-up RLE8 frame into rows (row 0 = the first stored row).
// Strict: every code must stay inside the frame, the data must end with end
// of bitmap exactly, and every pixel must be written (a key frame paints all).
BOOL DecodeRle8(const BYTE *data, DWORD size, int width, int height, std::vector<BYTE> *pixels,
                std::string *error) {
    // Index 0 is a valid colour, so the zero fill cannot show which pixels were skipped; the
    // separate written flags can.
    pixels->assign(size_t(width) * size_t(height), 0);
    std::vector<bool> written(pixels->size(), false);
    int x = 0, y = 0;
    DWORD pos = 0;
    auto put = [&](BYTE value) {
        // The row is checked as well as the column, because y may equal height once the last row
        // has been ended.
        if (x >= width || y >= height) return false;
        size_t i = size_t(y) * size_t(width) + size_t(x);
        (*pixels)[i] = value;
        written[i] = true;
        ++x;
        return true;
    };
    for (;;) {
        // pos never passes size, since each advance is checked first, so this unsigned subtraction
        // cannot wrap.
        if (size - pos < 2) { *error = "data ends without end of bitmap"; return FALSE; }
        BYTE count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                if (!put(value)) { *error = "encoded run overruns the row"; return FALSE; }
        } else if (value == 0) {
            // Ending the last row before end of bitmap is allowed, so y may reach height but not
            // pass it: with 50 rows, y = 50 is accepted and 51 is an error. A row ended early is
            // caught later by the written flags.
            x = 0;
            if (++y > height) { *error = "too many rows"; return FALSE; }
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            *error = "delta in a key frame";
            return FALSE;
        } else {
            // Values from 3 up announce that many literal pixels, padded to an even number of
            // bytes: 3 pixels occupy 4 bytes. The check covers the padding too, so both the reads
            // and the advance stay inside the data.
            DWORD padded = DWORD(value) + (value & 1);
            if (size - pos < padded) { *error = "absolute run overruns the data"; return FALSE; }
            for (int i = 0; i < value; ++i)
                if (!put(data[pos + i])) { *error = "absolute run overruns the row"; return FALSE; }
            pos += padded;
        }
    }
    if (pos != size) { *error = "bytes after end of bitmap"; return FALSE; }
    // Catches rows that ended short: if the first row stops after 79 of 80 pixels, index 79 is
    // reported.
    for (size_t i = 0; i < written.size(); ++i)
        if (!written[i]) { *error = "pixel " + std::to_string(i) + " never written"; return FALSE; }
    return TRUE;
}

// ---- The program's module --------------------------------------------------
class ProgramResources : public testing::Test {
protected:
    // The handle is static and declared in this base class, so the derived fixtures share it. It
    // is set before the first test of a suite, and SetUp then checks it for each test.
    static void SetUpTestSuite() { s_module = demotest::DemoResources(); }
    void SetUp() override {
        ASSERT_TRUE(s_module != NULL) << "cannot load the program as data; error " << GetLastError();
    }

    // Failure at any step gives an empty Blob instead of a test failure, so callers assert on data
    // before reading. Bitmap resources start at the BITMAPINFOHEADER, without the file header a
    // .bmp has.
    static Blob Resource(LPCWSTR type, int id) {
        Blob b;
        HRSRC found = FindResourceW(s_module, MAKEINTRESOURCEW(id), type);
        if (!found) return b;
        HGLOBAL loaded = LoadResource(s_module, found);
        b.data = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : NULL;
        b.size = b.data ? SizeofResource(s_module, found) : 0;
        return b;
    }

    static HMODULE s_module;
};
HMODULE ProgramResources::s_module = NULL;

// ---- The clip --------------------------------------------------------------
// The clip's parts, found by walking its chunks.
struct ClipLayout {
    Chunk riff;
    const BYTE *avih = NULL;
    std::vector<Chunk> streams;    // the strl lists
    const BYTE *strh = NULL;
    Chunk strf;
    Chunk movi;
    Chunk idx1;
    std::vector<Chunk> samples;    // the movi chunks, in order
};

class ClipResource : public ProgramResources {
protected:
    void SetUp() override {
        ProgramResources::SetUp();
        // A fatal assertion returns only from the function it stands in, so a failure in the base
        // SetUp has to be tested for here before the module is used.
        ASSERT_FALSE(HasFatalFailure());
        m_blob = Resource(L"AVI", 130);
        ASSERT_TRUE(m_blob.data != NULL) << "no AVI resource 130";
        ParseLayout();
    }

    void ParseLayout() {
        std::vector<Chunk> top;
        // Together with the count below, this requires a single RIFF chunk that fills the resource
        // exactly, so trailing bytes are an error.
        ASSERT_TRUE(ParseChunks(m_blob.data, m_blob.size, &top)) << "RIFF size does not match the resource";
        ASSERT_EQ(1u, top.size());
        m_clip.riff = top[0];
        ASSERT_EQ(Fourcc("RIFF"), m_clip.riff.id);
        ASSERT_EQ(Fourcc("AVI "), m_clip.riff.listType);

        std::vector<Chunk> parts = Children(m_clip.riff);
        const Chunk *hdrl = FindChunk(parts, Fourcc("LIST"), Fourcc("hdrl"));
        const Chunk *movi = FindChunk(parts, Fourcc("LIST"), Fourcc("movi"));
        const Chunk *idx1 = FindChunk(parts, Fourcc("idx1"));
        ASSERT_TRUE(hdrl && movi && idx1) << "hdrl, movi and idx1 are all needed";
        // Copied by value because the found pointers refer to the local parts vector, which is
        // gone when this function returns; the data pointers inside the copies refer to the
        // resource and stay valid.
        m_clip.movi = *movi;
        m_clip.idx1 = *idx1;

        std::vector<Chunk> header = Children(*hdrl);
        const Chunk *avih = FindChunk(header, Fourcc("avih"));
        ASSERT_TRUE(avih != NULL);
        ASSERT_EQ(56u, avih->size);
        m_clip.avih = avih->data;
        for (const Chunk &c : header)
            if (c.id == Fourcc("LIST") && c.listType == Fourcc("strl")) m_clip.streams.push_back(c);
        ASSERT_EQ(1u, m_clip.streams.size()) << "one stream only";

        std::vector<Chunk> stream = Children(m_clip.streams[0]);
        const Chunk *strh = FindChunk(stream, Fourcc("strh"));
        const Chunk *strf = FindChunk(stream, Fourcc("strf"));
        ASSERT_TRUE(strh && strf);
        ASSERT_EQ(sizeof(StoredStreamHeader), strh->size);
        m_clip.strh = strh->data;
        m_clip.strf = *strf;
        // A 40-byte header plus 16 palette entries of 4 bytes makes 104, so the header can be read
        // without a further check.
        ASSERT_GE(strf->size, 40u + 16 * 4);

        ASSERT_TRUE(ParseChunks(movi->data, movi->size, &m_clip.samples));
    }

    // Frame n decoded by our own reader.
    std::vector<BYTE> Frame(size_t n) {
        // The caller must keep n below the sample count. A decoding error is recorded without
        // stopping the test, so callers check HasFailure before they use the pixels.
        std::vector<BYTE> pixels;
        std::string error;
        EXPECT_TRUE(DecodeRle8(m_clip.samples[n].data, m_clip.samples[n].size, kClipWidth,
                               kClipHeight, &pixels, &error))
            << "frame " << n << ": " << error;
        return pixels;
    }

    Blob m_blob;
    ClipLayout m_clip;
};

TEST_F(ClipResource, MainHeaderDescribesTwentyNineFramesAtSixPerSecond) {
    const MainAVIHeader avih = Read<MainAVIHeader>(m_clip.avih);
    EXPECT_EQ(kClipMicroSecPerFrame, avih.dwMicroSecPerFrame);
    EXPECT_EQ(kClipFrames, avih.dwTotalFrames);
    EXPECT_EQ(1u, avih.dwStreams);
    EXPECT_EQ(DWORD(kClipWidth), avih.dwWidth);
    EXPECT_EQ(DWORD(kClipHeight), avih.dwHeight);
    EXPECT_NE(0u, avih.dwFlags & AVIF_HASINDEX);
}

TEST_F(ClipResource, OnlyStreamIsRle8VideoWithTheStandardPalette) {
    const StoredStreamHeader strh = Read<StoredStreamHeader>(m_clip.strh);
    EXPECT_EQ(streamtypeVIDEO, strh.fccType) << "no audio, only video";
    // With scale and rate both 0 the cross multiplication below would compare 0 with 0 and pass,
    // so zeros are ruled out first.
    ASSERT_NE(0u, strh.dwScale);
    ASSERT_NE(0u, strh.dwRate);
    // dwScale / dwRate seconds a frame = 166666 us.
    EXPECT_EQ(ULONGLONG(strh.dwScale) * 1000000u, ULONGLONG(strh.dwRate) * kClipMicroSecPerFrame);
    EXPECT_EQ(0u, strh.dwStart);
    EXPECT_EQ(kClipFrames, strh.dwLength);
    // The frame rectangle is left empty.
    EXPECT_EQ(0, strh.left);
    EXPECT_EQ(0, strh.top);
    EXPECT_EQ(0, strh.right);
    EXPECT_EQ(0, strh.bottom);

    const BITMAPINFOHEADER bih = Read<BITMAPINFOHEADER>(m_clip.strf.data);
    EXPECT_EQ(40u, bih.biSize);
    EXPECT_EQ(kClipWidth, bih.biWidth);
    EXPECT_EQ(kClipHeight, bih.biHeight) << "bottom-up";
    EXPECT_EQ(8, bih.biBitCount);
    EXPECT_EQ(DWORD(BI_RLE8), bih.biCompression);
    EXPECT_EQ(16u, bih.biClrUsed);
    // The palette is located by the stored biSize, and the check that it is 40 does not stop the
    // test, so the range is checked again before the entries are read.
    ASSERT_GE(m_clip.strf.size, bih.biSize + 16 * 4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kStandardPalette[i], PaletteColour(m_clip.strf.data + bih.biSize, i)) << "entry " << i;
}

TEST_F(ClipResource, IndexNamesEveryStoredFrameAsKeyFrame) {
    // Fatal, because the loop below indexes the samples by frame number.
    ASSERT_EQ(size_t(kClipFrames), m_clip.samples.size());
    for (const Chunk &s : m_clip.samples) EXPECT_EQ(Fourcc("00dc"), s.id);

    ASSERT_EQ(kClipFrames * sizeof(AVIINDEXENTRY), m_clip.idx1.size);
    for (DWORD i = 0; i < kClipFrames; ++i) {
        // Sample offsets start at 0 just after the list type, hence the 4 added below. If the
        // first sample holds 100 bytes, its entry says 4 and the second says 4 + 108 = 112. The
        // stored length leaves out the chunk header and any pad byte.
        AVIINDEXENTRY e = Read<AVIINDEXENTRY>(m_clip.idx1.data + i * sizeof(AVIINDEXENTRY));
        EXPECT_EQ(Fourcc("00dc"), e.ckid) << "entry " << i;
        EXPECT_NE(0u, e.dwFlags & AVIIF_KEYFRAME) << "entry " << i;
        // Offsets count from the movi list's type code.
        EXPECT_EQ(4 + m_clip.samples[i].offset, e.dwChunkOffset) << "entry " << i;
        EXPECT_EQ(m_clip.samples[i].size, e.dwChunkLength) << "entry " << i;
    }
}

// Frame 0's first stored pixel (bottom-left) is the colour the transparent
// animation control keys out, so it must be the backdrop: the colour that
// covers most of the frame, with the scene drawn in others.
TEST_F(ClipResource, FirstStoredPixelIsTheBackdropAndTheSceneMoves) {
    ASSERT_EQ(size_t(kClipFrames), m_clip.samples.size());
    std::vector<BYTE> first = Frame(0);
    ASSERT_FALSE(HasFailure());
    std::map<BYTE, int> counts;
    for (BYTE p : first) ++counts[p];
    BYTE backdrop = first[0];
    for (const auto &kv : counts) EXPECT_LE(kv.second, counts[backdrop]) << "colour " << int(kv.first);
    // At least half the frame: 2000 of 4000 pixels.
    EXPECT_GE(counts[backdrop], kClipWidth * kClipHeight / 2);
    EXPECT_GE(counts.size(), 3u) << "a scene in more than one colour";

    std::vector<BYTE> previous = first;
    for (size_t n = 1; n < kClipFrames; ++n) {
        std::vector<BYTE> frame = Frame(n);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(backdrop, frame[0]) << "frame " << n;
        EXPECT_NE(previous, frame) << "frame " << n << " repeats the one before";
        previous = frame;
    }
}

// Writes the clip to a temporary file for the file-based video functions.
class ClipFile : public ClipResource {
protected:
    void SetUp() override {
        ClipResource::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        wchar_t dir[MAX_PATH], file[MAX_PATH];
        ASSERT_NE(0u, GetTempPathW(MAX_PATH, dir));
        ASSERT_NE(0u, GetTempFileNameW(dir, L"vrt", 0, file));
        // GetTempFileNameW has already created the file, so the path is kept at once: TearDown
        // then deletes it even if a later step of SetUp fails. It is also why the file is opened
        // with CREATE_ALWAYS and not CREATE_NEW.
        m_path = file;
        HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        BOOL ok = WriteFile(h, m_blob.data, m_blob.size, &written, NULL);
        // Closed before the assertion, so that a failed write does not leave a handle open that
        // would block the deletion.
        CloseHandle(h);
        ASSERT_TRUE(ok && written == m_blob.size);
    }
    void TearDown() override {
        if (!m_path.empty()) DeleteFileW(m_path.c_str());
    }
    std::wstring m_path;
};

TEST_F(ClipFile, AviFileDecodesTheSameFramesAsTheStoredRle8) {
    AVIFileInit();
    PAVISTREAM stream = NULL;
    HRESULT hr = AVIStreamOpenFromFileW(&stream, m_path.c_str(), streamtypeVIDEO, 0,
                                        OF_READ | OF_SHARE_DENY_WRITE, NULL);
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(0, AVIStreamStart(stream));
    EXPECT_EQ(LONG(kClipFrames), AVIStreamLength(stream));
    AVISTREAMINFOW info = {};
    EXPECT_EQ(S_OK, AVIStreamInfoW(stream, &info, sizeof info));
    EXPECT_EQ(streamtypeVIDEO, info.fccType);

    PGETFRAME getFrame = AVIStreamGetFrameOpen(stream, NULL);
    EXPECT_TRUE(getFrame != NULL);
    for (LONG n = 0; getFrame && n < LONG(kClipFrames); ++n) {
        const BITMAPINFOHEADER *bih = static_cast<const BITMAPINFOHEADER *>(AVIStreamGetFrame(getFrame, n));
        ASSERT_TRUE(bih != NULL) << "frame " << n;
        ASSERT_EQ(8, bih->biBitCount) << "frame " << n;
        ASSERT_EQ(DWORD(BI_RGB), bih->biCompression);
        ASSERT_EQ(kClipWidth, bih->biWidth);
        ASSERT_EQ(kClipHeight, bih->biHeight);
        // For an 8-bit DIB a biClrUsed of 0 means the full 256 entries. The pixels follow the
        // colour table, so this count decides where they start.
        DWORD colours = bih->biClrUsed ? bih->biClrUsed : 256;
        const BYTE *bits = reinterpret_cast<const BYTE *>(bih) + bih->biSize + 4 * colours;
        // 80 is a multiple of 4: no row padding.
        std::vector<BYTE> theirs(bits, bits + kClipWidth * kClipHeight);
        // Both buffers hold the bottom row first, so they compare without flipping.
        std::vector<BYTE> ours = Frame(size_t(n));
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(ours, theirs) << "frame " << n << " decodes differently";
    }
    // Released in reverse order of opening: the frame decoder before its stream, and the stream
    // before the library is shut down.
    if (getFrame) AVIStreamGetFrameClose(getFrame);
    AVIStreamRelease(stream);
    AVIFileExit();
}

// The stock animation control opens the clip and takes its frame size.
TEST_F(ClipFile, StockAnimationControlOpensIt) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_ANIMATE_CLASS};
    InitCommonControlsEx(&icc);
    HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 200, 200, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(parent != NULL);
    // Created at 10 x 10 so that the size check below proves the control resized itself to the
    // clip. Without ACS_CENTER it takes the frame size on opening, and having no border, its
    // window rectangle equals that size.
    HWND animate = CreateWindowExW(0, ANIMATE_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                   NULL, NULL, NULL);
    ASSERT_TRUE(animate != NULL);
    EXPECT_TRUE(SendMessageW(animate, ACM_OPENW, 0, reinterpret_cast<LPARAM>(m_path.c_str())));
    RECT rc;
    GetWindowRect(animate, &rc);
    EXPECT_EQ(kClipWidth, rc.right - rc.left);
    EXPECT_EQ(kClipHeight, rc.bottom - rc.top);
    SendMessageW(animate, ACM_OPENW, 0, 0);  // close: releases the file
    DestroyWindow(parent);
}

// ---- Icon ------------------------------------------------------------------
#pragma pack(push, 2)
struct GroupIconEntry {
    // Packed to 2 bytes the entry is 14 bytes long, as stored; default packing would round it up
    // to 16 and misplace every entry after the first. Two images make a directory of 6 + 2 * 14 =
    // 34 bytes.
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, GroupIcon128HoldsSixteenColour32And16PixelImages) {
    Blob group = Resource(RT_GROUP_ICON, 128);
    ASSERT_TRUE(group.data != NULL) << "no group icon 128";
    ASSERT_GE(group.size, 6u);
    EXPECT_EQ(0, Read<WORD>(group.data));
    EXPECT_EQ(1, Read<WORD>(group.data + 2)) << "type: icon";
    WORD count = Read<WORD>(group.data + 4);
    ASSERT_EQ(2, count);
    ASSERT_EQ(6u + count * sizeof(GroupIconEntry), group.size);

    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry e = Read<GroupIconEntry>(group.data + 6 + i * sizeof(GroupIconEntry));
        // The width is a single byte, and 0 stands for 256.
        int side = e.width ? e.width : 256;
        sizes.insert(side);
        SCOPED_TRACE("image " + std::to_string(side));
        EXPECT_EQ(e.width, e.height);
        EXPECT_EQ(16, e.colourCount);
        EXPECT_EQ(4, e.bitCount);

        Blob image = Resource(RT_ICON, e.id);
        ASSERT_TRUE(image.data != NULL);
        EXPECT_EQ(e.bytesInRes, image.size);
        const BITMAPINFOHEADER bih = Read<BITMAPINFOHEADER>(image.data);
        EXPECT_EQ(side, bih.biWidth);
        EXPECT_EQ(2 * side, bih.biHeight) << "colour image and AND mask";
        EXPECT_EQ(4, bih.biBitCount);
        EXPECT_EQ(DWORD(BI_RGB), bih.biCompression);

        // Colour bits, then the AND mask: the mask neither all clear nor all
        // set, black under every masked pixel (else the screen shows through
        // inverted), the picture in several colours.
        const DWORD colourStride = ((side * 4 + 31) / 32) * 4;
        // Rows of both parts are padded to 4 bytes. At 16 pixels a colour row takes 8 bytes and a
        // mask row 4, so the image is 104 + 12 * 16 = 296 bytes; at 32 pixels it is 104 + 20 * 32
        // = 744.
        const DWORD maskStride = ((side + 31) / 32) * 4;
        const DWORD bitsAt = bih.biSize + 16 * 4;
        ASSERT_EQ(bitsAt + (colourStride + maskStride) * side, image.size);
        std::set<int> colours;
        int transparent = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Two pixels share a byte, the left one in the high half, while the mask has one
                // bit a pixel with the leftmost highest. For x = 5 that is the low half of byte 2
                // and mask bit 0x04 of byte 0.
                BYTE pair = image.data[bitsAt + y * colourStride + x / 2];
                bool masked = (image.data[bitsAt + colourStride * side + y * maskStride + x / 8] &
                               (0x80 >> (x % 8))) != 0;
                int index = x % 2 ? pair & 0x0F : pair >> 4;
                if (masked) {
                    ++transparent;
                    EXPECT_EQ(0, index) << "masked pixel " << x << ", " << y << " (bottom-up)";
                } else {
                    colours.insert(index);
                }
            }
        }
        EXPECT_GT(transparent, 0);
        EXPECT_LT(transparent, side * side / 2);
        EXPECT_GE(colours.size(), 4u);

        HICON icon = CreateIconFromResourceEx(const_cast<BYTE *>(image.data), image.size, TRUE,
                                              0x00030000, side, side, LR_DEFAULTCOLOR);
        EXPECT_TRUE(icon != NULL) << "the system cannot make an icon of it";
        if (icon) DestroyIcon(icon);
    }
    // A set drops duplicates, so two images of the same size would also fail here.
    EXPECT_EQ((std::set<int>{16, 32}), sizes);

    // The system picks each size from the directory.
    EXPECT_NE(0, LookupIconIdFromDirectoryEx(const_cast<BYTE *>(group.data), TRUE, 32, 32, LR_DEFAULTCOLOR));
    EXPECT_NE(0, LookupIconIdFromDirectoryEx(const_cast<BYTE *>(group.data), TRUE, 16, 16, LR_DEFAULTCOLOR));
}

// ---- Bitmaps ---------------------------------------------------------------
struct BitmapCase {
    int id;
    int width, height;
    bool masked;   // white is the image list's mask colour
};

// The pixels of a 4-bit DIB resource as 0xRRGGBB, top row first.
std::vector<DWORD> BitmapColours(const Blob &blob, const BITMAPINFOHEADER &bih) {
    std::vector<DWORD> out;
    // For a 4-bit DIB a biClrUsed of 0 means all 16 entries. A smaller table makes some indexes
    // invalid; those become 0xFFFFFFFF, which no palette colour can equal because its top byte is
    // zero.
    int colours = bih.biClrUsed ? int(bih.biClrUsed) : 16;
    const BYTE *table = blob.data + bih.biSize;
    const BYTE *bits = table + 4 * colours;
    const DWORD stride = ((bih.biWidth * 4 + 31) / 32) * 4;
    // Assumes a positive height, meaning rows stored bottom first, and walks them backwards to put
    // the top row first. Nothing is checked against the blob's size, so the header must describe
    // the data correctly.
    for (int y = bih.biHeight - 1; y >= 0; --y) {
        for (int x = 0; x < bih.biWidth; ++x) {
            BYTE pair = bits[y * stride + x / 2];
            int index = x % 2 ? pair & 0x0F : pair >> 4;
            out.push_back(index < colours ? PaletteColour(table, index) : 0xFFFFFFFFu);
        }
    }
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BitmapCase; otherwise a failing parameter would be printed as raw bytes.
void PrintTo(const BitmapCase &c, std::ostream *os) {
    *os << "bitmap " << c.id << ", " << c.width << " x " << c.height;
}

class BitmapResource : public ProgramResources, public testing::WithParamInterface<BitmapCase> {};

TEST_P(BitmapResource, IsSixteenColourDibOfItsSize) {
    const BitmapCase &c = GetParam();
    Blob blob = Resource(RT_BITMAP, c.id);
    ASSERT_TRUE(blob.data != NULL) << "no bitmap " << c.id;
    ASSERT_GE(blob.size, 40u);
    const BITMAPINFOHEADER bih = Read<BITMAPINFOHEADER>(blob.data);
    EXPECT_EQ(40u, bih.biSize);
    EXPECT_EQ(c.width, bih.biWidth);
    EXPECT_EQ(c.height, bih.biHeight);
    EXPECT_EQ(4, bih.biBitCount);
    EXPECT_EQ(DWORD(BI_RGB), bih.biCompression);
    ASSERT_TRUE(bih.biClrUsed == 0 || bih.biClrUsed == 16);
    const DWORD stride = ((c.width * 4 + 31) / 32) * 4;
    // For 48 x 48 this is 104 + 24 * 48 = 1256 bytes, for 32 x 16 it is 104 + 16 * 16 = 360. It is
    // fatal because BitmapColours reads that many bytes unchecked.
    ASSERT_EQ(bih.biSize + 16 * 4 + stride * c.height, blob.size);

    std::vector<DWORD> pixels = BitmapColours(blob, bih);
    std::set<DWORD> used(pixels.begin(), pixels.end());
    EXPECT_EQ(0u, used.count(0xFFFFFFFFu)) << "index past the colour table";
    EXPECT_GE(used.size(), 3u) << "a picture, not a blank";
    if (c.masked) {
        size_t white = size_t(std::count(pixels.begin(), pixels.end(), DWORD(0xFFFFFF)));
        EXPECT_GT(white, 0u) << "no white to mask out";
        // Of 512 pixels, at most 459 may be white.
        EXPECT_LT(white, pixels.size() * 9 / 10) << "hardly anything left after masking";
    }

    // The system loads it as a bitmap of that size.
    HBITMAP loaded = static_cast<HBITMAP>(LoadImageW(s_module, MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0,
                                                     LR_CREATEDIBSECTION));
    ASSERT_TRUE(loaded != NULL);
    BITMAP bm;
    ASSERT_NE(0, GetObjectW(loaded, sizeof bm, &bm));
    EXPECT_EQ(c.width, bm.bmWidth);
    EXPECT_EQ(c.height, bm.bmHeight);
    DeleteObject(loaded);
}

INSTANTIATE_TEST_SUITE_P(Program, BitmapResource,
                         testing::Values(BitmapCase{129, 48, 48, false}, BitmapCase{139, 32, 16, true},
                                         BitmapCase{140, 32, 16, true}, BitmapCase{141, 32, 16, true},
                                         BitmapCase{142, 32, 16, true}, BitmapCase{143, 32, 16, true},
                                         BitmapCase{144, 32, 16, true}),
                         [](const testing::TestParamInfo<BitmapCase> &info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the name is built from the id alone and ids must not
                             // repeat in the list.
                             return "Bitmap" + std::to_string(info.param.id);
                         });

// Each tree category's selected image differs visibly from its normal one,
// and the categories differ from each other.
TEST_F(ProgramResources, TreeImagesAreSixDistinctPictures) {
    std::vector<std::vector<DWORD>> images;
    for (int id = 139; id <= 144; ++id) {
        Blob blob = Resource(RT_BITMAP, id);
        ASSERT_TRUE(blob.data != NULL) << "no bitmap " << id;
        images.push_back(BitmapColours(blob, Read<BITMAPINFOHEADER>(blob.data)));
    }
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) {
            size_t differing = 0;
            // The same k indexes both images, so all six need equal pixel counts; the bitmap suite
            // expects 32 x 16 for each of these ids. Each of the 15 pairs must then differ in at
            // least 51 of 512 pixels, compared by colour and not by palette index.
            for (size_t k = 0; k < images[i].size(); ++k) differing += images[i][k] != images[j][k];
            EXPECT_GE(differing, images[i].size() / 10) << "bitmaps " << 139 + i << " and " << 139 + j;
        }
    }
}

}  // namespace
