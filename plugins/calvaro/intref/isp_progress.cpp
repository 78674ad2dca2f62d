#include "calvaro/intref/isp_progress.h"

#include "core/text_helpers.h"

#include <cctype>
#include <strings.h>

namespace {

constexpr size_t LINE_CHARS = 127;

bool contains_nocase(const std::string& text, const char* pattern) { return stristr(text.c_str(), pattern) != nullptr; }

}  // namespace

void ISP_PROGRESS::text(int level, const std::string& text)
{
    if (level >= 3) {
        complete_seen_ = text.find("complete") != std::string::npos;
        return;
    }
    if (complete_seen_ && !text.empty() && text[0] == '\n') {
        complete_seen_ = false;
        return;
    }
    if (contains_nocase(text, "syst:isp") || contains_nocase(text, "answer"))
        return;
    std::string piece = text.substr(0, 255);
    if (contains_nocase(piece, "Programming and verifying") && !piece.empty() && piece.back() == ' ') {
        programming_ = true;
        piece += '\n';
    } else if (programming_ && strcasecmp(piece.c_str(), "Done\n") == 0) {
        programming_ = false;
        return;
    }
    line_piece(contains_nocase(piece, "Synchronizing") ? "Synchronizing..." : piece);
}

void ISP_PROGRESS::line_piece(const std::string& text)
{
    const std::string piece = text.substr(0, LINE_CHARS);
    if (piece.empty())
        return;
    const char last = piece.back();
    size_t begin = 0, end = piece.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(piece[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(piece[end - 1])))
        --end;
    std::string trimmed = piece.substr(begin, end - begin);
    if (last == ' ')
        trimmed += ' ';
    if (line_.size() >= LINE_CHARS)
        line_.clear();
    line_ = (line_ + trimmed).substr(0, LINE_CHARS);
    if (last == '\n') {
        sink_(line_);
        line_.clear();
    }
}
