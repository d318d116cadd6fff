// The guest side of a network game for the fuzz targets: the handshake done
// and a hand dealt by the partner. After every command taken from the receive
// buffer the table must hold every card once with consistent columns and
// canasta records; a fault prints what came before it and aborts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/consistency.h"
#include "netplay/network_game.h"

inline void AbortUnlessConsistent(const TVelEngine& e, const std::string& when)
{
    // Nothing to check before the first deal.
    if (e.Stock.Count + e.DiscardPile.Count + e.PlayerHand.Count + e.OpponentHand.Count == 0)
        return;
    const std::string problem = CheckConsistency(e);
    if (problem.empty())
        return;
    std::fprintf(stderr, "after %s: %s\n", when.c_str(), problem.c_str());
    std::abort();
}

struct TCheckingHost : INetworkGameHost {
    explicit TCheckingHost(const TVelEngine& e) : E(e) {}
    void SendPrivateCommand(const std::string&, const std::string&) override {}
    void AfterCommand(const std::string& frame) override { AbortUnlessConsistent(E, PrintableFrame(frame)); }
    const TVelEngine& E;
};

// A deal text: the starter ('1': the partner draws first), then the slots of
// a permutation of the 108 cards (slot * multiplier + offset, the multiplier
// prime to 108).
inline std::string DealText(bool partnerFirst, int multiplier, int offset)
{
    std::string deal(1, partnerFirst ? '1' : '0');
    for (int slot = 0; slot < MaxPileCards; ++slot)
        deal += static_cast<char>(32 + (slot * multiplier + offset) % MaxPileCards);
    return deal;
}

struct TDealtGame {
    explicit TDealtGame(const std::string& deal)
    {
        E.SetRandom(&Random);
        E.MoveDelay = 0;
        Game.StartNetworkGame(nrGuest, "guest", "host");
        Game.Receive(BuildFrame(ntPlayerId, std::string("host") + FieldSeparator + FieldSeparator + ProtocolVersion));
        Game.Receive(BuildFrame(ntDeal, deal));
        Game.Dispatch();
    }
    TVelEngine E;
    TRandom Random{1};
    TCheckingHost Host{E};
    TNetworkGame Game{E, Host};
};
