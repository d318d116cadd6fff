/*
 * Replays the partner's moves on the local engine. Check tests each received command against the
 * partner's hand, table, draw and pending pile take, mirroring the rules the local player's moves
 * obey, and Apply then carries it out on the engine's piles and window. Turn state (the draw, the
 * cards still to draw, the take and its counts, the melds of the turn, the turn's start) grows
 * through a turn, and Reset clears it when the turn ends. A pile take keeps copies of the
 * partner's piles for its undo. Start_ is captured at the turn's first move, so RollBackTurn can
 * return an unfinished turn to that start when a game is saved or the partner leaves.
 */
#include "netplay/replay.h"

#include <memory>

#include "engine/game_judge.h"
#include "players/computer_turn.h"

namespace {
constexpr int EndTurnSound = 14;  // "End Turn (network games)"
// A take of a pile with more cards than this plays the huge-pile sound.
constexpr int HugePile = 12;
// Taken from the partner's total for each undone pile take, and tallied in UndoCosts_.
constexpr std::int32_t UndoTakeCost = 50;

bool IsMoveToken(TNetToken t)
{
    // The commands of a turn; deals, new games and non-game tokens are not among them.
    switch (t) {
    case ntMeld:
    case ntUn:
    case ntDiscard:
    case ntDrawNew:
    case ntDrawPileTop:
    case ntDrawPileRest:
    case ntUndoPile:
    case ntMeldWildcard:
    case ntDiscardRedThree:
    case ntPassDiscard:
    case ntHandOver:
        return true;
    default:
        return false;
    }
}
} // namespace

bool TOpponentReplay::Handles(TNetToken token)
{
    // The replay applies the moves, deals and new games.
    return IsMoveToken(token) || token == ntDeal || token == ntNewGame;
}

int TOpponentReplay::FindInOpponentHand(int id) const
{
    // Searches from the end, so with two decks the newest card with the id is found; -1 when none
    // matches.
    for (int i = E.OpponentHand.Count - 1; i >= 0; --i)
        if (E.OpponentHand.Cards[static_cast<std::size_t>(i)].Id == id)
            return i;
    return -1;
}

int TOpponentReplay::FindOnOpponentTable(int id, int column) const
{
    // A negative column matches any column, as the red-three checks use it.
    for (int i = E.OpponentTable.Count - 1; i >= 0; --i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        if (c.Id == id && (column < 0 || E.MeldColumn(c) == column))
            return i;
    }
    return -1;
}

int TOpponentReplay::NaturalsInColumn(int column) const
{
    int n = 0;
    for (int i = 0; i < E.OpponentTable.Count; ++i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        // Wild cards do not count, so the result tells whether a meld has a natural card to carry
        // wild ones.
        n += !c.IsWild() && E.MeldColumn(c) == column;
    }
    return n;
}

