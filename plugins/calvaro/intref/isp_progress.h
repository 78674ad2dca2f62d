// Turns the module programmer's console output into a few progress lines: pieces collect into one
// line of up to 127 characters that is shown when a piece ends in a newline; the programmer's
// chatter (its own command echo, answers, the trailing "Done") is dropped.
#pragma once

#include <functional>
#include <string>

class ISP_PROGRESS {
public:
    using SINK = std::function<void(const std::string& line)>;

    explicit ISP_PROGRESS(SINK sink) : sink_(std::move(sink)) {}

    // One text of the programmer at its level.
    void text(int level, const std::string& text);
    // Appends a piece; a piece ending in '\n' shows the line and clears it.
    void line_piece(const std::string& piece);
    void clear_line() { line_.clear(); }

private:
    SINK sink_;
    std::string line_;
    bool complete_seen_ = false;
    bool programming_ = false;
};
