// SPDX-License-Identifier: MIT
#include "status_line.h"

#include <charconv>

#include "wait_until.h"

namespace {

// Reads the decimal number at text[at], moving at past it.
std::optional<int> numberAt(const std::string& text, size_t& at) {
    int value = 0;
    // from_chars accepts a leading minus but no leading space or plus, and reports a number too
    // big for int as an error, which becomes nullopt here.
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at) {
        return std::nullopt;
    }
    // Moved only on success, so a failed read leaves the position alone. With "12  Lives" at
    // position 25, it becomes 27.
    at = static_cast<size_t>(end - text.data());
    return value;
}

// The position must not lie beyond the end of the text, or compare throws. It may equal the end:
// the rest is then empty and matches no literal but an empty one.
bool literalAt(const std::string& text, size_t& at, const std::string& literal) {
    if (text.compare(at, literal.size(), literal) != 0) {
        return false;
    }
    at += literal.size();
    return true;
}

}  // namespace

bool isStatusLine(const std::string& title) {
    return title.starts_with(kStatusLinePrefix);
}

std::optional<Status> parseStatus(const std::string& title) {
    size_t at = 0;
    if (!literalAt(title, at, kStatusLinePrefix)) {
        return std::nullopt;
    }
    const std::optional<int> score = numberAt(title, at);
    if (!score || !literalAt(title, at, "  Lives: ")) {
        return std::nullopt;
    }
    const std::optional<int> lives = numberAt(title, at);
    if (!lives || !literalAt(title, at, "  Balls: ")) {
        return std::nullopt;
    }
    const std::optional<int> balls = numberAt(title, at);
    if (!balls) {
        return std::nullopt;
    }
    // The tail keeps its leading separator, so statusLine can append it as it is.
    return Status{*score, *lives, *balls, title.substr(at)};
}

std::string statusLine(int score, int lives, int balls, const std::string& rest) {
    return kStatusLinePrefix + std::to_string(score) + "  Lives: " + std::to_string(lives) +
           "  Balls: " + std::to_string(balls) + rest;
}

std::string waitForStatusLine(const XServer& server, const std::string& window,
                              std::chrono::milliseconds timeout) {
    std::string title;
    // The outcome is dropped because the title outlives the lambda: after a timeout it still holds
    // the last one read, which a caller can tell apart with isStatusLine.
    waitUntil(
        [&] {
            title = windowTitle(server, window);
            return isStatusLine(title);
        },
        timeout);
    return title;
}
