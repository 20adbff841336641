/*
 * Keeps a mutex-guarded list of timed entries that grows until Clear, and answers questions about
 * it either from the raw fields or from the text Line makes of an entry. Readers get copies, so a
 * result stays valid while other threads go on adding. The one-argument Count and IndexOf work on
 * that text and go through Lines.
 */
#include "testing/CallRecord.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace Skyhop::Testing {

namespace {
bool Wanted(const CallRecord::Entry& e, std::initializer_list<std::string_view> kinds) {
    return kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
}
}  // namespace

void CallRecord::Add(std::string kind, std::string value, int serial) {
    std::lock_guard lock(mMutex);
    mEntries.push_back({engine::Time::timeAsDouble(), std::move(kind), std::move(value), serial, 0, false});
}

void CallRecord::AddNumber(std::string kind, std::string value, std::int64_t number) {
    std::lock_guard lock(mMutex);
    // The flag tells a recorded 0 from an entry added without a number.
    mEntries.push_back({engine::Time::timeAsDouble(), std::move(kind), std::move(value), 0, number, true});
}

std::vector<CallRecord::Entry> CallRecord::entries() const {
    std::lock_guard lock(mMutex);
    return mEntries;
}

std::vector<std::string> CallRecord::Values(std::string_view kind) const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> out;
    for (const Entry& e : mEntries)
        if (e.kind == kind) out.push_back(e.value);
    return out;
}

std::string CallRecord::Line(const Entry& e) {
    std::string line = e.kind;
    // Kind "banner", serial 2 and value "hide" read "banner #2 hide"; with serial 0 and an empty
    // value the kind stands alone. The number is left out of the line.
    if (e.serial > 0) line += " #" + std::to_string(e.serial);
    if (!e.value.empty()) line += " " + e.value;
    return line;
}

std::vector<std::string> CallRecord::Lines(std::initializer_list<std::string_view> kinds) const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> out;
    for (const Entry& e : mEntries)
        if (Wanted(e, kinds)) out.push_back(Line(e));
    return out;
}

std::vector<std::string> CallRecord::Take(std::initializer_list<std::string_view> kinds) {
    // Lines and Clear each lock mMutex, which is not recursive, so it must not be held around
    // these calls. The filter limits the result, not what is cleared.
    std::vector<std::string> out = Lines(kinds);
    Clear();
    return out;
}

int CallRecord::Count(std::string_view line) const {
    const std::vector<std::string> lines = Lines();
    return int(std::count(lines.begin(), lines.end(), line));
}

int CallRecord::IndexOf(std::string_view line) const {
    const std::vector<std::string> lines = Lines();
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : int(it - lines.begin());
}

int CallRecord::Count(std::string_view kind, std::string_view value) const {
    std::lock_guard lock(mMutex);
    return int(std::count_if(mEntries.begin(), mEntries.end(),
                             [&](const Entry& e) { return e.kind == kind && e.value == value; }));
}

// The index counts entries of all kinds, so two results can be compared to check which call came
// first.
int CallRecord::IndexOf(std::string_view kind, std::string_view value) const {
    std::lock_guard lock(mMutex);
    auto it = std::find_if(mEntries.begin(), mEntries.end(),
                           [&](const Entry& e) { return e.kind == kind && e.value == value; });
    return it == mEntries.end() ? -1 : int(it - mEntries.begin());
}

void CallRecord::Clear() {
    std::lock_guard lock(mMutex);
    mEntries.clear();
}

}  // namespace Skyhop::Testing
