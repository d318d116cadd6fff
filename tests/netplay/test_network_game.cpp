/*
 * Tests the network game's handshake, version and name checks, rule comparison and shutdown.
 * TNetworkGame is driven against a fake host that records sent frames, warnings, infos and
 * rule-difference lists. Frames go in through Receive and Dispatch, or through the guest fixture's
 * Feed. The tests then inspect the engine state and what the fake host captured.
 */
#include <gtest/gtest.h>

#include "net_fixture.h"

TEST(NetworkGame, HandshakeOfBothSides)
{
    TEngineFixture hostSide;
    TFakeNetHost hostFake;
    TNetworkGame host(hostSide.E, hostFake);
    host.StartNetworkGame(nrHost, "alice", "bob");
    EXPECT_EQ(host.Status(), csWaiting);
    ASSERT_EQ(hostFake.Sent.size(), 1u);
    // The host's first frame carries the partner's name as a prefix and the host's own name, and
    // ends with byte \xFF; the host then waits for the reply.
    EXPECT_EQ(hostFake.Sent[0], std::string("bob:PLAYERID\xFE" "alice\xFE\xFE" "501\xFF"));

    TGuestFixture guest(0);
    EXPECT_EQ(guest.Game.Status(), csEstablished);
    EXPECT_EQ(guest.E.ComputerLevel, clNetwork);

    // The guest answered with its handshake and its rules; the host then deals.
    hostSide.E.ComputerLevel = clAdvanced;
    // Only once the guest's PLAYERID is dispatched does the host become established and send its
    // rules, then the deal.
    host.Receive(Frame("PLAYERID", std::string("bob") + '\xFE' + '\xFE' + "501"));
    host.Dispatch();
    EXPECT_EQ(host.Status(), csEstablished);
    ASSERT_EQ(hostFake.Sent.size(), 3u);
    EXPECT_EQ(hostFake.Sent[1].substr(0, 10), "bob:RULES\xFE");
    EXPECT_EQ(hostFake.Sent[2].substr(0, 9), "bob:DEAL\xFE");
    // The deal frame is its 9-byte prefix, then DealTextLength bytes of deal text, then one
    // closing byte.
    EXPECT_EQ(hostFake.Sent[2].size(), 9 + DealTextLength + 1);

    // The end puts the level and the stored rules back.
    hostFake.Stored.NumberOfCanastas = 2;
    // The engine rule (1) differs from the stored one (2), so the check below shows that
    // EndNetworkGame restores the stored rules.
    hostSide.E.Rules.NumberOfCanastas = 1;
    host.EndNetworkGame();
    EXPECT_EQ(host.Status(), csNotConnected);
    EXPECT_EQ(hostSide.E.ComputerLevel, clAdvanced);
    EXPECT_EQ(hostSide.E.Rules.NumberOfCanastas, 2);
    EXPECT_FALSE(host.NetworkGameActive());
}

TEST(NetworkGame, AnotherVersionEndsTheGame)
{
    TEngineFixture f;
    TFakeNetHost fake;
    TNetworkGame game(f.E, fake);
    game.StartNetworkGame(nrGuest, "bob", "alice");
    // The last field is 500 where this side sends 501, so the game ends with one info and the role
    // returns to nrNone.
    game.Receive(Frame("PLAYERID", std::string("alice") + '\xFE' + '\xFE' + "500"));
    game.Dispatch();
    ASSERT_EQ(fake.Infos.size(), 1u);
    EXPECT_EQ(fake.Infos[0],
              "You have version 50001 and your opponent has another version. Please use the same version.");
    EXPECT_FALSE(game.NetworkGameActive());
    EXPECT_EQ(game.Role(), nrNone);
}

TEST(NetworkGame, TheVerifiedNameStays)
{
    TEngineFixture f;
    TFakeNetHost fake;
    TNetworkGame game(f.E, fake);
    game.StartNetworkGame(nrGuest, "bob", "alice");
    // A name other than the expected opponent draws one warning, while the stored name, the
    // waiting status and the empty outbox all stay.
    game.Receive(Frame("PLAYERID", std::string("mallory") + '\xFE' + '\xFE' + "501"));
    game.Dispatch();
    EXPECT_EQ(fake.Warnings.size(), 1u);
    EXPECT_EQ(f.E.OpponentName, "alice");
    EXPECT_EQ(game.Status(), csWaiting);
    EXPECT_TRUE(fake.Sent.empty());
}

TEST(NetworkGame, RulesTextAndComparison)
{
    TRuleSettings r;
    EXPECT_EQ(TNetworkGame::BuildRulesText(r),
              "F\xFE" "1\xFE" "1\xFE" "T\xFE" "T\xFE" "T\xFE" "T\xFE" "T\xFE" "F\xFE" "F\xFE" "T\xFE" "T\xFE" "F");

    TGuestFixture f(0);
    // Equal rules: no window, nothing pending.
    f.Feed(Frame("RULES", TNetworkGame::BuildRulesText(f.E.Rules)));
    // The fake host records one list per rules comparison, and identical rules give an empty list.
    ASSERT_EQ(f.Host.Differences.size(), 1u);
    EXPECT_TRUE(f.Host.Differences[0].empty());
    EXPECT_FALSE(f.E.RuleDifferencesPending);

    TRuleSettings theirs = f.E.Rules;
    theirs.NumberOfCanastas = 2;
    theirs.DrawExtra = false;
    f.Feed(Frame("RULES", TNetworkGame::BuildRulesText(theirs)));
    // Each row gives the rule's label, then this side's value, then the partner's.
    const std::vector<TRuleDifference> rows{{"Number of Canastas required to go out", "One", "Two"},
                                            {"Draw extra card for Red Three", "Yes", "No"}};
    EXPECT_EQ(f.Host.Differences.back(), rows);
    EXPECT_TRUE(f.E.RuleDifferencesPending);

    // Taking the partner's rules sends them back and clears the difference.
    f.Host.Sent.clear();
    EXPECT_TRUE(f.Game.UseOpponentsRules());
    EXPECT_EQ(f.E.Rules, theirs);
    EXPECT_FALSE(f.E.RuleDifferencesPending);
    ASSERT_EQ(f.Host.Sent.size(), 1u);
    EXPECT_EQ(f.Host.Sent[0], "alice:" + BuildFrame(ntRules, TNetworkGame::BuildRulesText(theirs)));
}

TEST(NetworkGame, OpponentsRulesNeedTheirRulesFirst)
{
    TGuestFixture f(0);
    const TRuleSettings before = f.E.Rules;
    EXPECT_FALSE(f.Game.OpponentRulesReceived());
    EXPECT_FALSE(f.Game.UseOpponentsRules());
    EXPECT_EQ(f.E.Rules, before);
    EXPECT_TRUE(f.Host.Sent.empty());
    // "Rule Differences..." before their rules compares against nothing.
    f.Game.ShowRuleDifferencesAgain();
    ASSERT_EQ(f.Host.Differences.size(), 1u);
    // With no partner rules held, every one of the RuleFieldCount fields counts as a difference.
    EXPECT_EQ(f.Host.Differences[0].size(), static_cast<std::size_t>(RuleFieldCount));
}

TEST(NetworkGame, DisconnectingWhileThePartnerIsToMoveLetsTheComputerPlay)
{
    TGuestFixture f('1');
    ASSERT_TRUE(f.E.OpponentToMove);
    f.Game.EndNetworkGame();
    // Ending while the partner is to move hands that turn to the computer, which plays it once.
    EXPECT_EQ(f.Computer.Turns, 1);
    EXPECT_FALSE(f.Game.NetworkGameActive());
}
