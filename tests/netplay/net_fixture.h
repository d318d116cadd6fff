// One side of a network game wired to recording fakes, handshake done and a
// hand dealt (a guest by the partner, a host by itself); and both sides of
// one game linked to each other.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/consistency.h"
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

    explicit TGuestFixture(char starter = '1', TComputerLevel level = clBeginner, TNetworkRole role = nrGuest)
    {
        Host.Game = &E;
        E.ComputerLevel = level;
        if (role == nrHost) {
            Game.StartNetworkGame(nrHost, "alice", "bob");
            Feed(Frame("PLAYERID", std::string("bob") + '\xFE' + '\xFE' + "501"));
        } else {
            Game.StartNetworkGame(nrGuest, "bob", "alice");
            Feed(Frame("PLAYERID", std::string("alice") + '\xFE' + '\xFE' + "501"));
            if (starter)
                Feed(Frame("DEAL", IdentityDeal(starter)));
        }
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

// Both sides of one network game, each frame delivered to the other side.
struct TLinkedSide : TEngineFixture {
    struct THost : TFakeNetHost {
        std::deque<std::string>* To = nullptr;
        void SendPrivateCommand(const std::string& to, const std::string& frame) override
        {
            TFakeNetHost::SendPrivateCommand(to, frame);
            To->push_back(frame);
        }
    } Host;
    TNetworkGame Game{E, Host};
    std::deque<std::string> Inbox;
    TLinkedSide() { Host.Game = &E; }
};

struct TLinkedPair {
    TLinkedSide A;  // the guest
    TLinkedSide B;  // the host

    explicit TLinkedPair(bool hostDrawsFirst = true)
    {
        A.Host.To = &B.Inbox;
        B.Host.To = &A.Inbox;
        B.E.PlayerDrawsFirst = hostDrawsFirst;
        A.Game.StartNetworkGame(nrGuest, "bob", "alice");
        B.Game.StartNetworkGame(nrHost, "alice", "bob");
        Pump();
    }
    // The next frame on its way to the side, if any.
    void DeliverOne(TLinkedSide& s)
    {
        if (s.Inbox.empty())
            return;
        const std::string frame = s.Inbox.front();
        s.Inbox.pop_front();
        s.Game.Receive(frame);
        s.Game.Dispatch();
    }
    void Pump()
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (TLinkedSide* s : {&A, &B}) {
                if (s->Inbox.empty())
                    continue;
                DeliverOne(*s);
                moved = true;
            }
        }
    }
    // What the main window does on Open: load the bytes, send the game.
    void LoadOnA(const std::string& bytes)
    {
        TLoadedGame transfer;
        ASSERT_EQ(LoadSavedGame(A.E, bytes, &transfer), TSavedGameError::None);
        A.E.SendGameCommand(ntLoadGame, transfer.TransferText);
        Pump();
    }
};

inline std::vector<int> Ids(const TPile& p)
{
    std::vector<int> ids;
    for (int i = 0; i < p.Count; ++i)
        ids.push_back(p.At(i).Id + 64 * p.At(i).Deck);
    return ids;
}

inline std::vector<int> SortedIds(const TPile& p)
{
    std::vector<int> ids = Ids(p);
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline std::vector<std::vector<int>> Columns(const TVelEngine& e, const TPile& table)
{
    std::vector<std::vector<int>> cols(RankColumns);
    for (int i = 0; i < table.Count; ++i)
        cols[static_cast<std::size_t>(e.MeldColumn(table.At(i)))].push_back(table.At(i).Id + 64 * table.At(i).Deck);
    for (auto& c : cols)
        std::sort(c.begin(), c.end());
    return cols;
}

// The two copies show one game: each side's hand, table, canastas and total
// as the other sees them, one stock, one discard pile.
inline void ExpectSameGame(const TVelEngine& a, const TVelEngine& b)
{
    for (const auto& [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        EXPECT_EQ(SortedIds(x->PlayerHand), SortedIds(y->OpponentHand));
        EXPECT_EQ(Columns(*x, x->PlayerTable), Columns(*y, y->OpponentTable));
        EXPECT_EQ(x->PlayerMelds, y->OpponentMelds);
        EXPECT_EQ(x->PlayerTotal, y->OpponentTotal);
        EXPECT_EQ(CheckConsistency(*x), "");
    }
    EXPECT_EQ(Ids(a.Stock), Ids(b.Stock));
    EXPECT_EQ(Ids(a.DiscardPile), Ids(b.DiscardPile));
    EXPECT_EQ(a.PileFrozen, b.PileFrozen);
    EXPECT_NE(a.OpponentToMove, b.OpponentToMove);
}

// The stock goes under the discard pile on both copies alike and the side to
// draw presses End Hand; the other side reads the end of the hand, and a guest
// reads nothing after it (the host's next deal stays on its way).
inline void EndHandWithExhaustedStock(TLinkedPair& p)
{
    for (TLinkedSide* s : {&p.A, &p.B}) {
        TPile pile = s->E.Stock;
        for (int i = 0; i < s->E.DiscardPile.Count; ++i)
            PilePush(pile, s->E.DiscardPile.At(i));
        for (int i = 0; i < pile.Count; ++i) {
            pile.Cards[i].X = LeftMargin;
            pile.Cards[i].Y = s->E.Layout.DiscardY;
            pile.Cards[i].FaceUp = true;
        }
        s->E.DiscardPile = pile;
        s->E.Stock.Count = 0;
        s->E.SetStockExhausted(true);
    }
    TLinkedSide& mover = p.A.E.OpponentToMove ? p.B : p.A;
    TLinkedSide& other = &mover == &p.A ? p.B : p.A;
    mover.E.SendGameCommand(ntHandOver);
    mover.E.HandOverRequested = true;
    mover.E.EndOfHand();
    if (&other == &p.A)
        p.DeliverOne(other);
}