bool TOpponentReplay::Check(const TGameCommand& c, std::string& reason) const
{
    // Moves fit only while the partner is to move and the hand has not ended; deals and new games
    // do not pass through this test.
    if (IsMoveToken(c.Token) && (!E.OpponentToMove || E.GameState == gsHandEnded)) {
        reason = "not the partner's turn";
        return false;
    }
    auto fail = [&](const char* why) {
        reason = why;
        return false;
    };
    // A pending take ends by its rest or its undo; the turn cannot end before.
    switch (c.Token) {
    case ntDiscard:
    case ntDiscardRedThree:
    case ntPassDiscard:
    case ntHandOver:
        if (OpponentTakingPile())
            return fail("the turn ends before the pending pile take");
        break;
    default:
        break;
    }
    // Melds and the turn's end come after the whole draw: one click draws every
    // card of it, and only a red three without its replacement may make the
    // drawer pass at once.
    switch (c.Token) {
    case ntMeld:
    case ntMeldWildcard:
    case ntUn:
    case ntDiscard:
    case ntDiscardRedThree:
    case ntPassDiscard:
        if (Draw_ == TDraw::None)
            return fail("a move before the draw");
        // During a stock draw, ToDraw_ above zero means cards are still to come; only a pass right
        // after a red three may come first.
        if (Draw_ == TDraw::Stock && ToDraw_ > 0 && !(c.Token == ntPassDiscard && LastDrawRedThree_))
            return fail("a move before the draw is complete");
        break;
    default:
        break;
    }
    switch (c.Token) {
    case ntMeld: {
        const int i = FindInOpponentHand(c.Id);
        if (i < 0)
            return fail("a card the partner does not hold");
        const TCard& card = E.OpponentHand.Cards[static_cast<std::size_t>(i)];
        // A wild card has no rank column of its own and must come as a wild-card meld.
        if (card.IsWild())
            return fail("a wild card without its column");
        // A natural card goes to the column of its rank.
        return CheckEmptyingMeld(i, card.Rank, reason);
    }
    case ntDiscard:
        if (FindInOpponentHand(c.Id) < 0)
            return fail("a card the partner does not hold");
        return CheckTurnEnd(c.Token, reason);
    case ntMeldWildcard: {
        const int i = FindInOpponentHand(c.Id);
        if (i < 0)
            return fail("a card the partner does not hold");
        if (!E.OpponentHand.Cards[static_cast<std::size_t>(i)].IsWild())
            return fail("a natural card as a wild card");
        // Columns 0 and 2 take no wild cards, column 1 takes them only under the wild-card canasta
        // rule, and a higher column needs a natural card already in it.
        if (c.Column == 0 || c.Column == 2)
            return fail("a wild card in a column that takes none");
        if (c.Column == 1 && !E.Rules.WildcardCanasta)
            return fail("a wild-card canasta the rules do not allow");
        if (c.Column >= 3 && NaturalsInColumn(c.Column) == 0)
            return fail("a wild card in a meld without a natural card");
        return CheckEmptyingMeld(i, c.Column, reason);
    }
    case ntUn: {
        // Undo Meld takes back the newest meld of the turn, and none once the
        // rest of a pile has joined the hand.
        if (Melds_.empty() || Melds_.back() != std::pair<int, int>(c.Id, c.Column))
            return fail("a card that is not the partner's last meld of this turn");
        const int i = FindOnOpponentTable(c.Id, c.Column);
        if (i < 0)
            return fail("a card that is not on the partner's table");
        const TCard& card = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        // The last natural card may leave a meld only when it is the meld's only card. For
        // example, with one natural five and two wild cards in column 5, the count is 3, so the
        // undo is refused.
        if (c.Column >= 3 && !card.IsWild() && NaturalsInColumn(c.Column) == 1 &&
            E.ColumnCounts(E.OpponentTable)[static_cast<std::size_t>(c.Column)] > 1)
            return fail("the last natural card of a meld that holds wild cards");
        return true;
    }
    case ntDiscardRedThree: {
        if (!E.Rules.ThreeBlock)
            return fail("the rules keep red threes on the table");
        // Only the two red-three ids fit.
        if (c.Id != RedThreeDiamond && c.Id != RedThreeHeart)
            return fail("no red three");
        if (FindOnOpponentTable(c.Id, -1) < 0)
            return fail("a card that is not on the partner's table");
        return CheckTurnEnd(c.Token, reason);
    }
    case ntPassDiscard:
        return CheckTurnEnd(c.Token, reason);
    case ntDrawNew:
        // Once a pile take has begun, the turn draws nothing from the stock.
        if (Take_ != TTake::None || Draw_ == TDraw::Pile)
            return fail("a draw after a pile take");
        // ToDraw_ at or below zero means the turn's stock draw is done.
        if (Draw_ == TDraw::Stock && ToDraw_ <= 0)
            return fail("a card more than a turn draws");
        if (E.Stock.Count == 0)
            return fail("a draw from an empty stock");
        return true;
    case ntDrawPileTop:
        if (Draw_ != TDraw::None)
            return fail("a pile take after a draw or a take");
        if (E.DiscardPile.Count == 0)
            return fail("a take of an empty pile");
        if (E.DiscardPile.Top().Rank < 3)
            return fail("a take of a pile topped by a wild card or a three");
        if (PartnerTakeKind() == TTakeKind::Refused)
            return fail("a pile take the rules do not allow");
        return true;
    case ntDrawPileRest:
        if (!OpponentTakingPile())
            return fail("no pile take is pending");
        // The rest may join the hand only when the take is complete on the table as it stands.
        return PendingTakeComplete(E, reason);
    case ntUndoPile:
        if (Take_ != TTake::Pending && Take_ != TTake::Loaded)
            return fail("no pile take of this turn is pending");
        // An immediate take has no undo.
        if (TakeImmediate_)
            return fail("an undo of a take whose rest joins the hand at once");
        return true;
    case ntHandOver:
        // The hand-over comes only with the stock exhausted and before any draw of the turn.
        if (!E.StockExhausted)
            return fail("the stock is not exhausted");
        if (Draw_ != TDraw::None)
            return fail("the end of the hand in the middle of a turn");
        return true;
    default:
        return true;
    }
}

// The partner's table at the end of its turn, as the local player's would be
// judged: a discard of its last card goes out and needs the canastas.
bool TOpponentReplay::CheckTurnEnd(TNetToken token, std::string& reason) const
{
    const int hand = E.OpponentHand.Count;
    // True once the canastas recorded reach the number the rules require.
    const bool enough = E.OpponentMelds.Count >= OneOrTwo(E.Rules.NumberOfCanastas);
    bool goingOut = false;
    if (token == ntDiscard) {
        // Discarding the last card goes out, so it needs the canastas.
        if (hand == 1 && !enough) {
            reason = "the last card discarded without the canastas to go out";
            return false;
        }
        goingOut = hand == 1;
    } else if (token == ntDiscardRedThree) {
        // A red three discarded from the table goes out only when the hand is already empty.
        goingOut = hand == 0;
    } else if (hand != 1 || enough) {
        reason = "a pass with " + std::to_string(hand) + " cards in the hand";
        return false;
    } else if (E.LastCardCompletesCanasta(E.OpponentTable, E.OpponentMelds, E.OpponentHand.Cards[0])) {
        reason = "a pass with a last card that completes a canasta";
        return false;
    }
    const std::vector<std::string> problems = TurnEndProblems(E, TTableSide::Opponent, goingOut);
    if (!problems.empty()) {
        reason = "a turn that ends with a " + problems.front();
        return false;
    }
    // As the local player's discard and pass: a table with melds reaches the
    // first-meld minimum unless the hand goes out.
    const int handAfter = token == ntDiscard ? hand - 1 : hand;
    return handAfter == 0 || TableMeldPoints(E.OpponentTable) == 0 || FirstMeldReached(E.OpponentTable, 0, reason);
}

bool TOpponentReplay::FirstMeldReached(const TPile& table, std::int32_t extra, std::string& reason) const
{
    const std::int32_t points = TableMeldPoints(table);
    // The minimum of the score at the deal: the cost of an undone take does not lower it.
    const std::int32_t needed = TVelEngine::FirstMeldMinimum(E.OpponentTotal + UndoCosts_) + extra;
    if (E.FirstMeldReached(points, needed, E.OpponentMelds))
        return true;
    reason = "melds of " + std::to_string(points) + " points where the first meld needs " + std::to_string(needed);
    return false;
}

