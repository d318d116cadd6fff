// Game > New in a network game, pressed by either side, in a hand or after one
// ended: the partner starts the same game, and both tables show it.
#include <gtest/gtest.h>

#include <functional>

#include "net_fixture.h"

TEST(NetworkNewGame, WhoPressesNewWhen)
{
    enum TWhen { MidHand, AfterHandEnded };
    struct TCase {
        const char* Name;
        TWhen When;
        std::vector<bool> Presses;  // who presses, in turn (true: the host), each New read by the other
    };
    const TCase cases[] = {
        {"the host, in a hand", MidHand, {true}},
        {"the guest, in a hand", MidHand, {false}},
        {"the host, after a hand ended, its next deal on its way", AfterHandEnded, {true}},
        {"the guest, after a hand ended, before the host's next deal", AfterHandEnded, {false}},
        {"the guest, then the host before its first move", MidHand, {false, true}},
        {"the host, then the guest before its first move", MidHand, {true, false}},
    };
    for (const TCase& c : cases) {
        for (const bool hostDrawsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (hostDrawsFirst ? ", the host draws first" : ", the guest draws first"));
            TLinkedPair p(hostDrawsFirst);
            p.A.E.PlayerTotal = p.B.E.OpponentTotal = 700;
            p.B.E.PlayerTotal = p.A.E.OpponentTotal = 900;
            if (c.When == AfterHandEnded) {
                EndHandWithExhaustedStock(p);
                ASSERT_EQ(p.A.E.GameState, gsHandEnded);
                // The host deals the next hand when its hand's end is over.
                if (p.B.E.GameState == gsHandEnded)
                    p.DeliverOne(p.B);
                ASSERT_NE(p.B.E.GameState, gsHandEnded);
            }
            TPile dealt;
            for (const bool host : c.Presses) {
                TLinkedSide& presser = host ? p.B : p.A;
                presser.E.NewGame();
                dealt = presser.E.Stock;
                p.Pump();
            }

            ExpectSameGame(p.A.E, p.B.E);
            EXPECT_EQ(Ids(p.A.E.Stock), Ids(dealt));
            for (const TLinkedSide* s : {&p.A, &p.B}) {
                EXPECT_TRUE(s->Host.Warnings.empty()) << s->Host.Warnings.front();
                EXPECT_EQ(s->E.PlayerTotal, 0);
                EXPECT_EQ(s->E.OpponentTotal, 0);
                EXPECT_NE(s->E.GameState, gsHandEnded);
            }

            // The new game goes on: the side to move draws, the other replays it.
            TLinkedSide& mover = p.A.E.OpponentToMove ? p.B : p.A;
            mover.E.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 1, mover.E.Layout.StockY + 1);
            p.Pump();
            ExpectSameGame(p.A.E, p.B.E);
            EXPECT_TRUE(p.A.Host.Warnings.empty() && p.B.Host.Warnings.empty());
        }
    }
}

// Who may deal: the host; either side after its New or during its pile take
// (an undo of the take that failed deals anew); nothing else mid-hand.
TEST(NetworkNewGame, ADealIsTakenFromTheSideThatMayDeal)
{
    struct TCase {
        const char* Name;
        TNetworkRole Role;  // of the side receiving the deal
        std::function<void(TGuestFixture&)> Position;
        std::vector<std::string> Before;
        bool Taken;
    };
    auto partnerTakes = [](TGuestFixture& f) {
        SetPartnerTurn(f, "9S 9H 4D 6D 7D KH", "5C 7H 9C");
        f.E.PileFrozen = true;
    };
    auto none = [](TGuestFixture&) {};
    const TCase cases[] = {
        {"to the host in a hand", nrHost, none, {}, false},
        {"to the host after the guest's New", nrHost, none, {Frame("NEWGAME")}, true},
        {"to the host during the guest's pile take", nrHost, partnerTakes, {Frame("DRAWPILETOP")}, true},
        {"to the guest in a hand", nrGuest, none, {}, false},
        {"to the guest after the host's New", nrGuest, none, {Frame("NEWGAME")}, true},
        {"to the guest during the host's pile take", nrGuest, partnerTakes, {Frame("DRAWPILETOP")}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuestFixture f('1', clBeginner, c.Role);
        c.Position(f);
        for (const std::string& frame : c.Before)
            f.Feed(frame);
        ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        const std::string before = StateText(f.E);
        f.Feed(Frame("DEAL", IdentityDeal('0')));
        EXPECT_EQ(f.Host.Warnings.size(), c.Taken ? 0u : 1u);
        if (c.Taken)
            EXPECT_EQ(f.E.Stock.Count + f.E.PlayerHand.Count + f.E.OpponentHand.Count + f.E.DiscardPile.Count +
                          f.E.PlayerTable.Count + f.E.OpponentTable.Count,
                      MaxPileCards);
        else
            EXPECT_EQ(StateText(f.E), before);
    }
}
