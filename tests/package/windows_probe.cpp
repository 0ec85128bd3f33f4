// Reads, as Windows itself reads them, what the installer's tests check:
//
//   windows_probe shortcut FILE.lnk   target|arguments|working folder
//   windows_probe version FILE.exe    the version strings, one "name=value" a
//                                     line, found through the Translation entry
//   windows_probe icons FILE.exe      the program icon's images: "side png|bmp"
//   windows_probe manifest FILE.exe   the manifest resource (type 24, id 1)
//
// Output is UTF-8; the exit code is 1 when the file lacks what was asked for.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <windows.h>

namespace {

// Converts a null-terminated wide string to UTF-8. The first call measures the size including the
// terminator, e.g. 3 for L"ab"; the second fills the buffer, and resizing to strlen drops the
// terminator. If measuring fails, size is 0, the buffer stays one zero byte and the result is
// empty.
std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string made(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, made.data(), size, nullptr, nullptr);
    made.resize(std::strlen(made.c_str()));
    return made;
}

int shortcut(const wchar_t* file) {
    // A successful CoInitializeEx is paired with the CoUninitialize below; a failure returns 1
    // before any COM object is made.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    IShellLinkW* link = nullptr;
    IPersistFile* persist = nullptr;
    int status = 1;
    // The chain stops at the first failing step, so a missing or unreadable .lnk leaves status 1
    // and prints nothing; whichever interfaces were obtained are released below.
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
        SUCCEEDED(persist->Load(file, STGM_READ))) {
        wchar_t target[MAX_PATH] = {};
        wchar_t arguments[1024] = {};
        wchar_t folder[MAX_PATH] = {};
        // SLGP_RAWPATH asks for the target as stored, without expanding environment variables; the
        // buffers start zeroed, so a getter that fails prints an empty field.
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, 1024);
        link->GetWorkingDirectory(folder, MAX_PATH);
        std::printf("%s|%s|%s\n", utf8(target).c_str(), utf8(arguments).c_str(),
                    utf8(folder).c_str());
        // Success needs a target: an empty target gives exit code 1 although the line was printed.
        status = target[0] ? 0 : 1;
    }
    if (persist) {
        persist->Release();
    }
    if (link) {
        link->Release();
    }
    CoUninitialize();
    return status;
}

int version(const wchar_t* file) {
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or cannot be read.
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) {
        return 1;
    }
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(file, 0, size, block.data())) {
        return 1;
    }
    // The strings are looked up under the language and code page that the
    // Translation entry names, as Explorer and Task Manager do.
    struct Translation {
        WORD language;
        WORD code_page;
    };
    Translation* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(Translation)) {
        return 1;
    }
    // Each word prints as four hex digits, language first: language 0x0409 and code page 0x04b0
    // give 040904b0, the same key used in every string path below.
    std::printf("Translation=%04x%04x\n", translation->language, translation->code_page);
    const wchar_t* names[] = {L"CompanyName",  L"FileDescription", L"FileVersion",
                              L"InternalName", L"LegalCopyright",  L"OriginalFilename",
                              L"ProductName",  L"ProductVersion"};
    for (const wchar_t* name : names) {
        wchar_t path[128];
        // Builds e.g. \StringFileInfo\040904b0\CompanyName from the first Translation pair only; a
        // name absent under that key is skipped silently and does not change the exit code.
        std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
                      translation->code_page, name);
        wchar_t* value = nullptr;
        UINT chars = 0;
        if (VerQueryValueW(block.data(), path, reinterpret_cast<void**>(&value), &chars) && value) {
            std::printf("%s=%s\n", utf8(name).c_str(), utf8(value).c_str());
        }
    }
    return 0;
}

// GRPICONDIR and its entries, as resources store them.
#pragma pack(push, 2)
struct GroupEntry {
    // Packed to 2 bytes, the entry is 14 bytes, as in the resource; natural alignment would pad it
    // to 16 and misplace every later entry.
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bits;
    // bytes is the image's size; id names the RT_ICON resource that holds the image.
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    // Six bytes, followed directly by count entries.
    WORD reserved;
    WORD type;
    WORD count;
};
#pragma pack(pop)

// Finds, loads and locks one resource; size is written only when the resource is found, and null
// comes back when any step fails.
const void* resource(HMODULE module, LPCWSTR type, LPCWSTR name, DWORD* size) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) {
        return nullptr;
    }
    *size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    return loaded ? LockResource(loaded) : nullptr;
}

// Stores the first group name through found and returns FALSE to stop the enumeration there. An
// integer id is kept as the pointer itself; a string name is copied with _wcsdup.
BOOL CALLBACK first_name(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) {
    *reinterpret_cast<LPWSTR*>(found) = IS_INTRESOURCE(name) ? name : _wcsdup(name);
    return FALSE;
}

int icons(const wchar_t* file) {
    // Loaded as a data file, the module is used only for its resources; none of its code runs.
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        return 1;
    }
    LPWSTR group_name = nullptr;
    // The enumeration's result is ignored; whether a group was found shows in group_name staying
    // null or not.
    EnumResourceNamesW(module, MAKEINTRESOURCEW(14), first_name,
                       reinterpret_cast<LONG_PTR>(&group_name)); // RT_GROUP_ICON
    DWORD size = 0;
    const auto* header = group_name ? static_cast<const GroupHeader*>(
                                          resource(module, MAKEINTRESOURCEW(14), group_name, &size))
                                    : nullptr;
    if (!header || size < sizeof(GroupHeader) ||
        size < sizeof(GroupHeader) + header->count * sizeof(GroupEntry)) {
        return 1;
    }
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    for (WORD i = 0; i < header->count; ++i) {
        DWORD image_size = 0;
        const auto* image = static_cast<const unsigned char*>(
            resource(module, MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entries[i].id), &image_size));
        const bool png =
            image && image_size >= 8 && std::memcmp(image, "\x89PNG\r\n\x1a\n", 8) == 0;
        // A width byte of 0 stands for 256; a missing image still prints a line and does not
        // change the exit code.
        std::printf("%d %s\n", entries[i].width == 0 ? 256 : entries[i].width,
                    image ? (png ? "png" : "bmp") : "missing");
    }
    return 0;
}

int manifest(const wchar_t* file) {
    HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    DWORD size = 0;
    const void* text =
        module ? resource(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), &size) : nullptr;
    if (!text) {
        return 1;
    }
    std::fwrite(text, 1, size, stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Exit code 2 marks a wrong argument count or an unknown command, apart from 1, which means
    // the file lacked what was asked for.
    if (argc != 3) {
        std::fprintf(stderr, "usage: windows_probe shortcut|version|icons|manifest FILE\n");
        return 2;
    }
    const std::wstring what = argv[1];
    if (what == L"shortcut") {
        return shortcut(argv[2]);
    }
    if (what == L"version") {
        return version(argv[2]);
    }
    if (what == L"icons") {
        return icons(argv[2]);
    }
    if (what == L"manifest") {
        return manifest(argv[2]);
    }
    return 2;
}