bool TOpponentReplay::CheckEmptyingMeld(int index, int column, std::string& reason) const
{
    // Only a meld that empties the hand needs the going-out checks.
    if (E.OpponentHand.Count != 1)
        return true;
    // The trial runs on a copy, so the engine stays untouched.
    TGameState after = E;
    TCard card = after.OpponentHand.At(index);
    after.OpponentHand.Count = 0;
    card.X = E.ColumnX(column);
    PilePush(after.OpponentTable, card);
    // A pending take's rest refills the hand, unless the pile had no rest (or
    // red threes only): then the hand stays empty.
    if (OpponentTakingPile())
        TVelEngine::AddPileRest(E.DiscardPile, after.OpponentHand);
    // The rest of the pile refilled the hand, so the partner does not go out.
    if (after.OpponentHand.Count > 0)
        return true;
    if (E.CanastasWith(after.OpponentTable, E.OpponentMelds) < OneOrTwo(E.Rules.NumberOfCanastas)) {
        reason = "the last card melded without the canastas to go out";
        return false;
    }
    const std::vector<std::string> problems = TurnEndProblems(after, TTableSide::Opponent, true);
    if (!problems.empty()) {
        reason = "a hand that goes out with a " + problems.front();
        return false;
    }
    // The take completes with this meld: its rest, if any, follows at once.
    if (OpponentTakingPile() && !PendingTakeComplete(after, reason)) {
        reason = "the last card melded before the take is complete: " + reason;
        return false;
    }
    return true;
}

bool TOpponentReplay::PartnerPileFrozen(const TPile& table) const
{
    // A pile frozen for everyone is frozen for the partner too.
    if (E.PileFrozen)
        return true;
    if (!E.Rules.InitialBlock || !E.Rules.InitialBlockForBoth)
        return false;
    // Under both initial-freeze rules the pile stays frozen for the partner until its table has a
    // column of three or more cards holding a card with points above zero.
    const TRankCounts columns = E.ColumnCounts(table);
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[static_cast<std::size_t>(i)];
        if (columns[static_cast<std::size_t>(E.MeldColumn(c))] >= 3 && c.Points > 0)
            return false;
    }
    return true;
}

// The mirror of the local player's take (PlayerMayTakePile, TakeDiscardPile) on
// the partner's side of the table.
TOpponentReplay::TTakeKind TOpponentReplay::PartnerTakeKind() const
{
    const TPile& hand = E.OpponentHand;
    const TPile& pile = E.DiscardPile;
    // An empty pile cannot be taken.
    if (pile.Count == 0)
        return TTakeKind::Refused;
    const TRankCounts h = RankCounts(hand);
    const TRankCounts c = E.ColumnCounts(E.OpponentTable);
    const int r = pile.Top().Rank;
    const bool frozen = PartnerPileFrozen(E.OpponentTable);
    const bool verdict = E.RuleVerdict(r, h, c, frozen);
    // A forced take exists only with the stock exhausted.
    const bool forced = E.StockExhausted && E.IsForced(static_cast<std::uint8_t>(hand.Count), c);
    // The top must rank 3 or higher. With no column of that rank and the canastas short, hand and
    // pile together must exceed three cards, so a hand of 2 with a pile of 1 is refused. A
    // one-card pile onto a one-card hand is refused either way.
    auto mayTake = [&](bool allowForced) {
        bool result = (verdict || (allowForced && forced)) && r >= 3;
        if (c[static_cast<std::size_t>(r)] == 0 && E.OpponentMelds.Count < OneOrTwo(E.Rules.NumberOfCanastas))
            result = result && hand.Count + pile.Count > 3;
        return result && !(pile.Count == 1 && hand.Count == 1);
    };
    // Refused when even a forced take does not fit; Forced when only the forced case allows it.
    if (!mayTake(true))
        return TTakeKind::Refused;
    if (!mayTake(false))
        return TTakeKind::Forced;
    // An unfrozen pile whose top rank already has a column joins at once, unless the natural-pair
    // and existing-meld rules both hold; every other take waits for its rest.
    if (!frozen && c[static_cast<std::size_t>(r)] > 0 && !(E.Rules.NaturalPair && E.Rules.AddExistingMeld))
        return TTakeKind::Immediate;
    return TTakeKind::Pending;
}

// What completes the local player's pending take, but the first meld's points.
bool TOpponentReplay::PendingTakeComplete(const TGameState& g, std::string& reason) const
{
    // An immediate take is complete as soon as it starts.
    if (TakeImmediate_)
        return true;
    const auto r = static_cast<std::size_t>(TakeRank_);
    // The column must have grown by three since the take: the top card plus two more. For example,
    // a column empty before the take needs 3 cards.
    if (E.ColumnCounts(g.OpponentTable)[r] < TakeColumnBefore_ + 3) {
        reason = "the rest of a pile taken without two more cards of its top card's rank";
        return false;
    }
    // When a pair is needed, the natural cards of that rank must also have grown by three, the
    // natural top card included.
    if (TakeNeedsPair_ && RankCounts(g.OpponentTable)[r] < TakeNaturalsBefore_ + 3) {
        reason = "the rest of a pile taken without a natural pair";
        return false;
    }
    const std::vector<std::string> problems =
        TurnEndProblems(g, TTableSide::Opponent, g.OpponentHand.Count == 0);
    if (!problems.empty()) {
        reason = "the rest of a pile taken with a " + problems.front();
        return false;
    }
    // As the local player's take (PileTakeComplete): the top card does not
    // count toward the first meld where the rules say so.
    if (FirstMeldReached(g.OpponentTable, E.Rules.TopCardCounts ? 0 : TakeTopPoints_, reason))
        return true;
    reason = "the rest of a pile taken with " + reason;
    return false;
}

