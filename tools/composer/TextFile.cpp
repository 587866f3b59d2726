// See TextFile.h.
#include "tools/composer/TextFile.h"

#include <fstream>
#include <sstream>

namespace composer {

namespace {

// A comment begins with a '#' that starts a word, so sharps (C#4, F#m) stay notes.
size_t commentStart(const std::string& text) {
    // Finds the first '#' at the start of the line or after a space or tab; in "C#4 F4 # verse"
    // the '#' of C#4 follows 'C' and is skipped, so the comment starts at index 7.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t'))
            return i;
    // With no comment, text.size() makes the erase below remove nothing.
    return text.size();
}

} // namespace

CTextFile::CTextFile(const std::string& path) : mPath(path) {
    std::ifstream in(path);
    if (!in)
        throw ScoreError(path + ": cannot open the file");
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // The comment goes before indentation and words are judged, so a line holding only a
        // comment is left empty.
        text.erase(commentStart(text));
        TextLine line;
        line.number = number;
        line.indented = !text.empty() && (text[0] == ' ' || text[0] == '\t');
        std::istringstream words(text);
        std::string word;
        while (words >> word)
            line.words.push_back(word);
        // Blank and comment-only lines are dropped, but number still counted them, so later lines
        // keep their true line numbers.
        if (!line.words.empty())
            mLines.push_back(std::move(line));
    }
}

void CTextFile::fail(const TextLine& line, const std::string& message) const {
    throw ScoreError(mPath + ":" + std::to_string(line.number) + ": " + message);
}

std::vector<std::string> splitString(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline yields no field for a trailing separator, so "a:" would give only {"a"}; this adds
    // the empty last field. Empty text gives no parts at all.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

double parseNumber(const std::string& text) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // used is 0 when stod threw; the size check also rejects trailing text, as in "12x".
    if (used == 0 || used != text.size())
        throw std::invalid_argument("'" + text + "' is not a number");
    return v;
}

int parseInteger(const std::string& text) {
    size_t used = 0;
    int v = 0;
    try {
        // Base 0 lets the prefix choose: "0x1F" is 31 and "010" is octal 8.
        v = std::stoi(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw std::invalid_argument("'" + text + "' is not a whole number");
    return v;
}

} // namespace composer
