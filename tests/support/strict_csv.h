// A strict RFC 4180 reader for the tests: the check of what the CSV
// writers give, independent of the tolerant reader of a study's cases.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zef::testing {

// A strict RFC 4180 reader, the check of what the writer gives: records end
// in CR LF, a quote only around a field or doubled inside one; false when
// the text is not well-formed.
inline bool parse_csv(std::string_view text, std::vector<std::vector<std::string>>& records) {
    records.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        std::vector<std::string> rec;
        while (true) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                ++i;
                while (true) {
                    if (i >= text.size()) return false;
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += text[i++];
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    if (text[i] == '"') return false;
                    field += text[i++];
                }
            }
            rec.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        if (text.substr(i, 2) != "\r\n") return false;
        i += 2;
        records.push_back(std::move(rec));
    }
    return true;
}

}  // namespace zef::testing