void TOpponentReplay::Apply(const TGameCommand& c)
{
    // True only right after a NEWGAME, so CheckNewDeal accepts the DEAL that follows it; any later
    // command clears it.
    NewGameArrived_ = c.Token == ntNewGame;
    // The turn's start is captured before its first move changes anything.
    if (IsMoveToken(c.Token) && !Start_.Valid)
        CaptureTurnStart();
    switch (c.Token) {
    case ntDeal:
        ApplyDeal(c.Deal);
        break;
    case ntMeld:
        ApplyMeld(c.Id);
        break;
    case ntUn:
        ApplyUndoMeld(c.Id, c.Column);
        break;
    case ntDiscard:
        ApplyDiscard(c.Id);
        break;
    case ntDrawNew:
        ApplyDrawNew();
        break;
    case ntDrawPileTop:
        ApplyDrawPileTop();
        break;
    case ntDrawPileRest:
        ApplyDrawPileRest();
        break;
    case ntUndoPile:
        ApplyUndoPile();
        break;
    case ntMeldWildcard:
        ApplyMeldWildcard(c.Id, c.Column);
        break;
    case ntDiscardRedThree:
        ApplyDiscardRedThree(c.Id);
        break;
    case ntPassDiscard:
        ApplyPassDiscard();
        break;
    case ntNewGame:
        ApplyNewGame();
        break;
    case ntHandOver:
        ApplyHandOver();
        break;
    default:
        break;
    }
}

void TOpponentReplay::ResetHandState()
{
    if (IComputerPlayer* computer = E.Computer())
        computer->NewHand();
    E.Window().SetUndoMenus(false);
    E.ClearUndoStack();
    E.MustMeldTopCard = false;
    E.BlackThreesAllowed = false;
    E.MayDraw = true;
    E.OpponentMeldPoints = 0;
    E.PlayerMeldPointsAtTurn = 0;
    E.OpponentMeldPointsAtTurn = 0;
    E.DrawCount = 0;
    E.HasDrawn = false;
    E.TakingPile = false;
    ClearMeldSummary(E.PlayerMelds);
    ClearMeldSummary(E.OpponentMelds);
    // Every pile of the hand is emptied; the cards themselves come back from the deal.
    for (TPile* p : {&E.KnownPlayerCards, &E.Stock, &E.DiscardPile, &E.OpponentHand, &E.PlayerHand, &E.PlayerTable,
                     &E.OpponentTable})
        p->Count = 0;
    E.SetStockExhausted(false);
    E.HandOverRequested = false;
    HandBegins();
    // Each rank column starts again at its base row on the player's hand and both tables.
    for (int k = 0; k < RankColumns; ++k) {
        const int x = E.ColumnX(k);
        E.PlayerHand.Columns[static_cast<std::size_t>(k)] = {x, E.Layout.PlayerHandY};
        E.PlayerTable.Columns[static_cast<std::size_t>(k)] = {x, E.Layout.PlayerTableY};
        E.OpponentTable.Columns[static_cast<std::size_t>(k)] = {x, E.Layout.ComputerTableY};
    }
    // The turn state is cleared last, after the hand state.
    Reset();
}

void TOpponentReplay::Reset()
{
    Take_ = TTake::None;
    Draw_ = TDraw::None;
    ToDraw_ = 0;
    LastDrawRedThree_ = false;
    TakeImmediate_ = false;
    Melds_.clear();
    Start_.Valid = false;
}

// Fifteen cards from the top of the stock; red threes go to the table at once
// and are replaced.
void TOpponentReplay::DealSide(bool toPlayer)
{
    int i = 0;
    while (i < 15) {
        TCard card = PilePop(E.Stock);
        // Red threes go to the table and do not count toward the fifteen, so the loop runs until
        // fifteen other cards are dealt.
        if (card.IsRedThree()) {
            card.FaceUp = true;
            TPile& table = toPlayer ? E.PlayerTable : E.OpponentTable;
            PilePlaceInColumn(table, DirectionOf(toPlayer), TOriginUpdate::Move, card);
            PilePush(table, card);
            continue;
        }
        if (toPlayer) {
            card.FaceUp = true;
            PilePlaceInColumn(E.PlayerHand, TDirection::Down, TOriginUpdate::Move, card);
            PilePush(E.PlayerHand, card);
        } else {
            // The partner's hand is laid in one row from the left margin.
            card.X = LeftMargin + E.OpponentHandSpacing * i;
            card.Y = 5;
            card.FaceUp = E.OpenComputerHand;
            PilePush(E.OpponentHand, card);
        }
        ++i;
    }
}

