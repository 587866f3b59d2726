// Line reader for the score and instrument files: strips comments (from a '#' that starts a word,
// so C#4 stays a note), remembers each line's number and whether it was indented (a continuation),
// and formats errors as "file:line: message". It knows nothing of the notation itself.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace composer {

// Every mistake in a score file is reported with this; the message names file and line.
class ScoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TextLine {
    int number = 0;
    bool indented = false;
    std::vector<std::string> words;
};

class CTextFile {
public:
    // Reads the whole file; throws ScoreError when it cannot be opened.
    explicit CTextFile(const std::string& path);

    const std::string& path() const { return mPath; }
    const std::vector<TextLine>& lines() const { return mLines; }
    [[noreturn]] void fail(const TextLine& line, const std::string& message) const;

private:
    std::string mPath;
    std::vector<TextLine> mLines;
};

// Splits "a:b:c" at the separator.
std::vector<std::string> splitString(const std::string& text, char separator);
// Parses a whole string as a number; throws std::invalid_argument otherwise.
double parseNumber(const std::string& text);
int parseInteger(const std::string& text);

} // namespace composer
