// The guest side of a network game for the fuzz targets: the handshake done
// and a hand dealt by the partner. After every command taken from the receive
// buffer the game judge must find nothing and the game saved then must load
// again; a fault prints what came before it and aborts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/game_judge.h"
#include "engine/saved_game.h"
#include "netplay/network_game.h"
#include "players/computer_players.h"

// The phase of the game in which a save is checked too (the costlier check):
// the hand over. The judge runs after every step; the save also when the
// partner leaves at the end of every input.
inline std::string Phase(const TVelEngine& e)
{
    return {e.GameState == gsHandEnded ? '1' : '0'};
}

inline void AbortUnlessConsistent(const TVelEngine& e, const std::string& when, bool save = true)
{
    std::vector<std::string> problems = GameProblems(e);
    // Nothing to save before the first deal.
    if (save && problems.empty() && e.Stock.Count + e.PlayerHand.Count > 0) {
        TRandom keys(1);
        std::string bytes;
        std::string why;
        if (!WriteLoadableGame(*e.CopyToSave(), keys, bytes, &why))
            problems.push_back("the game saved now would not load again: " + why);
    }
    if (problems.empty())
        return;
    std::fprintf(stderr, "after %s: %s\n", when.c_str(), problems.front().c_str());
    std::abort();
}

struct TCheckingHost : INetworkGameHost {
    explicit TCheckingHost(const TVelEngine& e) : E(e) {}
    void SendPrivateCommand(const std::string&, const std::string&) override {}
    // A refused command changes nothing: the game is judged again only when it moved.
    void AfterCommand(const std::string& frame) override
    {
        const std::string now = Fingerprint(E);
        if (now == Last)
            return;
        Last = now;
        const std::string phase = Phase(E);
        AbortUnlessConsistent(E, PrintableFrame(frame), phase != LastPhase);
        LastPhase = phase;
    }
    static std::string Fingerprint(const TVelEngine& e)
    {
        std::string s;
        for (const TPile* p : {&e.Stock, &e.DiscardPile, &e.OpponentHand, &e.PlayerHand, &e.OpponentTable, &e.PlayerTable})
            for (int i = 0; i < p->Count; ++i)
                s += static_cast<char>(p->At(i).Id + 64 * p->At(i).Deck);
        s += static_cast<char>(e.GameState);
        s += static_cast<char>(e.OpponentState);
        s += e.OpponentToMove ? '1' : '0';
        s += e.PileFrozen ? '1' : '0';
        s += std::to_string(e.OpponentTotal) + std::to_string(e.PlayerTotal);
        return s;
    }
    const TVelEngine& E;
    std::string Last;
    std::string LastPhase;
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

// The computer of the given level plays the partner's turn once the partner
// has left (the end of every input).
struct TDealtGame {
    explicit TDealtGame(const std::string& deal, TComputerLevel level = clBeginner)
    {
        E.SetRandom(&Random);
        E.SetComputer(&Computer);
        E.ComputerLevel = level;
        E.MoveDelay = 0;
        Game.StartNetworkGame(nrGuest, "guest", "host");
        Game.Receive(BuildFrame(ntPlayerId, std::string("host") + FieldSeparator + FieldSeparator + ProtocolVersion));
        Game.Receive(BuildFrame(ntDeal, deal));
        Game.Dispatch();
    }
    // The partner leaves: its unfinished turn goes back and the computer plays.
    void PartnerLeaves()
    {
        if (!Game.NetworkGameActive())
            return;
        Game.EndNetworkGame();
        AbortUnlessConsistent(E, "the partner left");
    }
    TVelEngine E;
    TRandom Random{1};
    TComputerPlayers Computer;
    TCheckingHost Host{E};
    TNetworkGame Game{E, Host};
};