void TOpponentReplay::ApplyDeal(const std::string& deal)
{
    IGameWindow& w = E.Window();
    w.BeginWait();
    w.PlayEventSound(seDeal);
    // The first character is a digit: '0' gives 0 xor 1 = 1, so the local player draws first; '1'
    // gives 0, so the partner does.
    E.PlayerDrawsFirst = ((deal[0] - '0') ^ 1) != 0;
    if (E.ShowTurns)
        w.ShowWhoseTurn(E.PlayerDrawsFirst ? std::string("It's your turn to draw first.")
                                           : "It's " + E.OpponentName + "'s turn to draw first.");
    w.SetRulesHint("|Adjust the rules of Canasta to your local variant");
    // The dealer's side draws the computer's aggression here; no computer plays a
    // network hand, but the draw keeps the generator's sequence as it was.
    static_cast<void>(E.Rng().Random(100));
    ResetHandState();
    // The agreed rule, as the dealer's side uses it.
    E.PileFrozen = E.Rules.InitialBlock;

    // After the digit, each character minus 32 gives the stock slot of the next card in a fixed
    // order: deck 0's four suits of thirteen faces, two jokers, then deck 1 the same way, 109
    // characters in all.
    std::size_t k = 1;
    auto place = [&](int id, int deck) {
        const int slot = static_cast<unsigned char>(deal[k++]) - 32;
        TCard card = MakeCard(id, deck);
        card.X = LeftMargin;
        card.Y = E.Layout.StockY;
        E.Stock.Cards[static_cast<std::size_t>(slot)] = card;
    };
    for (int deck = 0; deck < 2; ++deck) {
        for (int suit = 0; suit < 4; ++suit)
            for (int face = 0; face < 13; ++face)
                place(suit * 13 + face + 1, deck);
        place(JokerId, deck);
        place(JokerId, deck);
    }
    E.Stock.Count = MaxPileCards;

    // The dealer dealt its opponent first.
    DealSide(true);
    DealSide(false);
    // Cards are turned up from the stock until one is neither wild nor a red three; each card that
    // does not end the loop freezes the pile.
    for (;;) {
        TCard up = PilePop(E.Stock);
        up.FaceUp = true;
        up.X = LeftMargin;
        up.Y = E.Layout.DiscardY;
        PilePush(E.DiscardPile, up);
        if (!up.IsWild() && !up.IsRedThree())
            break;
        E.PileFrozen = true;
    }

    E.SaveUndoSnapshot();
    // The local player's first-meld minimum follows from the local total.
    E.FirstMeldRequired = TVelEngine::FirstMeldMinimum(E.PlayerTotal);
    E.DiscardPileSpread = true;
    w.InvalidateAll();
    // The side that draws first moves now.
    E.OpponentToMove = !E.PlayerDrawsFirst;
    E.OpponentState = E.PlayerDrawsFirst ? gsOtherToMove : gsDraw;
    if (E.PlayerDrawsFirst) {
        E.SetGameState(gsDraw);
    } else {
        E.SetGameState(gsOtherToMove);
        w.InvalidateArea(0, E.Layout.DiscardY + E.Layout.CardHeight, E.Layout.CardWidth + LeftMargin + 10,
                         E.DiscardSpreadHeight() + 50);
    }
    // Flipped after use, so the flag holds the other side for the next hand.
    E.PlayerDrawsFirst = !E.PlayerDrawsFirst;
    E.HandFromSavedGame = false;
    E.NetworkHand = true;
    w.EndWait();
}

