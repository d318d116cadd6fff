// libFuzzer target for the saved-game reader: every input either loads a game
// that the game judge finds sound (and saves and loads again to the same
// game) or is refused with nothing changed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/game_judge.h"
#include "engine/engine.h"
#include "engine/saved_game.h"

namespace {
[[noreturn]] void Fault(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "saved_game_fuzz: %s %s\n", what, detail.c_str());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The running window's class comes from the last byte, so every relayout is reached.
    const int screenClass = size > 0 ? data[size - 1] % ScreenClassCount : 0;
    auto e = std::make_unique<TVelEngine>();
    e->ScreenClass = screenClass;
    e->Layout = LayoutFor(screenClass);
    TRandom keys(1);
    const std::string before = WriteSavedGame(*e, keys);

    TLoadedGame loaded;
    std::string why;
    if (LoadSavedGame(*e, bytes, &loaded, &why) != TSavedGameError::None) {
        TRandom again(1);
        if (WriteSavedGame(*e, again) != before)
            Fault("a refused file changed the game:", why);
        return 0;
    }
    const std::vector<std::string> judged = GameProblems(*e);
    if (!judged.empty())
        Fault("the game judge refuses a loaded game:", judged.front());
    std::vector<std::string> problems;
    if (!CheckSavedGame(CaptureSavedGame(*e), e->Layout.ColumnStride, &problems))
        Fault("a loaded game fails the check:", problems.front());
    // What the table does right after a load.
    (void)e->VisibleCounts();
    (void)e->MeldPoints(true);
    (void)e->IsMeldValid();

    TRandom first(2);
    const std::string saved = WriteSavedGame(*e, first);
    auto again = std::make_unique<TVelEngine>();
    again->ScreenClass = screenClass;
    again->Layout = LayoutFor(screenClass);
    if (LoadSavedGame(*again, saved, nullptr, &why) != TSavedGameError::None)
        Fault("a saved game is refused:", why);
    TRandom second(2);
    if (WriteSavedGame(*again, second) != saved)
        Fault("a saved game reads back as another game");
    return 0;
}
