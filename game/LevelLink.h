#pragma once

#include <string>

namespace Skyhop {

// A link that names a level (a shared level's address): it opens once start-up has run, and only as far
// as the player's progress goes, so a link never skips the series.
class LevelLink {
public:
    // Remembers `levelId` for the end of start-up, which then opens it instead of the main menu.
    static void OpenAfterStartUp(std::string levelId);
    // Opens the remembered level, if any, and forgets it; false when nothing was remembered or nothing
    // could be opened, so the main menu should come.
    static bool OpenPending();
    // Opens a level as its link asks: an unlocked or passed level in the level scene; a locked level of
    // the main series in its group's list, pointed at, with the locked level's offer. False (logged) for an
    // id that names no level and for another locked level, which has no list to show it in.
    static bool Open(const std::string& levelId);
};

}  // namespace Skyhop
