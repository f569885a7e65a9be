#include "model/CursorDataParser.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string_view>

namespace quillorbit {

namespace {

// Parses one document; every method returns false as soon as the input leaves the plain shape.
class PlainShape {
  public:
    explicit PlainShape(QByteArrayView bytes)
        : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    bool recording(CursorRecording& out) {
        const bool read = members(15, [&](std::string_view key) -> unsigned {
            if (key == "frames") {
                return frames(out.frames) ? 1 : 0;
            }
            if (key == "sampleRate") {
                return number(out.sampleRate) ? 2 : 0;
            }
            if (key == "screenSize") {
                return pair(out.screenSize.width, out.screenSize.height) ? 4 : 0;
            }
            if (key == "cursorType") {
                return enumeration(CursorRecording::cursorTypeNames(), out.cursorType) ? 8 : 0;
            }
            return 0;
        });
        skipSpace();
        return read && p_ == end_;
    }

  private:
    // The members of one object, each key once. `member(key)` reads the value of a known key
    // and returns the key's bit, or 0 for an unknown key or a value it refused; every bit of
    // `required` must be seen.
    template <class F>
    bool members(unsigned required, F member) {
        if (!take('{')) {
            return false;
        }
        unsigned seen = 0;
        if (!peekIs('}')) {
            do {
                std::string_view key;
                if (!name(key) || !take(':')) {
                    return false;
                }
                const unsigned bit = member(key);
                if (bit == 0 || (seen & bit) != 0) {
                    return false;
                }
                seen |= bit;
            } while (take(','));
        }
        return take('}') && (seen & required) == required;
    }

    bool frames(QList<CursorFrame>& out) {
        if (!take('[')) {
            return false;
        }
        if (take(']')) {
            return true;
        }
        do {
            if (!frame(out.emplace_back())) {
                return false;
            }
        } while (take(','));
        return take(']');
    }

    // Timestamp, position and isClicking are required; clickType and scrollDelta may be
    // missing or null.
    bool frame(CursorFrame& f) {
        return members(7, [&](std::string_view key) -> unsigned {
            if (key == "timestamp") {
                return number(f.timestamp) ? 1 : 0;
            }
            if (key == "position") {
                return pair(f.position.x, f.position.y) ? 2 : 0;
            }
            if (key == "isClicking") {
                return boolean(f.isClicking) ? 4 : 0;
            }
            if (key == "clickType") {
                CursorFrame::ClickType type{};
                if (literal("null")) {
                    return 8;
                }
                if (!enumeration(CursorFrame::clickTypeNames(), type)) {
                    return 0;
                }
                f.clickType = type;
                return 8;
            }
            if (key == "scrollDelta") {
                double delta = 0;
                if (literal("null")) {
                    return 16;
                }
                if (!number(delta)) {
                    return 0;
                }
                f.scrollDelta = delta;
                return 16;
            }
            return 0;
        });
    }

    // A string of printable ASCII letters without escapes.
    bool name(std::string_view& out) {
        if (!take('"')) {
            return false;
        }
        const char* start = p_;
        while (p_ < end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c >= 0x80 || c == '\\') {
                return false;
            }
            ++p_;
        }
        if (p_ == end_) {
            return false;
        }
        out = std::string_view(start, static_cast<size_t>(p_ - start));
        ++p_;
        return true;
    }

    template <class E>
    bool enumeration(std::span<const EnumName<E>> table, E& out) {
        std::string_view text;
        if (!name(text)) {
            return false;
        }
        for (const auto& row : table) {
            if (text == row.name) {
                out = row.value;
                return true;
            }
        }
        return false;
    }

    // [a, b]
    bool pair(double& a, double& b) {
        return take('[') && number(a) && take(',') && number(b) && take(']');
    }

    bool boolean(bool& out) {
        if (literal("true")) {
            out = true;
            return true;
        }
        if (literal("false")) {
            out = false;
            return true;
        }
        return false;
    }

    // A JSON number converted as the generic reader converts it: an integer without fraction
    // or exponent that fits 64 bits goes through that integer, every other number is rounded
    // to the nearest double (and kept as an integer when it is a whole one). Values beyond the
    // double range or below its normal range are left to the generic reader.
    bool number(double& out) {
        skipSpace();
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') {
            ++p_;
        }
        if (p_ < end_ && *p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            integral = false;
            if (!digits()) {
                return false;
            }
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            integral = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (!digits()) {
                return false;
            }
        }
        if (integral) {
            long long n = 0;
            const auto [at, ec] = std::from_chars(start, p_, n);
            if (ec == std::errc() && at == p_) {
                out = static_cast<double>(n);
                return true;
            }
        }
        double d = 0;
        const auto [at, ec] = std::from_chars(start, p_, d);
        if (ec != std::errc() || at != p_ || !std::isfinite(d) ||
            (d != 0 && std::fabs(d) < DBL_MIN)) {
            return false;
        }
        if (d == 0 && !zeroDigits(start, p_)) {
            return false;
        }
        // The document keeps a whole number that fits 64 bits as that integer, so a negative
        // zero comes back as zero.
        out = d == 0 ? 0.0 : d;
        return true;
    }

    // Only zeros before the exponent: a written zero, not one that underflowed.
    static bool zeroDigits(const char* from, const char* to) {
        for (; from < to && *from != 'e' && *from != 'E'; ++from) {
            if (*from >= '1' && *from <= '9') {
                return false;
            }
        }
        return true;
    }

    bool digits() {
        const char* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
        }
        return p_ != start;
    }

    bool literal(std::string_view word) {
        skipSpace();
        if (static_cast<size_t>(end_ - p_) >= word.size() &&
            std::string_view(p_, word.size()) == word) {
            p_ += word.size();
            return true;
        }
        return false;
    }

    bool peekIs(char c) {
        skipSpace();
        return p_ < end_ && *p_ == c;
    }

    bool take(char c) {
        if (peekIs(c)) {
            ++p_;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    const char* p_;
    const char* end_;
};

}  // namespace

std::optional<CursorRecording> CursorDataParser::parse(QByteArrayView bytes) {
    CursorRecording out;
    if (!PlainShape(bytes).recording(out)) {
        return std::nullopt;
    }
    return out;
}

}  // namespace quillorbit
