/*
 * Walks a dialog template's bytes with a bounds-checked cursor and collects its style, caption and
 * class names, in the classic and the extended layout alike. ReadDialogTemplate has to succeed
 * first: FindMissingClasses checks the class names it gathered against the registered ones, and
 * MakeTopLevelTemplate patches a copy of the same bytes at the style offset it noted. A read past
 * the end is not reported where it happens; it sets a sticky failure in the reader, which the
 * parser tests once per control and again at the end.
 */
#include "dlgtmpl.h"

#include <string.h>

namespace {

// The predefined control classes a template may name by ordinal.
const struct {
    WORD ordinal;
    const wchar_t *name;
} PREDEFINED_CLASSES[] = {
    { 0x0080, L"Button" },  { 0x0081, L"Edit" },      { 0x0082, L"Static" },
    { 0x0083, L"ListBox" }, { 0x0084, L"ScrollBar" }, { 0x0085, L"ComboBox" },
};

// Keeps m_pos <= m_size, so m_size - m_pos cannot wrap. After a failed read or skip the position
// stays put and later reads yield 0 or empty strings; values count only while Ok() is TRUE.
class TemplateReader {
public:
    TemplateReader(const BYTE *data, DWORD size) : m_data(data), m_size(size), m_pos(0), m_ok(TRUE) {}

    BOOL Ok() const { return m_ok; }
    DWORD Position() const { return m_pos; }

    WORD Word()
    {
        WORD value = 0;
        Read(&value, sizeof(value));
        return value;
    }
    DWORD Dword()
    {
        DWORD value = 0;
        Read(&value, sizeof(value));
        return value;
    }
    void Skip(DWORD count)
    {
        if (!m_ok || count > m_size - m_pos)
            m_ok = FALSE;
        else
            m_pos += count;
    }
    // Position 5 skips 3 bytes to 8; position 8 skips none.
    void AlignDword() { Skip(((m_pos + 3) & ~3u) - m_pos); }

    // A NUL-terminated UTF-16 string.
    std::wstring String()
    {
        std::wstring text;
        for (;;) {
            // Past the end Word() gives 0 and clears m_ok, so a string without a terminator ends
            // the loop too.
            WORD c = Word();
            if (!m_ok || c == 0)
                break;
            text += static_cast<wchar_t>(c);
        }
        return text;
    }
    // A name or an ordinal: 0 none, 0xFFFF an ordinal follows, else a string.
    // Ordinals come back as "#n"; *ordinal receives it (0 for strings).
    std::wstring NameOrOrdinal(WORD *ordinal)
    {
        *ordinal = 0;
        if (!m_ok || m_size - m_pos < sizeof(WORD)) {
            m_ok = FALSE;
            return std::wstring();
        }
        // Peeks without moving, because an ordinary string starts with this very character and
        // String() has to read it again.
        WORD first;
        memcpy(&first, m_data + m_pos, sizeof(first));
        if (first == 0) {
            Skip(sizeof(WORD));
            return std::wstring();
        }
        if (first == 0xFFFF) {
            Skip(sizeof(WORD));
            *ordinal = Word();
            return L"#" + std::to_wstring(*ordinal);
        }
        return String();
    }

private:
    void Read(void *out, DWORD count)
    {
        if (!m_ok || count > m_size - m_pos) {
            m_ok = FALSE;
            return;
        }
        memcpy(out, m_data + m_pos, count);
        m_pos += count;
    }

    const BYTE *m_data;
    DWORD m_size;
    DWORD m_pos;
    BOOL m_ok;
};

std::wstring ClassName(const std::wstring &name, WORD ordinal)
{
    // 0x0080 becomes "Button"; names given as strings arrive with ordinal 0 and pass through.
    if (!ordinal)
        return name;
    for (const auto &c : PREDEFINED_CLASSES)
        if (c.ordinal == ordinal)
            return c.name;
    return name;  // "#n": no such predefined class
}

}  // namespace

BOOL ReadDialogTemplate(const BYTE *data, DWORD size, DIALOGTEMPLATEINFO *info)
{
    if (!data || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = DIALOGTEMPLATEINFO();
    TemplateReader reader(data, size);
    WORD version = reader.Word();
    WORD signature = reader.Word();
    info->extended = version == 1 && signature == 0xFFFF;
    WORD count;
    if (info->extended) {
        reader.Dword();  // help id
        reader.Dword();  // extended style
        info->styleOffset = reader.Position();
        info->style = reader.Dword();
    } else {
        // A classic template has no version words: the four bytes just read were its style. A
        // fresh reader takes them again and replaces the first, leaving the position at 4.
        TemplateReader header(data, size);
        info->styleOffset = 0;
        info->style = header.Dword();
        reader = header;
        reader.Dword();  // extended style
    }
    count = reader.Word();
    reader.Skip(4 * sizeof(short));  // x, y, cx, cy
    WORD ordinal;
    reader.NameOrOrdinal(&ordinal);  // menu
    info->dialogClass = reader.NameOrOrdinal(&ordinal);
    info->caption = reader.String();
    if (info->style & DS_SETFONT) {
        reader.Word();  // point size
        if (info->extended) {
            reader.Word();  // weight
            reader.Skip(2);  // italic, character set
        }
        reader.String();
    }
    // Testing Ok() here stops a damaged count from adding up to 65535 empty classes.
    for (WORD i = 0; i < count && reader.Ok(); ++i) {
        reader.AlignDword();
        // help id, extended style, style, x, y, cx, cy, 32-bit id; or
        // style, extended style, x, y, cx, cy, 16-bit id.
        reader.Skip(info->extended ? 24 : 18);
        std::wstring name = reader.NameOrOrdinal(&ordinal);
        info->classes.push_back(ClassName(name, ordinal));
        reader.NameOrOrdinal(&ordinal);  // text or resource ordinal
        WORD extra = reader.Word();
        reader.Skip(extra);
    }
    if (!reader.Ok()) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}

std::vector<std::wstring> FindMissingClasses(const DIALOGTEMPLATEINFO &info)
{
    std::vector<std::wstring> names = info.classes;
    if (!info.dialogClass.empty())
        names.insert(names.begin(), info.dialogClass);
    std::vector<std::wstring> missing;
    HINSTANCE self = GetModuleHandleW(NULL);
    for (const std::wstring &name : names) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        // Names starting with "#" are unresolved ordinals and count as missing without a lookup.
        bool known = !name.empty() && name[0] != L'#' && GetClassInfoExW(self, name.c_str(), &wc);
        if (known)
            continue;
        bool listed = false;
        // Window class names ignore case, so "MyClass" and "MYCLASS" are listed once.
        for (const std::wstring &m : missing)
            listed = listed || _wcsicmp(m.c_str(), name.c_str()) == 0;
        if (!listed)
            missing.push_back(name);
    }
    return missing;
}

std::vector<BYTE> MakeTopLevelTemplate(const BYTE *data, DWORD size, const DIALOGTEMPLATEINFO &info)
{
    // DWORD-sized and padded, so that the dialog manager reads nothing past it.
    std::vector<BYTE> copy((size + 3) / 4 * 4 + 16, 0);
    // The buffer outgrows the data: 10 bytes of template get 12 + 16 = 28, the rest zero.
    memcpy(copy.data(), data, size);
    DWORD style = info.style & ~WS_DISABLED;
    if (style & (WS_CHILD | DS_CONTROL))
        style = (style & ~(WS_CHILD | DS_CONTROL)) | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Relies on info coming from a successful read of these same bytes, which puts the four style
    // bytes inside the copy.
    memcpy(copy.data() + info.styleOffset, &style, sizeof(style));
    return copy;
}
