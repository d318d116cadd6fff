// A guest side of a network game wired to recording fakes: handshake done,
// a hand dealt by the partner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <algorithm>

#include "engine/random.h"
#include "engine/saved_game.h"
#include "fakes.h"
#include "netplay/network_game.h"
#include "notation.h"

struct TFakeNetHost : INetworkGameHost {
    std::vector<std::string> Sent;
    std::vector<std::string> Warnings;
    std::vector<std::string> Infos;
    std::vector<std::string> Chat;
    std::vector<std::vector<TRuleDifference>> Differences;
    std::vector<std::string> Events;  // order of notable calls
    std::vector<std::string> SavedNames;
    int Posts = 0;
    int Disconnects = 0;
    TRuleSettings Stored;
    std::function<void()> OnInfo;

    void SendPrivateCommand(const std::string& to, const std::string& frame) override
    {
        Sent.push_back(to + ":" + frame);
    }
    void PostDispatch() override { ++Posts; }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
    void ShowInfo(const std::string& text) override
    {
        Events.push_back("info begins");
        Infos.push_back(text);
        if (OnInfo)
            OnInfo();
        Events.push_back("info ends");
    }
    void ChatLine(const std::string& line) override
    {
        Chat.push_back(line);
        Events.push_back("chat " + line);
    }
    void RuleDifferences(const std::vector<TRuleDifference>& rows) override { Differences.push_back(rows); }
    void DisconnectLobby() override { ++Disconnects; }
    TRuleSettings StoredRules() override { return Stored; }
    std::string SaveGameAs(const std::string& fileName) override
    {
        SavedNames.push_back(fileName);
        if (Game) {
            // What the program writes: the game as a save keeps it, only when it loads again.
            TRandom keys(3);
            std::string bytes;
            WriteLoadableGame(*Game->CopyToSave(), keys, bytes);
            SavedFiles.push_back(bytes);
        }
        return "/data/" + fileName;
    }
    const TVelEngine* Game = nullptr;
    std::vector<std::string> SavedFiles;  // the bytes of each save; empty when it would not load again
};

inline std::string Frame(const std::string& name, const std::string& payload = {})
{
    return name + '\xFE' + payload + '\xFF';
}

// "1" + one slot per card: the stock in card order (the dealer draws first
// when starter is '1').
inline std::string IdentityDeal(char starter)
{
    std::string deal(1, starter);
    for (int slot = 0; slot < MaxPileCards; ++slot)
        deal += static_cast<char>(32 + slot);
    return deal;
}

struct TGuestFixture : TEngineFixture {
    TFakeNetHost Host;
    TNetworkGame Game{E, Host};

    explicit TGuestFixture(char starter = '1', TComputerLevel level = clBeginner)
    {
        Host.Game = &E;
        E.ComputerLevel = level;
        Game.StartNetworkGame(nrGuest, "bob", "alice");
        Feed(Frame("PLAYERID", std::string("alice") + '\xFE' + '\xFE' + "501"));
        if (starter)
            Feed(Frame("DEAL", IdentityDeal(starter)));
        Host.Sent.clear();
        Host.Warnings.clear();
    }
    void Feed(const std::string& bytes)
    {
        Game.Receive(bytes);
        Game.Dispatch();
    }
};

// The partner to draw, from a table set by hand: its hand and table, the
// discard pile (top last), this side's hand, and the stock's top cards (top
// last) over every other card.
inline void SetPartnerTurn(TGuestFixture& f, const std::string& partnerHand, const std::string& pile,
                           const std::string& stockTop = "", const std::string& partnerTable = "",
                           const std::string& myHand = "4S 4C 6S 6C 7S 7C 8S 8C QS QC KS")
{
    TVelEngine& e = f.E;
    ClearTable(e);
    ClearMeldSummary(e.PlayerMelds);
    SetPlayerHand(e, myHand);
    SetOpponentHand(e, partnerHand);
    SetOpponentTableRecorded(e, partnerTable);
    SetDiscardPile(e, pile);
    SetStock(e, stockTop);
    const int named = e.Stock.Count;
    FillStockWithRest(e);
    std::rotate(&e.Stock.Cards[0], &e.Stock.Cards[named], &e.Stock.Cards[0] + e.Stock.Count);
    e.SetStockExhausted(false);
    e.PileFrozen = false;
    e.OpponentToMove = true;
    e.SetGameState(gsOtherToMove);
    e.OpponentState = gsDraw;
}

// Everything a command can change, as text: equal texts, equal games.
std::string StateText(const TVelEngine& e);
