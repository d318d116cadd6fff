// The partner's turn: held to the rules the local player is held to, and,
// when the partner leaves in the middle of it, rolled back to its start so
// that the computer plays it whole and the saved game loads again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/game_judge.h"
#include "engine/saved_game.h"
#include "net_fixture.h"
#include "players/computer_players.h"

namespace {

const std::string Sep(1, '\xFE');

std::string Id(const std::string& code)
{
    return std::to_string(Card(code).Id);
}

// The meld column of a natural card's rank.
int Col(const std::string& code)
{
    return Card(code).Rank;
}

std::string Un(const std::string& code, int column)
{
    return Frame("UN", std::string{static_cast<char>(32 + Card(code).Id), static_cast<char>(32 + column)});
}

std::string Wild(const std::string& code, int column)
{
    return Frame("MELDWILDCARD", Id(code) + Sep + std::to_string(column));
}

std::vector<std::string> SortedCodes(const TPile& p)
{
    std::vector<std::string> codes;
    for (int i = 0; i < p.Count; ++i)
        codes.push_back(CardCode(p.At(i)));
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The game that goes on is the one a saved file holds.
void ExpectSameGameAsFile(const TVelEngine& game, const TVelEngine& file)
{
    EXPECT_EQ(Ids(game.Stock), Ids(file.Stock));
    EXPECT_EQ(Ids(game.DiscardPile), Ids(file.DiscardPile));
    EXPECT_EQ(SortedIds(game.PlayerHand), SortedIds(file.PlayerHand));
    EXPECT_EQ(SortedIds(game.OpponentHand), SortedIds(file.OpponentHand));
    EXPECT_EQ(Columns(game, game.PlayerTable), Columns(file, file.PlayerTable));
    EXPECT_EQ(Columns(game, game.OpponentTable), Columns(file, file.OpponentTable));
    EXPECT_EQ(game.PlayerTotal, file.PlayerTotal);
    EXPECT_EQ(game.OpponentTotal, file.OpponentTotal);
    EXPECT_EQ(game.OpponentToMove, file.OpponentToMove);
}

std::string Problems(const std::vector<std::string>& p)
{
    std::string s;
    for (const std::string& x : p)
        s += x + "; ";
    return s;
}

// The partner's plain turn: a pair of fives, wild cards, the stock's top named.
void PlainTurn(TGuestFixture& f)
{
    SetPartnerTurn(f, "5C 5D 5H 4D 6D 7D JK 2C 2D 2H", "10C", "8H 8D");
}

// A score below zero: the partner's first meld needs 15 points.
constexpr std::int32_t LowScore = -50;

// The nines lie melded on the partner's table: its take of the nine is immediate.
void MeldedNines(TGuestFixture& f)
{
    SetPartnerTurn(f, "4D 6D 7D KH KD", "5C 7H 9C", "8H 8D", "9: 9D 9S' 9H'", "9C' 4S 4C 6S 6C 7C 8S 8C QS QC KS");
    f.E.OpponentTotal = LowScore;
}

// A frozen pile topped by a nine, the partner with a pair of nines: the take waits.
void FrozenNines(TGuestFixture& f)
{
    SetPartnerTurn(f, "9S 9H 4D 6D 7D KH", "5C 7H 9C");
    f.E.PileFrozen = true;
    f.E.OpponentTotal = LowScore;
}

// A frozen pile topped by a five, the partner with a pair of fives: 15 points
// with the top card, 10 without it.
void FrozenFives(TGuestFixture& f, bool topCardCounts)
{
    SetPartnerTurn(f, "5D 5H 4D 6D 7D KH", "7H 9S 5C");
    f.E.PileFrozen = true;
    f.E.OpponentTotal = LowScore;
    f.E.Rules.TopCardCounts = topCardCounts;
}

// The stock exhausted, a five on the pile, the partner's fives melded and no
// adding to an existing meld: only the forced take of the top card is left.
void ForcedFive(TGuestFixture& f)
{
    f.E.Rules.AddExistingMeld = true;
    SetPartnerTurn(f, "4D 6D 7D", "9C 5S", "", "5: 5C 5D 5H");
    TVelEngine& e = f.E;
    TPile pile = e.Stock;
    for (int i = 0; i < e.DiscardPile.Count; ++i)
        PilePush(pile, e.DiscardPile.At(i));
    for (int i = 0; i < pile.Count; ++i) {
        pile.Cards[i].X = LeftMargin;
        pile.Cards[i].Y = e.Layout.DiscardY;
        pile.Cards[i].FaceUp = true;
    }
    e.DiscardPile = pile;
    e.Stock.Count = 0;
    e.SetStockExhausted(true);
}

// Three nines and three aces on the partner's table, a pair of nines in its
// hand and one nine on the pile: the take waits for the pair, which empties
// the hand, and a one-card pile has no rest to fill it again.
void OneNinePile(TGuestFixture& f, const std::string& canasta = "", const std::string& pile = "9H")
{
    f.E.Rules.NaturalPair = true;
    f.E.Rules.AddExistingMeld = true;
    SetPartnerTurn(f, "9C 9D", pile, "", "9: 9S 9H' 9D' | A: AS AH AD" + canasta);
}

// Seven wild cards in the partner's hand.
void SevenWildCards(TGuestFixture& f, bool allowed)
{
    f.E.Rules.WildcardCanasta = allowed;
    SetPartnerTurn(f, "JK JK' 2C 2D 2H 2S 2C' 4D 6D", "10C", "8H", "9: 9D 9S 9H");
}

std::vector<std::string> SevenWildMelds()
{
    std::vector<std::string> frames{Frame("DRAWNEW")};
    for (const char* w : {"JK", "JK'", "2C", "2D", "2H", "2S", "2C'"})
        frames.push_back(Wild(w, 1));
    return frames;
}

// 1520 points: the partner's first meld needs 90 all hand long, also after the
// 50 an undone take costs.
void FirstMeldAt1520(TGuestFixture& f)
{
    SetPartnerTurn(f, "9S 9H 4D 6D AH AD AS KH KD KC", "5C 7H 9C", "8H");
    f.E.PileFrozen = true;
    f.E.OpponentTotal = 1520;
}

// The position, judged sound, then the frames, each accepted.
void PlayFrom(TGuestFixture& f, const std::function<void(TGuestFixture&)>& position,
              const std::vector<std::string>& frames)
{
    position(f);
    ASSERT_TRUE(GameProblems(f.E).empty()) << Problems(GameProblems(f.E));
    for (const std::string& frame : frames)
        f.Feed(frame);
    ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
}

} // namespace

// Each sequence is what no player could do in the same spot: its last command
// is refused with one warning and the table stays as it was.
TEST(PartnerTurnRules, HostileTurnSequencesAreRefusedWithTheTableUnchanged)
{
    struct TCase {
        const char* Name;
        std::function<void(TGuestFixture&)> Position;
        std::vector<std::string> Before;  // accepted
        std::string Refused;
    };
    const TCase cases[] = {
        {"a second card with one to draw", PlainTurn, {Frame("DRAWNEW")}, Frame("DRAWNEW")},
        {"a take after a draw", PlainTurn, {Frame("DRAWNEW")}, Frame("DRAWPILETOP")},
        {"a draw after a completed take", MeldedNines, {Frame("DRAWPILETOP"), Frame("DRAWPILEREST")},
         Frame("DRAWNEW")},
        {"a meld before the draw", PlainTurn, {}, Frame("MELD", Id("5C"))},
        {"a discard before the draw", PlainTurn, {}, Frame("DISCARD", Id("4D"))},
        {"a meld before the second card",
         [](TGuestFixture& f) {
             f.E.Rules.NumberOfCards = 2;
             PlainTurn(f);
         },
         {Frame("DRAWNEW")}, Frame("MELD", Id("5C"))},
        {"a turn that ends with a one-card meld", PlainTurn, {Frame("DRAWNEW"), Frame("MELD", Id("5C"))},
         Frame("DISCARD", Id("4D"))},
        {"a turn that ends with more wild cards than naturals", PlainTurn,
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H")), Wild("JK", Col("5C")),
          Wild("2C", Col("5C")), Wild("2D", Col("5C")), Wild("2H", Col("5C"))},
         Frame("DISCARD", Id("4D"))},
        {"a pass with cards in the hand", PlainTurn, {Frame("DRAWNEW")}, Frame("PASSDISCARD")},
        {"the last card discarded without a canasta",
         [](TGuestFixture& f) { SetPartnerTurn(f, "5C 5D 5H", "10C", "8H"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H"))},
         Frame("DISCARD", Id("8H"))},
        {"the last card melded without a canasta",
         [](TGuestFixture& f) { SetPartnerTurn(f, "5C 5D 5H", "10C", "5S"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H"))},
         Frame("MELD", Id("5S"))},
        {"the last card melded beside a meld of two",
         [](TGuestFixture& f) { SetPartnerTurn(f, "5C 5D KC' KD'", "10C", "5S", "J: JS JH JD JC JS' JH' JD'"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5S")),
          Frame("MELD", Id("KC'"))},
         Frame("MELD", Id("KD'"))},
        {"a pass with a last card that squares a column of six",
         [](TGuestFixture& f) { SetPartnerTurn(f, "8C' 8D' 5C'", "10C", "8H'", "5: 5C 5D 5H 5S JK' 2C'"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("8C'")), Frame("MELD", Id("8D'")), Frame("MELD", Id("8H'"))},
         Frame("PASSDISCARD")},
        {"a meld taken back that is not the last", PlainTurn,
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H"))}, Un("5C", Col("5C"))},
        {"the taken top card taken back after the rest", MeldedNines,
         {Frame("DRAWPILETOP"), Frame("DRAWPILEREST")}, Un("9C", Col("9C"))},
        {"the forced card taken back", ForcedFive, {Frame("DRAWPILETOP")}, Un("5S", Col("5S"))},
        {"the end of the hand after a take", ForcedFive, {Frame("DRAWPILETOP")}, Frame("HANDOVER")},
        {"a take the rules do not allow",
         [](TGuestFixture& f) {
             SetPartnerTurn(f, "9S 4D 6D 7D KH", "5C 7H 9C");
             f.E.PileFrozen = true;
         },
         {}, Frame("DRAWPILETOP")},
        {"the rest of a pile before melds complete the take", FrozenNines, {Frame("DRAWPILETOP")},
         Frame("DRAWPILEREST")},
        {"a first meld short of the minimum", PlainTurn,
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H"))},
         Frame("DISCARD", Id("4D"))},
        {"a pass after a first meld short of the minimum",
         [](TGuestFixture& f) { SetPartnerTurn(f, "5C 5D 5H", "10C", "8H"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H"))},
         Frame("PASSDISCARD")},
        {"the rest of a pile whose first meld needs the top card where it does not count",
         [](TGuestFixture& f) { FrozenFives(f, false); },
         {Frame("DRAWPILETOP"), Frame("MELD", Id("5D")), Frame("MELD", Id("5H"))}, Frame("DRAWPILEREST")},
        {"the rest of a pile with one natural of the pair",
         [](TGuestFixture& f) {
             SetPartnerTurn(f, "9S 9H JK 4D 6D 7D KH", "5C 7H 9C");
             f.E.PileFrozen = true;
         },
         {Frame("DRAWPILETOP"), Frame("MELD", Id("9S")), Wild("JK", Col("9C"))}, Frame("DRAWPILEREST")},
        {"the last card melded during the take of a one-card pile, without a canasta",
         [](TGuestFixture& f) { OneNinePile(f); }, {Frame("DRAWPILETOP"), Frame("MELD", Id("9C"))},
         Frame("MELD", Id("9D"))},
        {"a wild-card canasta the rules do not allow", [](TGuestFixture& f) { SevenWildCards(f, false); },
         {Frame("DRAWNEW")}, Wild("JK", 1)},
        {"after an undone take, a first meld short of the minimum at the deal", FirstMeldAt1520,
         {Frame("DRAWPILETOP"), Frame("UNDOPILE"), Frame("DRAWNEW"), Frame("MELD", Id("AH")), Frame("MELD", Id("AD")),
          Frame("MELD", Id("AS"))},
         Frame("DISCARD", Id("4D"))},
        {"an undo of a take whose rest joined the hand at once", MeldedNines, {Frame("DRAWPILETOP")},
         Frame("UNDOPILE")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuestFixture f('1');
        PlayFrom(f, c.Position, c.Before);
        const std::string before = StateText(f.E);
        f.Feed(c.Refused);
        EXPECT_EQ(f.Host.Warnings.size(), 1u);
        EXPECT_EQ(StateText(f.E), before);
        EXPECT_TRUE(GameProblems(f.E).empty()) << Problems(GameProblems(f.E));
    }
}

// The honest turns beside them go through: a whole draw of two cards, a
// pending take completed by a natural pair, with the top card counted toward
// the first meld, a pass with one card left, going out by melding the last card
// (also during the take of a one-card pile), a hand emptied during a take whose
// rest fills it again, a wild-card canasta the rules allow, a first meld of the
// minimum at the deal after an undone take.
TEST(PartnerTurnRules, HonestTurnsGoThrough)
{
    struct TCase {
        const char* Name;
        std::function<void(TGuestFixture&)> Position;
        std::vector<std::string> Frames;
        bool HandEnds;
    };
    const TCase cases[] = {
        {"out with the last card during the take of a one-card pile",
         [](TGuestFixture& f) { OneNinePile(f, " | J: JS JH JD JC JS' JH' JD'"); },
         {Frame("DRAWPILETOP"), Frame("MELD", Id("9C")), Frame("MELD", Id("9D")), Frame("DRAWPILEREST")}, true},
        {"a hand emptied during a take whose rest fills it",
         [](TGuestFixture& f) { OneNinePile(f, "", "5C 5S 9H"); },
         {Frame("DRAWPILETOP"), Frame("MELD", Id("9C")), Frame("MELD", Id("9D")), Frame("DRAWPILEREST"),
          Frame("DISCARD", Id("5S"))},
         false},
        {"a wild-card canasta the rules allow", [](TGuestFixture& f) { SevenWildCards(f, true); },
         [] {
             std::vector<std::string> frames = SevenWildMelds();
             frames.push_back(Frame("DISCARD", Id("4D")));
             return frames;
         }(),
         false},
        {"after an undone take, a first meld of the minimum at the deal", FirstMeldAt1520,
         {Frame("DRAWPILETOP"), Frame("UNDOPILE"), Frame("DRAWNEW"), Frame("MELD", Id("AH")), Frame("MELD", Id("AD")),
          Frame("MELD", Id("AS")), Frame("MELD", Id("KH")), Frame("MELD", Id("KD")), Frame("MELD", Id("KC")),
          Frame("DISCARD", Id("4D"))},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TGuestFixture f('1');
        PlayFrom(f, c.Position, c.Frames);
        EXPECT_EQ(f.E.GameState == gsHandEnded, c.HandEnds);
        EXPECT_TRUE(c.HandEnds || !f.E.OpponentToMove);
        EXPECT_TRUE(GameProblems(f.E).empty()) << Problems(GameProblems(f.E));
    }

    {
        TGuestFixture f('1');
        f.E.Rules.NumberOfCards = 2;
        PlainTurn(f);
        for (const std::string& frame : {Frame("DRAWNEW"), Frame("DRAWNEW"), Frame("MELD", Id("5C")),
                                         Frame("MELD", Id("5D")), Wild("JK", Col("5C")), Frame("DISCARD", Id("4D"))})
            f.Feed(frame);
        EXPECT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        EXPECT_FALSE(f.E.OpponentToMove);
    }
    {
        TGuestFixture f('1');
        FrozenNines(f);
        for (const std::string& frame : {Frame("DRAWPILETOP"), Frame("MELD", Id("9S")), Frame("MELD", Id("9H")),
                                         Frame("DRAWPILEREST"), Frame("DISCARD", Id("4D"))})
            f.Feed(frame);
        EXPECT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        EXPECT_FALSE(f.E.OpponentToMove);
    }
    {
        // The same take where the top card counts toward the first meld.
        TGuestFixture f('1');
        FrozenFives(f, true);
        for (const std::string& frame : {Frame("DRAWPILETOP"), Frame("MELD", Id("5D")), Frame("MELD", Id("5H")),
                                         Frame("DRAWPILEREST"), Frame("DISCARD", Id("4D"))})
            f.Feed(frame);
        EXPECT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        EXPECT_FALSE(f.E.OpponentToMove);
    }
    {
        TGuestFixture f('1');
        SetPartnerTurn(f, "5C 5D 5H", "10C", "8H");
        f.E.OpponentTotal = LowScore;
        for (const std::string& frame : {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")),
                                         Frame("MELD", Id("5H")), Frame("PASSDISCARD")})
            f.Feed(frame);
        EXPECT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        EXPECT_FALSE(f.E.OpponentToMove);
    }
    {
        // Out by melding the last card, with the canasta.
        TGuestFixture f('1');
        SetPartnerTurn(f, "5C 5D 5H", "10C", "5S", "J: JS JH JD JC JS' JH' JD'");
        for (const std::string& frame : {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")),
                                         Frame("MELD", Id("5H")), Frame("MELD", Id("5S"))})
            f.Feed(frame);
        EXPECT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
        EXPECT_EQ(f.E.OpponentHand.Count, 0);
    }
}

// The partner leaves in the middle of its turn, or after the hand ended: the
// game saved then holds the turn's start (or the next hand), the computer of
// each level plays the turn whole, and the judge finds nothing in the game
// nor in any game saved and loaded again.
TEST(PartnerLeaves, TheComputerPlaysTheTurnFromItsStartAndTheSavesLoadAgain)
{
    struct TPhase {
        const char* Name;
        std::function<void(TGuestFixture&)> Position;
        std::vector<std::string> Moves;
        bool HandEnds;
    };
    const TPhase phases[] = {
        {"after the top card of the pile", FrozenNines, {Frame("DRAWPILETOP")}, false},
        {"after a draw and a meld of two",
         [](TGuestFixture& f) { SetPartnerTurn(f, "5C 5D 4D 6D 7D KH", "10C", "8H"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D"))}, false},
        {"with a second card still to draw",
         [](TGuestFixture& f) {
             f.E.Rules.NumberOfCards = 2;
             SetPartnerTurn(f, "5C 5D 4D 6D 7D KH", "10C", "8D 8H");
         },
         {Frame("DRAWNEW")}, false},
        {"after the hand ended",
         [](TGuestFixture& f) { SetPartnerTurn(f, "5C 5D 5H", "10C", "9S", "J: JS JH JD JC JS' JH' JD'"); },
         {Frame("DRAWNEW"), Frame("MELD", Id("5C")), Frame("MELD", Id("5D")), Frame("MELD", Id("5H")),
          Frame("DISCARD", Id("9S"))},
         true},
    };
    for (const TComputerLevel level : {clBeginner, clAdvanced, clExpert}) {
        for (const TPhase& p : phases) {
            SCOPED_TRACE(std::string(p.Name) + ", level " + std::to_string(level));
            TComputerPlayers computer;
            TGuestFixture f('1', level);
            f.E.SetComputer(&computer);
            p.Position(f);
            const std::vector<std::string> turnStart = SortedCodes(f.E.OpponentHand);
            for (const std::string& frame : p.Moves)
                f.Feed(frame);
            ASSERT_TRUE(f.Host.Warnings.empty()) << f.Host.Warnings.front();
            ASSERT_EQ(f.E.GameState == gsHandEnded, p.HandEnds);

            // What the dropped connection does: save and end the game, then tell.
            std::vector<std::string> told;
            f.Game.EndWithoutPartner([&told](const std::string& path) { told.push_back(path); });
            ASSERT_EQ(told.size(), 1u);
            EXPECT_FALSE(told[0].empty());
            EXPECT_TRUE(GameProblems(f.E).empty()) << Problems(GameProblems(f.E));
            EXPECT_NE(f.E.GameState, gsHandEnded);
            EXPECT_FALSE(f.E.OpponentToMove);
            ASSERT_EQ(f.Host.SavedFiles.size(), 1u);
            const std::string& file = f.Host.SavedFiles[0];
            ASSERT_FALSE(file.empty());

            TEngineFixture resumed;
            TComputerPlayers resumedComputer;
            resumed.E.SetComputer(&resumedComputer);
            resumed.E.ComputerLevel = level;
            std::string why;
            ASSERT_EQ(LoadSavedGame(resumed.E, file, nullptr, &why), TSavedGameError::None) << why;
            if (!p.HandEnds) {
                // The file holds the partner's turn at its start.
                EXPECT_EQ(SortedCodes(resumed.E.OpponentHand), turnStart);
                EXPECT_TRUE(resumed.E.OpponentToMove);
                EXPECT_EQ(resumed.E.OpponentState, gsDraw);
            }
            if (p.HandEnds)
                ExpectSameGameAsFile(f.E, resumed.E);  // the next hand, dealt here
            if (resumed.E.OpponentToMove)
                resumed.E.ComputerPlayTurn();
            EXPECT_TRUE(GameProblems(resumed.E).empty()) << Problems(GameProblems(resumed.E));

            // Every later save loads again.
            for (const TVelEngine* g : {&f.E, &resumed.E}) {
                TRandom keys(5);
                std::string bytes;
                EXPECT_TRUE(WriteLoadableGame(*g->CopyToSave(), keys, bytes, &why)) << why;
            }
        }
    }
}

// The partner leaves while this side's Scoring or Game Over box is open: the
// next hand is dealt once, after the boxes, and the file saved is the game that
// goes on (none at the end of a match). The guest's boxes and the host's alike.
TEST(PartnerLeaves, DuringTheBoxesOfAHandsEndOneHandIsDealtAfterThem)
{
    struct TCase {
        const char* Name;
        bool HostsBoxes;
        bool MatchEnds;
    };
    const TCase cases[] = {
        {"the guest's Scoring box", false, false},
        {"the guest's Game Over box", false, true},
        {"the host's Scoring box", true, false},
        {"the host's Game Over box", true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The other side ends the hand; the boxes open when this side reads it.
        TLinkedPair p(!c.HostsBoxes);
        TLinkedSide& s = c.HostsBoxes ? p.B : p.A;
        TLinkedSide& partner = c.HostsBoxes ? p.A : p.B;
        if (c.MatchEnds)
            s.E.PlayerTotal = partner.E.OpponentTotal = 6000;
        const auto deals = [&s] { return std::count(s.Window.Sounds.begin(), s.Window.Sounds.end(), seDeal); };
        const auto dealsBefore = deals();
        std::vector<std::string> told;
        bool endedInTheBox = false;
        auto dealsInTheBox = dealsBefore - 1;
        (c.MatchEnds ? s.Dialogs.DuringGameOver : s.Dialogs.DuringScoring) = [&] {
            s.Game.EndWithoutPartner([&told](const std::string& path) { told.push_back(path); });
            endedInTheBox = !s.Game.NetworkGameActive();
            dealsInTheBox = deals();
            EXPECT_TRUE(told.empty());
        };
        EndHandWithExhaustedStock(p);
        if (c.HostsBoxes)
            p.DeliverOne(p.B);

        EXPECT_TRUE(endedInTheBox);
        EXPECT_EQ(dealsInTheBox, dealsBefore);
        EXPECT_EQ(deals(), dealsBefore + 1);
        EXPECT_NE(s.E.GameState, gsHandEnded);
        EXPECT_TRUE(GameProblems(s.E).empty()) << Problems(GameProblems(s.E));
        ASSERT_EQ(told.size(), 1u);
        if (c.MatchEnds) {
            EXPECT_EQ(told[0], "");
            EXPECT_TRUE(s.Host.SavedFiles.empty());
            EXPECT_EQ(s.E.PlayerTotal, 0);
            continue;
        }
        EXPECT_FALSE(told[0].empty());
        ASSERT_EQ(s.Host.SavedFiles.size(), 1u);
        TEngineFixture resumed;
        std::string why;
        ASSERT_EQ(LoadSavedGame(resumed.E, s.Host.SavedFiles[0], nullptr, &why), TSavedGameError::None) << why;
        ExpectSameGameAsFile(s.E, resumed.E);
    }
}

// Nineteen refused commands, a new game, one more: the count is per game.
TEST(PartnerTurnRules, TheRefusedCommandsAreCountedPerGame)
{
    TGuestFixture f;
    for (int i = 0; i + 1 < TNetworkGame::RefusedCommandLimit; ++i)
        f.Feed(Frame("DRAWPILEREST"));
    ASSERT_TRUE(f.Game.NetworkGameActive());
    f.Feed(Frame("NEWGAME"));
    EXPECT_EQ(f.Game.RefusedCommands(), 0);
    f.Feed(Frame("DRAWPILEREST"));
    EXPECT_TRUE(f.Game.NetworkGameActive());
    EXPECT_EQ(f.Game.RefusedCommands(), 1);
}

// A game loaded before the partner's copy would take it (here: before the
// handshake) is not loaded: this side keeps its game and sends nothing.
TEST(PartnerTurnRules, ALoadThePartnerWouldRefuseKeepsTheGame)
{
    TEngineFixture loader;
    loader.E.PlayerDrawsFirst = true;
    loader.E.NewHand(false);
    TRandom keys(8);
    const std::string file = WriteSavedGame(loader.E, keys);

    TEngineFixture side;
    TFakeNetHost host;
    TNetworkGame game(side.E, host);
    side.E.PlayerDrawsFirst = false;
    side.E.NewHand(false);
    game.StartNetworkGame(nrGuest, "bob", "alice");
    const std::string before = StateText(side.E);
    host.Sent.clear();
    std::string why;
    TLoadedGame loaded;
    EXPECT_EQ(LoadSavedGame(side.E, file, &loaded, &why), TSavedGameError::PartnerRefused);
    EXPECT_EQ(why, "a game before the handshake");
    EXPECT_EQ(StateText(side.E), before);
    EXPECT_TRUE(host.Sent.empty());
}
