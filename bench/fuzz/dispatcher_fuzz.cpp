// libFuzzer target: arbitrary bytes from the partner of a dealt network game.
// The input arrives in pieces of the sizes its own bytes choose; after every
// command the table must still hold every card once with consistent columns
// and canasta records, whatever was refused or applied.
#include <cstdint>
#include <string>

#include "dealt_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TDealtGame g(DealText(true, 37, 0), static_cast<TComputerLevel>(size % 3));
    TNetworkGame& game = g.Game;
    std::size_t at = 0;
    while (at < size && game.NetworkGameActive()) {
        const std::size_t piece = 1 + data[at] % 64;
        ++at;
        const std::size_t n = piece < size - at ? piece : size - at;
        game.Receive(std::string(reinterpret_cast<const char*>(data + at), n));
        game.Dispatch();
        at += n;
    }
    g.PartnerLeaves();
    return 0;
}