void TOpponentReplay::ApplyMeld(int id)
{
    E.OpponentState = gsMeldOrDiscard;
    TCard placed;
    MeldOpponentCard(E, FindInOpponentHand(id), placed);
    // Recorded with its column, so the undo check can demand the turn's newest meld.
    Melds_.emplace_back(id, E.MeldColumn(placed));
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyMeldWildcard(int id, int column)
{
    const int index = FindInOpponentHand(id);
    TColumnOrigin& origin = E.OpponentTable.Column(column);
    // The first card of a column not yet recorded as a canasta moves the column's origin up one
    // step.
    if (E.OpponentMelds.Kind[static_cast<std::size_t>(column)] == ckNone)
        origin.Y -= ColumnStep;
    TCard card = E.OpponentHand.At(index);
    const int oldX = card.X;
    const int oldY = card.Y;
    card.FaceUp = true;
    RemoveFromOpponentHand(E, index);
    const int before = E.ColumnCounts(E.OpponentTable)[static_cast<std::size_t>(column)];
    card.X = origin.X;
    // A column of seven or more cards stacks at a fixed row above the table.
    card.Y = before >= 7 ? E.Layout.ComputerTableY - ColumnStep : origin.Y;
    LandOnOpponentTable(E, card, oldX, oldY, before);
    Melds_.emplace_back(id, column);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyUndoMeld(int id, int column)
{
    const int at = FindOnOpponentTable(id, column);
    const auto col = static_cast<std::size_t>(column);
    // The partner's own undo: a recorded canasta that stops being one
    // without this card (seven become six, or too few naturals are left).
    const TColumnTally tally = E.TallyColumn(E.OpponentTable, column);
    const int n = tally.Cards;
    int naturals = tally.Naturals;
    const bool recorded = E.OpponentMelds.Kind[col] != ckNone;
    if (!E.OpponentTable.Cards[static_cast<std::size_t>(at)].IsWild())
        --naturals;
    // A recorded canasta stops being one when fewer than seven cards remain, or, outside column 1,
    // fewer than four natural cards. For example, seven cards with four naturals lose a natural
    // card: six remain, so the canasta goes.
    const bool wasCanasta = recorded && (n - 1 < 7 || (column != 1 && naturals < 4));

    TCard card = PileRemoveAt(E.OpponentTable, TDirection::Up, at, column, KeepOriginIf(recorded));
    if (wasCanasta)
        E.DropCanasta(TTableSide::Opponent, column);
    E.CompleteCanasta(TTableSide::Opponent, column);
    // Red threes carry no meld points.
    if (!card.IsRedThree())
        E.OpponentMeldPoints -= card.Points;
    // A dropped canasta repaints a taller area above the table row than a single card does.
    if (wasCanasta)
        E.Window().InvalidateArea(card.X, E.Layout.ComputerTableY - 72, E.Layout.CardWidth, E.Layout.CardHeight + 72);
    else
        E.Window().InvalidateArea(card.X, card.Y - 24, E.Layout.CardWidth, E.Layout.CardHeight + 24);
    AddToOpponentHand(E, card, true);
    // Matches the check that the undone card was the turn's newest meld.
    Melds_.pop_back();
}

void TOpponentReplay::ApplyDiscard(int id)
{
    const int index = FindInOpponentHand(id);
    TCard card = E.OpponentHand.At(index);
    const int oldX = card.X;
    const int oldY = card.Y;
    RemoveFromOpponentHand(E, index);
    card.FaceUp = true;
    card.X = LeftMargin;
    card.Y = E.Layout.DiscardY;
    PilePush(E.DiscardPile, card);
    IGameWindow& w = E.Window();
    w.AnimateCardMove(card, oldX, oldY, card.X, card.Y, false);
    // A wild card or red three on the pile freezes it.
    if (card.IsWild() || card.IsRedThree())
        E.PileFrozen = true;
    w.InvalidateArea(oldX, oldY, RowWidthFrom(E.Layout, oldX), E.Layout.CardHeight);
    if (E.DiscardPileSpread)
        E.CollapseDiscardPile();
    else
        w.InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);

    // The turn passes to the local player, and Reset clears the partner's turn state.
    E.OpponentToMove = false;
    E.OpponentState = gsOtherToMove;
    E.SetGameState(gsDraw);
    Reset();
    w.PlayEventSound(EndTurnSound);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyDiscardRedThree(int id)
{
    E.OpponentState = gsOtherToMove;
    const int index = FindOnOpponentTable(id, -1);
    // A red three on the pile freezes it.
    E.PileFrozen = true;
    TCard card = E.OpponentTable.At(index);
    const int oldX = card.X;
    const int oldY = card.Y;
    // The column keeps its origin when it is recorded as a canasta.
    PileRemoveAt(E.OpponentTable, TDirection::Up, index, card.Rank, KeepOriginIf(E.OpponentMelds.Kind[card.Rank] != ckNone));
    IGameWindow& w = E.Window();
    w.InvalidateArea(oldX, oldY, E.Layout.CardWidth, E.Layout.CardHeight + 100);
    card.X = LeftMargin;
    card.Y = E.Layout.DiscardY;
    PilePush(E.DiscardPile, card);
    w.AnimateCardMove(card, oldX, oldY, card.X, card.Y, false);
    w.InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);

    E.SetGameState(gsDraw);
    E.OpponentToMove = false;
    Reset();
    w.PlayEventSound(EndTurnSound);
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyDrawNew()
{
    // The first draw of the turn sets how many cards the turn takes from the stock, from the stock
    // and the rules; each command then draws one card.
    if (Draw_ == TDraw::None) {
        Draw_ = TDraw::Stock;
        ToDraw_ = StockDrawCount(E.Stock, E.Rules);
    }
    --ToDraw_;
    TCard card = E.DrawFromStock();
    LastDrawRedThree_ = card.IsRedThree();
    AddToOpponentHand(E, card, true);
    // A drawn red three goes to the table at once, and LastDrawRedThree_ lets a pass follow it.
    if (card.IsRedThree()) {
        TCard placed;
        MeldOpponentCard(E, E.OpponentHand.Count - 1, placed);
    }
    E.PlayerMeldPointsAtTurn = E.MeldPoints(false);
    E.OpponentMeldPointsAtTurn = E.OpponentMeldPoints;
}

void TOpponentReplay::ApplyDrawPileTop()
{
    const TTakeKind kind = PartnerTakeKind();
    // An immediate take is recorded as Pending, with TakeImmediate_ set.
    Take_ = kind == TTakeKind::Forced ? TTake::Forced : TTake::Pending;
    Draw_ = TDraw::Pile;
    TakeImmediate_ = kind == TTakeKind::Immediate;
    TakeRank_ = E.DiscardPile.Top().Rank;
    TakeTopPoints_ = E.DiscardPile.Top().Points;
    // These counts come before the top card lands; PendingTakeComplete compares against them.
    TakeColumnBefore_ = E.ColumnCounts(E.OpponentTable)[static_cast<std::size_t>(TakeRank_)];
    TakeNaturalsBefore_ = RankCounts(E.OpponentTable)[static_cast<std::size_t>(TakeRank_)];
    TakeNeedsPair_ = PartnerPileFrozen(E.OpponentTable) || E.Rules.NaturalPair;
    E.OpponentState = gsPileTakePending;
    IGameWindow& w = E.Window();
    if (E.DiscardPile.Count > HugePile)
        w.PlayEventSound(seTakeHugePile);
    // The undo copies are taken before any card moves.
    HandUndo_ = E.OpponentHand;
    TableUndo_ = E.OpponentTable;
    MeldsUndo_ = E.OpponentMelds;
    DiscardUndo_ = E.DiscardPile;
    E.PlayerMeldPointsAtTurn = E.MeldPoints(false);
    E.OpponentMeldPointsAtTurn = E.OpponentMeldPoints;

    TCard card = PilePop(E.DiscardPile);
    const int oldX = card.X;
    const int oldY = card.Y;
    card.FaceUp = true;
    const int before = E.ColumnCounts(E.OpponentTable)[card.Rank];
    TColumnOrigin& origin = E.OpponentTable.Column(card.Rank);
    card.X = origin.X;
    // A column of seven or more stacks at a fixed row; a shorter one grows upward by one step.
    if (before >= 7) {
        card.Y = E.Layout.ComputerTableY - ColumnStep;
    } else {
        origin.Y -= ColumnStep;
        card.Y = origin.Y;
    }
    PilePush(E.OpponentTable, card);
    if (!card.IsRedThree())
        E.OpponentMeldPoints += card.Points;
    w.InvalidateArea(oldX, oldY, E.Layout.CardWidth, E.Layout.CardHeight + 15);
    w.AnimateCardMove(card, oldX, oldY, card.X, card.Y, false);
    w.InvalidateArea(card.X, card.Y, E.Layout.CardWidth, E.Layout.CardHeight);
    // A column of six that gets the top card reaches seven and becomes a canasta.
    if (before >= 6)
        E.CompleteCanasta(TTableSide::Opponent, E.MeldColumn(card));
}

void TOpponentReplay::ApplyDrawPileRest()
{
    E.OpponentState = gsMeldOrDiscard;
    // A completed take leaves the pile unfrozen.
    E.PileFrozen = false;
    while (E.DiscardPile.Count > 0) {
        TCard card = PilePop(E.DiscardPile);
        AddToOpponentHand(E, card, true);
        if (card.IsRedThree()) {
            TCard placed;
            MeldOpponentCard(E, E.OpponentHand.Count - 1, placed);
        }
        E.Window().InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);
    }
    Take_ = TTake::None;
    // Cleared so no meld from before the rest can be undone.
    Melds_.clear();
    // A take of a one-card pile completed by melding the last hand cards
    // goes out with this command.
    if (OpponentHasGoneOut())
        E.EndOfHand();
}

void TOpponentReplay::ApplyUndoPile()
{
    E.OpponentState = gsDraw;
    E.OpponentHand = HandUndo_;
    E.OpponentTable = TableUndo_;
    E.OpponentMelds = MeldsUndo_;
    E.DiscardPile = DiscardUndo_;
    // The undo costs the partner points, and the cost is tallied so the first-meld minimum stays
    // as it was at the deal.
    E.OpponentTotal -= UndoTakeCost;
    UndoCosts_ += UndoTakeCost;
    // A loaded take's copies hold the top card on the table, so it goes back to the pile;
    // otherwise the meld points return to their value at the turn's start.
    if (Take_ == TTake::Loaded)
        ReturnLoadedTopCard(E);
    else
        E.OpponentMeldPoints = E.OpponentMeldPointsAtTurn;
    IGameWindow& w = E.Window();
    w.InvalidateArea(LeftMargin, E.Layout.DiscardY, E.Layout.CardWidth, E.Layout.CardHeight + 15);
    w.InvalidateArea(LeftMargin, 0, E.Layout.WindowWidth, E.Layout.WindowHeight - E.Layout.TableMiddleY);
    Take_ = TTake::None;
    Draw_ = TDraw::None;
    Melds_.clear();
}

void TOpponentReplay::PendingTakeLoaded(const TPile& hand, const TPile& table, const TMeldSummary& melds,
                                        const TPile& discard)
{
    HandUndo_ = hand;
    TableUndo_ = table;
    MeldsUndo_ = melds;
    DiscardUndo_ = discard;
    // The Loaded mark lets an undo and the turn's start use these copies.
    Take_ = TTake::Loaded;
}

void TOpponentReplay::WholeGameLoaded()
{
    // Only a partner's turn in progress needs its state rebuilt.
    if (!E.OpponentToMove)
        return;
    if (E.OpponentState == gsPileTakePending && Take_ == TTake::Loaded) {
        Draw_ = TDraw::Pile;
        const TCard& top = TableUndo_.Top();
        TakeRank_ = top.Rank;
        TakeTopPoints_ = top.Points;
        // The copy's table already holds the top card, so one is taken off the counts before the
        // take.
        TakeColumnBefore_ = E.ColumnCounts(TableUndo_)[top.Rank] - 1;
        TakeNaturalsBefore_ = RankCounts(TableUndo_)[top.Rank] - 1;
        TakeNeedsPair_ = PartnerPileFrozen(TableUndo_) || E.Rules.NaturalPair;
    } else if (E.OpponentState == gsMeldOrDiscard) {
        // A game loaded while the partner could meld or discard has already drawn.
        Draw_ = TDraw::Stock;
    } else {
        return;
    }
    // The partner's turn began before the game was loaded: what is known of
    // its start is the game as it arrived, its take undone.
    CaptureTurnStart();
}

// A loaded take's snapshot was made with the top card on the table, as its
// last card: it goes back onto the pile, and a canasta it completed goes with it.
void TOpponentReplay::ReturnLoadedTopCard(TVelEngine& g)
{
    const int at = g.OpponentTable.Count - 1;
    const int column = g.MeldColumn(g.OpponentTable.At(at));
    const auto col = static_cast<std::size_t>(column);
    const bool canasta = g.OpponentMelds.Kind[col] != ckNone;
    // The top card completed the canasta only when its column now holds at most seven cards.
    const bool completedByTop = canasta && g.ColumnCounts(g.OpponentTable)[col] <= 7;
    TCard card = PileRemoveAt(g.OpponentTable, TDirection::Up, at, column, KeepOriginIf(canasta));
    if (completedByTop)
        g.DropCanasta(TTableSide::Opponent, column);
    else if (canasta)
        g.CompleteCanasta(TTableSide::Opponent, column);
    card.X = LeftMargin;
    card.Y = g.Layout.DiscardY;
    PilePush(g.DiscardPile, card);
    // Meld points are recounted from the table as it now stands.
    g.OpponentMeldPoints = TableMeldPoints(g.OpponentTable);
}

void TOpponentReplay::CaptureTurnStart()
{
    TTurnStart& s = Start_;
    s.Valid = true;
    s.Stock = E.Stock;
    s.DiscardPile = E.DiscardPile;
    s.OpponentHand = E.OpponentHand;
    s.OpponentTable = E.OpponentTable;
    s.OpponentMelds = E.OpponentMelds;
    s.OpponentMeldPoints = E.OpponentMeldPoints;
    s.OpponentTotal = E.OpponentTotal;
    s.PlayerMeldPointsAtTurn = E.PlayerMeldPointsAtTurn;
    s.OpponentMeldPointsAtTurn = E.OpponentMeldPointsAtTurn;
    s.PileFrozen = E.PileFrozen;
    s.StockExhausted = E.StockExhausted;
    // For a loaded take, the turn's start is the state before the take, rebuilt below.
    if (Take_ != TTake::Loaded)
        return;
    // The take of a loaded game undone on a copy that reaches no window.
    auto scratch = std::make_unique<TVelEngine>(E);
    // The copy is detached from the window, link, computer and dialogs, so the undo there draws,
    // sends and plays nothing.
    scratch->SetWindow(nullptr);
    scratch->SetLink(nullptr);
    scratch->SetComputer(nullptr);
    scratch->SetDialogs(nullptr);
    scratch->OpponentHand = HandUndo_;
    scratch->OpponentTable = TableUndo_;
    scratch->OpponentMelds = MeldsUndo_;
    scratch->DiscardPile = DiscardUndo_;
    ReturnLoadedTopCard(*scratch);
    s.DiscardPile = scratch->DiscardPile;
    s.OpponentHand = scratch->OpponentHand;
    s.OpponentTable = scratch->OpponentTable;
    s.OpponentMelds = scratch->OpponentMelds;
    s.OpponentMeldPoints = scratch->OpponentMeldPoints;
}

void TOpponentReplay::RollBackTurn(TVelEngine& g) const
{
    // Only with a captured start, the partner to move, and a hand not yet ended.
    if (!Start_.Valid || !g.OpponentToMove || g.GameState == gsHandEnded)
        return;
    const TTurnStart& s = Start_;
    g.Stock = s.Stock;
    g.DiscardPile = s.DiscardPile;
    g.OpponentHand = s.OpponentHand;
    g.OpponentTable = s.OpponentTable;
    g.OpponentMelds = s.OpponentMelds;
    g.OpponentMeldPoints = s.OpponentMeldPoints;
    g.OpponentTotal = s.OpponentTotal;
    g.PlayerMeldPointsAtTurn = s.PlayerMeldPointsAtTurn;
    g.OpponentMeldPointsAtTurn = s.OpponentMeldPointsAtTurn;
    g.PileFrozen = s.PileFrozen;
    g.SetStockExhausted(s.StockExhausted);
    // The partner's turn starts again from its draw.
    g.OpponentState = gsDraw;
}

void TOpponentReplay::RollBackTurn()
{
    // The live engine is rolled back and repainted; Reset clears the turn state either way.
    if (Start_.Valid && E.OpponentToMove && E.GameState != gsHandEnded) {
        RollBackTurn(E);
        E.Window().InvalidateAll();
    }
    Reset();
}

void TOpponentReplay::ApplyPassDiscard()
{
    Reset();
    E.OpponentToMove = false;
    E.OpponentState = gsOtherToMove;
    E.SetGameState(gsDraw);
    // A pass needs no animation, only a message to the local player.
    E.Window().ShowInfo(E.OpponentName + " passes the discard.");
}

void TOpponentReplay::ApplyNewGame()
{
    // Both totals go to zero; the DEAL that follows starts the first hand.
    E.OpponentTotal = 0;
    E.PlayerTotal = 0;
    E.GameInProgress = false;
}

void TOpponentReplay::ApplyHandOver()
{
    Reset();
    // The flag tells the engine's end of the hand that it came from a hand-over and not from going
    // out.
    E.HandOverRequested = true;
    E.EndOfHand();
}

bool TOpponentReplay::OpponentHasGoneOut()
{
    // Going out needs an empty hand, enough canastas and no pending take.
    if (E.OpponentHand.Count != 0 || E.OpponentMelds.Count < OneOrTwo(E.Rules.NumberOfCanastas) ||
        OpponentTakingPile())
        return false;
    TRankCounts naturals{};
    TRankCounts wilds{};
    int blackThrees = 0;
    for (int i = 0; i < E.OpponentTable.Count; ++i) {
        const TCard& c = E.OpponentTable.Cards[static_cast<std::size_t>(i)];
        // Black threes are counted apart from the rank columns.
        if (c.IsBlackThree()) {
            ++blackThrees;
            continue;
        }
        const auto col = static_cast<std::size_t>(E.MeldColumn(c));
        if (c.IsWild())
            ++wilds[col];
        else
            ++naturals[col];
    }
    const TRankCounts columns = E.ColumnCounts(E.OpponentTable);
    // Each column from 3 to 13 that holds cards needs at least three, and at least as many natural
    // cards as wild ones. For example, 2 naturals with 1 wild pass, and 1 natural with 2 wilds
    // fail.
    for (int col = 3; col <= 13; ++col) {
        const auto k = static_cast<std::size_t>(col);
        if (columns[k] != 0 && columns[k] < 3)
            return false;
        if (naturals[k] < wilds[k])
            return false;
    }
    // Black threes on the table must number zero or at least three.
    if (blackThrees != 0 && blackThrees < 3)
        return false;
    // The wild-card column must be empty or hold at least seven cards.
    return columns[1] == 0 || columns[1] >= 7;
}
