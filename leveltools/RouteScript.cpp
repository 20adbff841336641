// Route scripts: parsing and writing the text, expanding it to per-step inputs and back to the shortest
// script. Easy to get wrong: a command acts from step round(T × 120), and a stick value is read straight
// as a float, never through a double, or a recorded route no longer replays bit for bit.
#include "leveltools/RouteScript.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Math.h"
#include "engine/kit/MovementConstants.h"

namespace Skyhop::LevelTools {

namespace {

// Indexed by the numeric value of RouteKey, both when parsing and when writing, so the order here
// must follow the enum exactly. A key added to one must go at the same place in the other.
constexpr const char* KeyNames[] = {"forward", "back", "left",  "right",   "run", "jump",
                                    "up",      "down", "place", "destroy", "all"};
// RouteKey::All comes last in the enum, so its value equals the number of real keys. The per-key
// state arrays have this size, which means All itself is not a valid index into them.
constexpr int KeyCount = int(RouteKey::All);  // every key but "all"

struct Tokens {
    std::vector<std::string_view> words;
    std::string_view rest;  // the text after the first two words, trimmed (for paths)
};

// Carriage returns count as blanks, so text with CRLF line ends reads the same as text with plain
// line feeds. The result is a view into the caller's text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The words are views into `s`, so the text behind it must outlive them. Runs of blanks give no
// empty words.
std::vector<std::string_view> Split(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        std::size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word has to be a finite number: "1.5x" fails because parsing stops before the end, and
// "inf" or "nan" parse but are refused. `out` may already be overwritten when this returns false,
// so use it only on success.
bool ParseNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && p == end && std::isfinite(out);
}

// A stick value: the float the text names exactly (read as a float, not rounded from a double).
enum class StickValue { Ok, NotANumber, OutOfRange, NoFloat };
StickValue ParseStickValue(std::string_view s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    // This test comes before the range test because from_chars moves `p` past a well-formed number
    // even when no float can hold it. Text such as "1e-60" therefore passes here and is reported
    // as NoFloat below, while "0.5x" stops here.
    if (p != end || s.empty()) return StickValue::NotANumber;
    if (ec == std::errc::result_out_of_range) return StickValue::NoFloat;
    if (ec != std::errc{} || !std::isfinite(out)) return StickValue::NotANumber;
    return out >= -1.0f && out <= 1.0f ? StickValue::Ok : StickValue::OutOfRange;
}

// Compares representations rather than values: 0.0 and -0.0 are equal to == but differ here, so a
// change of sign on a zero axis is still written to the script.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The loop runs up to and including KeyCount so that "all" is recognised, then refused unless the
// caller allows it. In that refused case `key` has already been set to All.
bool ParseKey(std::string_view s, RouteKey& key, bool allowAll) {
    for (int i = 0; i <= KeyCount; ++i)
        if (s == KeyNames[i]) {
            key = RouteKey(i);
            return allowAll || key != RouteKey::All;
        }
    return false;
}

// The rest of the line after `skip` words.
std::string_view RestAfter(std::string_view line, std::size_t skip) {
    // Works on the raw line instead of the split words, so blanks inside a path survive. For "at
    // 1.0 click Main Menu/Play" with three words to skip, the result is "Main Menu/Play".
    std::size_t i = 0;
    for (std::size_t w = 0; w < skip; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    return Trim(line.substr(std::min(i, line.size())));
}

// to_chars without a precision gives the shortest text that reads back as the same float, which is
// what lets a recorded stick value survive writing and parsing.
std::string FormatFloat(float v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, p) : std::string("0");
}

}  // namespace

// The first `end` decides, even if further commands follow it. Without one the latest time counts,
// and an empty script lasts 0 seconds.
double RouteScript::Duration() const {
    double end = 0;
    for (const RouteCommand& c : commands) {
        if (c.kind == RouteCommandKind::End) return c.time;
        end = std::max(end, c.time);
    }
    return end;
}

// When `stick` is set, moveX and moveZ are ignored, even if the stick is at rest. CompressRoute
// follows the same rule when it decides whether a step moves.
engine::MovementInput StepInput::ToMovementInput() const {
    if (stick) return {{stickX, 0, stickZ}, run, jump};
    return {{float(moveX), 0, float(moveZ)}, run, jump};
}

// Steps carry the yaw as written and ExpandRoute does not convert it, so whoever feeds the
// movement has to pass it through here.
float SceneYaw(float degrees) {
    return engine::Quaternion::Euler(0, degrees, 0).normalized().eulerAngles().y;
}

// Rounding to the nearest step is essential because written times are cut to milliseconds. Step 1
// is written as 0.008, which is 0.96 steps; truncating would put it on step 0.
long StepIndex(double seconds) {
    return std::lround(seconds / double(engine::MovementConstants::FixedStep));
}

// Rounding moves a time by at most half a millisecond, about 0.06 of a step, so StepIndex gets the
// same step back. For example, step 7 is 0.05833 s, written 0.058, and 0.058 * 120 = 6.96 rounds
// to 7.
double StepTime(long step) {
    return std::round(double(step) * double(engine::MovementConstants::FixedStep) * 1000.0) / 1000.0;
}

// Reads line by line with one clock carried across lines, and gives up at the first bad line. As
// the clock can't run backwards, the commands come out in time order, which ExpandRoute relies on.
// An `end` does not stop the parsing, so lines after it must be valid too.
engine::Result<RouteScript> ParseRouteScript(std::string_view text) {
    RouteScript script;
    double clock = 0;
    int lineNo = 0;
    std::size_t pos = 0;
    // The comparison includes the end of the text, so a last line without a line feed, or an empty
    // one, is still visited. Reaching the end sets `pos` to one past the size, which stops the
    // loop.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // The comment is cut before anything else is read, so a click path or a file name can't
        // contain '#'.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        std::vector<std::string_view> w = Split(line);
        auto fail = [&](const std::string& what) {
            return engine::Result<RouteScript>::Failure("line " + std::to_string(lineNo) + ": " + what);
        };
        std::size_t i = 0;
        // Time words may be chained in front of a command and apply from left to right: "at 1 wait
        // 0.5 press jump" presses at 1.5.
        while (i < w.size() && (w[i] == "at" || w[i] == "wait")) {
            const bool at = w[i] == "at";
            double t = 0;
            if (i + 1 >= w.size() || !ParseNumber(w[i + 1], t))
                return fail(std::string("'") + (at ? "at" : "wait") + "' needs a number of seconds");
            // Applies to `wait` as well: a negative wait would move the clock back and break the
            // time order.
            if (t < 0) return fail("a time can't be negative");
            if (at && t < clock)
                return fail("time goes backwards (" + std::string(w[i + 1]) + " after " +
                            std::to_string(clock) + ")");
            clock = at ? t : clock + t;
            i += 2;
        }
        // Blank lines, pure comments and lines with only time words end here; the last kind has
        // still moved the clock for the lines that follow.
        if (i >= w.size()) continue;
        RouteCommand c;
        c.time = clock;
        const std::string_view word = w[i];
        const std::size_t args = w.size() - i - 1;
        auto number = [&](float& out) {
            double v = 0;
            if (args != 1 || !ParseNumber(w[i + 1], v)) return false;
            out = float(v);
            return true;
        };
        if (word == "yaw" || word == "look") {
            c.kind = word == "yaw" ? RouteCommandKind::Yaw : RouteCommandKind::Look;
            if (!number(c.value)) return fail("'" + std::string(word) + "' needs one angle in degrees");
        } else if (word == "hold" || word == "press" || word == "release") {
            c.kind = word == "hold"    ? RouteCommandKind::Hold
                     : word == "press" ? RouteCommandKind::Press
                                       : RouteCommandKind::Release;
            // Only `release` accepts "all". A hold or press of All would index past the end of the
            // key arrays in ExpandRoute.
            if (args != 1 || !ParseKey(w[i + 1], c.key, c.kind == RouteCommandKind::Release))
                return fail(
                    "'" + std::string(word) +
                    "' needs one key (forward, back, left, right, run, jump, up, down, place, destroy" +
                    (c.kind == RouteCommandKind::Release ? ", all)" : ")"));
        } else if (word == "end" || word == "background" || word == "foreground") {
            c.kind = word == "end"          ? RouteCommandKind::End
                     : word == "background" ? RouteCommandKind::Background
                                            : RouteCommandKind::Foreground;
            if (args != 0) return fail("'" + std::string(word) + "' takes nothing after it");
        } else if (word == "click" || word == "screenshot") {
            c.kind = word == "click" ? RouteCommandKind::Click : RouteCommandKind::Screenshot;
            // `i` has already counted the time words, so skipping i + 1 words drops them and the
            // command word.
            c.text = std::string(RestAfter(line, i + 1));
            if (c.text.empty())
                return fail("'" + std::string(word) + "' needs a " + (word == "click" ? "path" : "file"));
        } else if (word == "stick") {
            c.kind = RouteCommandKind::Stick;
            if (args != 2) return fail("'stick' needs two numbers: right and forward, each from -1 to 1");
            for (std::size_t k = 0; k < 2; ++k) {
                const std::string given(w[i + 1 + k]);
                // The first number goes to `value` (right) and the second to `valueZ` (forward),
                // the order FormatRouteScript writes them in.
                switch (ParseStickValue(given, k == 0 ? c.value : c.valueZ)) {
                    case StickValue::Ok:
                        break;
                    case StickValue::NotANumber:
                        return fail("'stick' needs two numbers: '" + given + "' is not one");
                    case StickValue::OutOfRange:
                        return fail("'stick' values go from -1 to 1, not " + given);
                    case StickValue::NoFloat:
                        return fail("'stick' value " + given + " is too small or too large to hold");
                }
            }
        } else if (word == "key") {
            c.kind = RouteCommandKind::Key;
            // Only the number of words is checked; the name itself is stored as given, even if it
            // is none of the examples in the message.
            if (args != 1) return fail("'key' needs one key name (R, Escape, Return, F11)");
            c.text = std::string(w[i + 1]);
        } else {
            return fail("unknown command '" + std::string(word) + "'");
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

// Each line gets an absolute time, so a `wait` in the source text comes back as the `at` it led
// to. Times finer than a millisecond are rounded by the format.
std::string FormatRouteScript(const RouteScript& script) {
    std::string out;
    char at[48];
    for (const RouteCommand& c : script.commands) {
        std::snprintf(at, sizeof at, "at %.3f ", c.time);
        out += at;
        switch (c.kind) {
            case RouteCommandKind::Yaw:
                out += "yaw " + FormatFloat(c.value);
                break;
            case RouteCommandKind::Look:
                out += "look " + FormatFloat(c.value);
                break;
            case RouteCommandKind::Hold:
                out += std::string("hold ") + KeyNames[int(c.key)];
                break;
            case RouteCommandKind::Release:
                out += std::string("release ") + KeyNames[int(c.key)];
                break;
            case RouteCommandKind::Press:
                out += std::string("press ") + KeyNames[int(c.key)];
                break;
            case RouteCommandKind::End:
                out += "end";
                break;
            case RouteCommandKind::Click:
                out += "click " + c.text;
                break;
            case RouteCommandKind::Background:
                out += "background";
                break;
            case RouteCommandKind::Foreground:
                out += "foreground";
                break;
            case RouteCommandKind::Screenshot:
                out += "screenshot " + c.text;
                break;
            case RouteCommandKind::Key:
                out += "key " + c.text;
                break;
            case RouteCommandKind::Stick:
                out += "stick " + FormatFloat(c.value) + " " + FormatFloat(c.valueZ);
                break;
        }
        out += '\n';
    }
    return out;
}

// Plays the commands over a small state of held keys, heading and stick, and takes a snapshot per
// step. Commands falling on the end step or later have no effect: with `end` at 0.1 the steps are
// 0 to 11, and a command at 0.1 would belong to step 12.
std::vector<StepInput> ExpandRoute(const RouteScript& script, float startYaw) {
    const long total = StepIndex(script.Duration());
    std::vector<StepInput> steps;
    steps.reserve(std::size_t(std::max(0L, total)));
    bool held[KeyCount] = {};
    float yaw = startYaw;
    bool stick = false;
    float stickX = 0, stickZ = 0;
    std::size_t next = 0;
    for (long n = 0; n < total; ++n) {
        // Cleared on each step, unlike `held`, which is what limits a press to one step.
        bool pressed[KeyCount] = {};
        // Applies everything due by this step in script order, so the later of two commands on the
        // same step wins. Commands must be sorted by time, since an early one behind a late one
        // would wait for it.
        while (next < script.commands.size() && StepIndex(script.commands[next].time) <= n) {
            const RouteCommand& c = script.commands[next++];
            switch (c.kind) {
                case RouteCommandKind::Yaw:
                    yaw = c.value;
                    break;
                case RouteCommandKind::Hold:
                    held[int(c.key)] = true;
                    break;
                case RouteCommandKind::Press:
                    pressed[int(c.key)] = true;
                    break;
                case RouteCommandKind::Release:
                    // Presses made on the same step are kept, because only `held` and the stick
                    // are cleared.
                    if (c.key == RouteKey::All) {
                        for (bool& h : held) h = false;
                        stick = false;
                    } else {
                        held[int(c.key)] = false;
                    }
                    break;
                case RouteCommandKind::Stick:
                    // A stick at 0 0 counts as let go, which hands the move back to whichever
                    // movement keys are still held.
                    stick = c.value != 0 || c.valueZ != 0;
                    stickX = stick ? c.value : 0;
                    stickZ = stick ? c.valueZ : 0;
                    break;
                default:
                    break;
            }
        }
        auto on = [&](RouteKey k) { return held[int(k)] || pressed[int(k)]; };
        StepInput s;
        s.yaw = yaw;
        if (stick) {
            s.stick = true;
            s.stickX = stickX;
            s.stickZ = stickZ;
        } else {
            // Opposite keys cancel out: forward and back together give 0.
            s.moveZ = std::int8_t(int(on(RouteKey::Forward)) - int(on(RouteKey::Back)));
            s.moveX = std::int8_t(int(on(RouteKey::Right)) - int(on(RouteKey::Left)));
        }
        s.run = on(RouteKey::Run);
        s.jump = on(RouteKey::Jump);
        steps.push_back(s);
    }
    return steps;
}

// The reverse of ExpandRoute: it tracks the state a reader of the script would have after each
// command and writes a command only where the next step needs something different.
RouteScript CompressRoute(const std::vector<StepInput>& steps) {
    RouteScript script;
    bool held[KeyCount] = {};
    // The start heading is not known here, so the first moving step writes its yaw whatever the
    // value is.
    bool yawWritten = false;
    float yaw = 0;
    bool stickOn = false;
    float stickX = 0, stickZ = 0;
    auto emit = [&](long n, RouteCommandKind kind, RouteKey key = RouteKey::Forward, float value = 0,
                    float valueZ = 0) {
        RouteCommand c;
        c.time = StepTime(n);
        c.kind = kind;
        c.key = key;
        c.value = value;
        c.valueZ = valueZ;
        script.commands.push_back(std::move(c));
    };
    // Keeps `held` in step with what has been written, so a key that stays down over many steps
    // costs one hold and one release.
    auto setKey = [&](long n, RouteKey k, bool want) {
        if (held[int(k)] == want) return;
        held[int(k)] = want;
        emit(n, want ? RouteCommandKind::Hold : RouteCommandKind::Release, k);
    };
    for (long n = 0; n < long(steps.size()); ++n) {
        const StepInput& s = steps[std::size_t(n)];
        // A stick at rest is no stick: the text can't hold one (stick 0 0 lets go).
        const bool useStick = s.stick && (s.stickX != 0 || s.stickZ != 0);
        // Mirrors ToMovementInput: with the stick flag set the key moves don't count, so a stick
        // at rest means standing still.
        const int moveX = s.stick ? 0 : s.moveX, moveZ = s.stick ? 0 : s.moveZ;
        const bool moving = useStick || moveX != 0 || moveZ != 0;
        // Heading and run only steer a moving body: while still they are left as they were.
        if (moving && (!yawWritten || s.yaw != yaw)) {
            emit(n, RouteCommandKind::Yaw, RouteKey::Forward, s.yaw);
            yaw = s.yaw;
            yawWritten = true;
        }
        if (useStick) {
            // The movement keys are not read meanwhile: they stay as they are until a step needs them.
            if (!stickOn || !SameBits(s.stickX, stickX) || !SameBits(s.stickZ, stickZ)) {
                emit(n, RouteCommandKind::Stick, RouteKey::Forward, s.stickX, s.stickZ);
                stickOn = true, stickX = s.stickX, stickZ = s.stickZ;
            }
        } else {
            if (stickOn) {
                // The default values 0 and 0 make this "stick 0 0", which must be written before
                // key moves can be read again.
                emit(n, RouteCommandKind::Stick);
                stickOn = false;
            }
            setKey(n, RouteKey::Forward, moveZ > 0);
            setKey(n, RouteKey::Back, moveZ < 0);
            setKey(n, RouteKey::Left, moveX < 0);
            setKey(n, RouteKey::Right, moveX > 0);
        }
        // Run is left alone while the body is still, so stopping briefly in the middle of a run
        // needs no release and new hold.
        if (moving) setKey(n, RouteKey::Run, s.run);
        // Looking one step ahead separates a single jump step from a longer one. A jump on step 10
        // alone becomes a press at 0.083; a jump on steps 10 and 11 becomes a hold at step 10 and
        // a release at step 12.
        const bool jumpNext = n + 1 < long(steps.size()) && steps[std::size_t(n + 1)].jump;
        if (s.jump && !held[int(RouteKey::Jump)] && !jumpNext)
            emit(n, RouteCommandKind::Press, RouteKey::Jump);
        else
            setKey(n, RouteKey::Jump, s.jump);
    }
    // Without this the script would last only until its final command and drop the steps after it.
    // For 240 steps the end is at 2.000, which expands to 240 steps again.
    emit(long(steps.size()), RouteCommandKind::End);
    return script;
}

}  // namespace Skyhop::LevelTools
