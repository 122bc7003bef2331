#pragma once

// The Unicode Consortium's GraphemeBreakTest.txt read into texts and their
// boundaries, for the cluster tests and for Reverse's.

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace break_test_file {

struct BreakCase {
    int line;
    std::u16string text;
    std::vector<std::size_t> boundaries;  // unit offsets, 0 and size() included
    std::string source;
};

inline void Append(std::u16string& text, char32_t c) {
    if (c >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        text += static_cast<char16_t>(c);
    }
}

// "÷ 0020 × 0308 ÷ 0020 ÷	# comment": code points in hex, ÷ where a
// cluster ends, × where it does not.
inline std::vector<BreakCase> ReadCases(const std::string& path) {
    std::vector<BreakCase> cases;
    std::ifstream file(path);
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        const std::string data = line.substr(0, line.find('#'));
        std::istringstream words(data);
        BreakCase one{number, {}, {}, line};
        std::string word;
        while (words >> word) {
            if (word == "\xC3\xB7") {  // ÷
                one.boundaries.push_back(one.text.size());
            } else if (word != "\xC3\x97") {  // not ×
                Append(one.text, static_cast<char32_t>(std::stoul(word, nullptr, 16)));
            }
        }
        if (!one.boundaries.empty()) cases.push_back(std::move(one));
    }
    return cases;
}

}  // namespace break_test_file
