// libFuzzer target: arbitrary bytes from the partner of a dealt network game.
// The input arrives in pieces of the sizes its own bytes choose; after every
// command the table must still hold every card once with consistent columns
// and canasta records, whatever was refused or applied.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/consistency.h"
#include "netplay/network_game.h"

namespace {

struct TQuietHost : INetworkGameHost {
    TVelEngine* E = nullptr;
    void SendPrivateCommand(const std::string&, const std::string&) override {}
    void AfterCommand(const std::string& frame) override
    {
        // Nothing to check before the first deal.
        if (E->Stock.Count + E->DiscardPile.Count + E->PlayerHand.Count + E->OpponentHand.Count == 0)
            return;
        const std::string problem = CheckConsistency(*E);
        if (problem.empty())
            return;
        std::fprintf(stderr, "after %s: %s\n", PrintableFrame(frame).c_str(), problem.c_str());
        std::abort();
    }
};

std::string Frame(const char* name, const std::string& payload)
{
    return BuildFrame(TokenIndex(name), payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TVelEngine e;
    TRandom random(1);
    e.SetRandom(&random);
    e.MoveDelay = 0;
    TQuietHost host;
    host.E = &e;
    TNetworkGame game(e, host);
    game.StartNetworkGame(nrGuest, "guest", "host");
    game.Receive(Frame("PLAYERID", std::string("host") + FieldSeparator + FieldSeparator + ProtocolVersion));
    std::string deal(1, '1');
    for (int slot = 0; slot < MaxPileCards; ++slot)
        deal += static_cast<char>(32 + (slot * 37) % MaxPileCards);
    game.Receive(Frame("DEAL", deal));
    game.Dispatch();

    std::size_t at = 0;
    while (at < size && game.NetworkGameActive()) {
        const std::size_t piece = 1 + data[at] % 64;
        ++at;
        const std::size_t n = piece < size - at ? piece : size - at;
        game.Receive(std::string(reinterpret_cast<const char*>(data + at), n));
        game.Dispatch();
        at += n;
    }
    return 0;
}
