// The Windows clipboard as any other Windows program sees it.
//
//   clipboard get         prints the clipboard's text, CR, LF, backslash and
//                         every unit outside printable ASCII escaped (\r, \n,
//                         \\, \uXXXX), so a script can tell line breaks apart
//   clipboard set TEXT    puts TEXT there, with the same escapes undone
//
// Exit status 0 on success, 1 when the clipboard cannot be opened or holds no
// text, 2 on a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool OpenWithRetries() {
    // Another program may hold the clipboard for a moment.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (OpenClipboard(nullptr)) return true;
        Sleep(100);
    }
    std::fprintf(stderr, "clipboard: cannot open the clipboard\n");
    return false;
}

int Get() {
    if (!OpenWithRetries()) return 1;
    int status = 1;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            std::string out;
            for (const wchar_t* unit = text; *unit != 0; ++unit) {
                const unsigned code = static_cast<unsigned>(*unit);
                if (code == '\r') {
                    out += "\\r";
                } else if (code == '\n') {
                    out += "\\n";
                } else if (code == '\\') {
                    out += "\\\\";
                } else if (code >= 0x20 && code < 0x7F) {
                    out += static_cast<char>(code);
                } else {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
                    out += escaped;
                }
            }
            GlobalUnlock(data);
            std::printf("%s\n", out.c_str());
            status = 0;
        }
    } else {
        std::fprintf(stderr, "clipboard: no text on the clipboard\n");
    }
    CloseClipboard();
    return status;
}

std::wstring Unescape(const char* text) {
    std::wstring units;
    for (const char* c = text; *c != 0; ++c) {
        if (*c != '\\' || c[1] == 0) {
            units += static_cast<wchar_t>(static_cast<unsigned char>(*c));
            continue;
        }
        ++c;
        if (*c == 'r') {
            units += L'\r';
        } else if (*c == 'n') {
            units += L'\n';
        } else if (*c == 'u' && std::strlen(c) >= 5) {
            units += static_cast<wchar_t>(std::strtoul(std::string(c + 1, 4).c_str(), nullptr, 16));
            c += 4;
        } else {
            units += static_cast<wchar_t>(*c);
        }
    }
    return units;
}

int Set(const char* escaped) {
    const std::wstring units = Unescape(escaped);
    const SIZE_T bytes = (units.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) return 1;
    std::memcpy(GlobalLock(memory), units.c_str(), bytes);
    GlobalUnlock(memory);
    if (!OpenWithRetries()) {
        GlobalFree(memory);
        return 1;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!placed) {
        GlobalFree(memory);
        std::fprintf(stderr, "clipboard: the text was not taken\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && std::strcmp(argv[1], "get") == 0) return Get();
    if (argc == 3 && std::strcmp(argv[1], "set") == 0) return Set(argv[2]);
    std::fprintf(stderr, "usage: clipboard get | clipboard set TEXT\n");
    return 2;
}
