/*
 * Saves and restores a game as blank-separated decimal text: a tag, the version, the screen class,
 * the piles, three meld summaries, flags, numbers and an optional taken-card index.
 * CaptureSavedGame copies the running state into a TSavedGame and WriteSavedGame formats it,
 * hiding each card's id and rank behind a random per-pile key. ReadSavedGame parses with TReader,
 * whose range failures throw EBadFile and become an error code, then snaps the column piles to the
 * window's stride and has CheckSavedGame judge the result. LoadSavedGame reads, lets a network
 * partner accept a compact copy, and only then overwrites the engine. MakeSaveFileName turns a
 * player's name into a file name.
 */
#include "engine/saved_game.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/game_judge.h"
#include "engine/engine.h"
#include "engine/random.h"

namespace {

// Positions and other free numbers must fit a screen; totals a match.
constexpr std::int32_t PositionLimit = 32767;

// ---------------------------------------------------------------- writing

void Put(std::string& s, std::int64_t v)
{
    // Each value is followed by one space so the reader can split on blanks; negative numbers keep
    // their minus sign.
    s += std::to_string(v);
    s += ' ';
}

void PutPile(std::string& s, const TPile& pile, bool columns, TRandom& rng)
{
    // The key is drawn anew for each pile and written first so the reader can rebuild base. Id and
    // rank are each stored as quotient and remainder of base by value + 1. Example: with a base of
    // 1234 and Id 7, the file holds 1234 / 8 = 154 and 1234 % 8 = 2, and reading gives (1234 - 2)
    // / 154 - 1 = 7.
    const int key = rng.Random(1000);
    const int base = key + ScrambleAddend;
    Put(s, key);
    Put(s, pile.Count);
    for (int i = 0; i < pile.Count; ++i) {
        const TCard& c = pile.Cards[static_cast<std::size_t>(i)];
        Put(s, base / (c.Id + 1));
        Put(s, base / (c.Rank + 1));
        Put(s, c.X);
        Put(s, c.Y);
        Put(s, c.Points);
        Put(s, c.FaceUp ? 1 : 0);
        Put(s, c.Deck);
        Put(s, base % (c.Id + 1));
        Put(s, base % (c.Rank + 1));
    }
    // Column origins are written only for table-like piles; ReadSavedGame passes the same flag for
    // each pile position, so the two orders must match.
    if (columns)
        for (const TColumnOrigin& o : pile.Columns) {
            Put(s, o.X);
            Put(s, o.Y);
        }
    // SkipLine in ReadPile consumes everything up to this line break, ending the record.
    s += "\r\n";
}

void PutSummary(std::string& s, const TMeldSummary& m)
{
    // Column 0 is left out of the file; the loops here and in ReadSummary both start at 1.
    Put(s, m.Count);
    for (int k = 1; k < RankColumns; ++k)
        Put(s, m.Kind[static_cast<std::size_t>(k)]);
    for (int k = 1; k < RankColumns; ++k)
        Put(s, m.Naturals[static_cast<std::size_t>(k)]);
    s += "\r\n";
}

// ---------------------------------------------------------------- reading

struct EBadFile {
    std::string Why;
};

[[noreturn]] void Fail(std::string why)
{
    throw EBadFile{std::move(why)};
}

class TReader {
public:
    explicit TReader(std::string_view s) : S_(s) {}

    // Skips blanks and line breaks, takes an optional minus sign and at most ten digits, then
    // checks the value against lo..hi. Ten digits stay far inside int64, and the range check keeps
    // the cast to int32 exact. A non-digit character ends the number without being consumed, so in
    // "-12x" this call returns -12 and the next one fails with "no number".
    std::int32_t Number(std::int64_t lo, std::int64_t hi, const char* what)
    {
        while (P_ < S_.size() && (S_[P_] == ' ' || S_[P_] == '\r' || S_[P_] == '\n'))
            ++P_;
        if (P_ >= S_.size())
            Fail(std::string("the file ends before ") + what);
        bool negative = false;
        if (S_[P_] == '-') {
            negative = true;
            ++P_;
        }
        std::int64_t v = 0;
        std::size_t digits = 0;
        while (P_ < S_.size() && S_[P_] >= '0' && S_[P_] <= '9') {
            v = v * 10 + (S_[P_] - '0');
            ++P_;
            if (++digits > 10)
                Fail(std::string("too long a number for ") + what);
        }
        if (digits == 0)
            Fail(std::string("no number for ") + what);
        if (negative)
            v = -v;
        if (v < lo || v > hi)
            Fail(std::string(what) + " out of range: " + std::to_string(v));
        return static_cast<std::int32_t>(v);
    }
    // Any int32 is accepted; every nonzero value reads as true.
    bool Bool(const char* what) { return Number(INT32_MIN, INT32_MAX, what) != 0; }
    // Whether only blanks and line breaks are left.
    bool AtEnd()
    {
        while (P_ < S_.size() && (S_[P_] == ' ' || S_[P_] == '\r' || S_[P_] == '\n'))
            ++P_;
        return P_ >= S_.size();
    }
    // Used after a summary's count to step over the space Put wrote behind it.
    void SkipOne()
    {
        if (P_ < S_.size())
            ++P_;
    }
    void SkipLine()
    {
        while (P_ < S_.size() && S_[P_] != '\n')
            ++P_;
        if (P_ < S_.size())
            ++P_;
    }
    // At the end of the text substr returns a shorter view, so a short file compares unequal to
    // the tag instead of reading past the end.
    std::string_view Take(std::size_t n)
    {
        const std::string_view v = S_.substr(P_, n);
        P_ += v.size();
        return v;
    }

private:
    std::string_view S_;
    std::size_t P_ = 0;
};

// One descrambled value: v + 1 = (base - remainder) div quotient.
int Descramble(int base, int quotient, int remainder)
{
    // A zero quotient would divide by zero, so it fails here; the caller range-checks the result.
    if (quotient == 0)
        Fail("a quotient of 0");
    return (base - remainder) / quotient - 1;
}

void ReadPile(TReader& r, TPile& pile, bool columns)
{
    // The key is read over the whole int32 range and checked below, so the message names the key
    // and its value.
    const int key = r.Number(INT32_MIN, INT32_MAX, "a record key");
    const int base = key + ScrambleAddend;
    // A key of 0..999 gives a base of three or four digits; other keys would
    // let the scrambled values wrap.
    if (key < 0 || key > 999)
        Fail("record key out of range: " + std::to_string(key));
    pile.Count = static_cast<std::uint8_t>(r.Number(0, MaxPileCards, "a pile count"));
    for (int i = 0; i < pile.Count; ++i) {
        TCard& c = pile.Cards[static_cast<std::size_t>(i)];
        // All nine values of a card are read before the id and rank are rebuilt; the scrambled
        // parts are kept to 0..9999.
        const int qId = r.Number(0, 9999, "a card");
        const int qRank = r.Number(0, 9999, "a card");
        c.X = r.Number(-PositionLimit, PositionLimit, "a card position");
        c.Y = r.Number(-PositionLimit, PositionLimit, "a card position");
        c.Points = r.Number(0, 50, "card points");
        c.FaceUp = r.Bool("a card");
        c.Deck = static_cast<std::uint8_t>(r.Number(0, 1, "a card's deck"));
        const int mId = r.Number(0, 9999, "a card");
        const int mRank = r.Number(0, 9999, "a card");
        const int id = Descramble(base, qId, mId);
        const int rank = Descramble(base, qRank, mRank);
        // A descrambled id must be 1..JokerId and a rank 0..RankColumns - 1; any other value fails
        // the whole read.
        if (id < 1 || id > JokerId)
            Fail("card id out of range: " + std::to_string(id));
        if (rank < 0 || rank >= RankColumns)
            Fail("card rank out of range: " + std::to_string(rank));
        c.Id = static_cast<std::uint8_t>(id);
        c.Rank = static_cast<std::uint8_t>(rank);
    }
    if (columns)
        for (TColumnOrigin& o : pile.Columns) {
            o.X = r.Number(-PositionLimit, PositionLimit, "a column origin");
            o.Y = r.Number(-PositionLimit, PositionLimit, "a column origin");
        }
    // Anything left before the line break is skipped.
    r.SkipLine();
}

void ReadSummary(TReader& r, TMeldSummary& m)
{
    m.Count = r.Number(0, RankColumns - 1, "a canasta count");
    r.SkipOne();
    for (int k = 1; k < RankColumns; ++k)
        m.Kind[static_cast<std::size_t>(k)] = static_cast<TCanastaKind>(r.Number(0, CanastaKindCount - 1, "a canasta kind"));
    for (int k = 1; k < RankColumns; ++k)
        m.Naturals[static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(r.Number(0, MaxPileCards, "a natural count"));
    r.SkipLine();
}

// The column a position falls into: 0..13, or -1 outside every column.
int ColumnOf(int x, int stride)
{
    // Example: with a stride of 60, x = LeftMargin + 130 gives column 2; x = LeftMargin + 14 * 60
    // gives 14, which is past the columns and yields -1.
    if (x < 0 || stride <= 0)
        return -1;
    const int column = (x - LeftMargin) / stride;
    return column < RankColumns ? column : -1;
}

// Puts the cards and origins of a table-like pile exactly on their columns.
void SnapToColumns(TPile& pile, int stride, const char* name)
{
    // Only X is snapped, to the left edge of the card's column; Y is kept. A card in no column
    // fails the read, naming the pile.
    for (int i = 0; i < pile.Count; ++i) {
        TCard& c = pile.Cards[static_cast<std::size_t>(i)];
        const int column = ColumnOf(c.X, stride);
        if (column < 0)
            Fail(std::string("a card of ") + name + " lies in no column");
        c.X = LeftMargin + column * stride;
    }
    for (int k = 0; k < RankColumns; ++k)
        pile.Columns[static_cast<std::size_t>(k)].X = LeftMargin + k * stride;
}

// A null list means the caller only wants the boolean result.
void Problem(std::vector<std::string>* problems, const std::string& text)
{
    if (problems)
        problems->push_back(text);
}

// Every card is checked so that all problems are listed; ok only falls from true to false.
bool CardProblems(const TPile& pile, const char* name, std::vector<std::string>* problems)
{
    bool ok = true;
    for (int i = 0; i < pile.Count; ++i) {
        const TCard& c = pile.Cards[static_cast<std::size_t>(i)];
        if (c.Id < 1 || c.Id > JokerId || c.Deck > 1) {
            Problem(problems, std::string(name) + ": card id " + std::to_string(c.Id) + " deck " +
                                  std::to_string(c.Deck));
            ok = false;
        } else if (c.Rank != RankOf(c.Id) || c.Points != CardPoints(c.Id)) {
            Problem(problems, std::string(name) + ": card " + std::to_string(c.Id) + " with rank " +
                                  std::to_string(c.Rank) + " and points " + std::to_string(c.Points));
            ok = false;
        }
    }
    return ok;
}

// A hand card lies in the column of its rank.
bool HandProblems(const TPile& hand, int stride, const char* name, std::vector<std::string>* problems)
{
    bool ok = true;
    for (int i = 0; i < hand.Count; ++i) {
        const TCard& c = hand.Cards[static_cast<std::size_t>(i)];
        // ColumnOf returns -1 outside every column, which never equals a rank, so such a card is
        // reported too.
        if (ColumnOf(c.X, stride) != c.Rank) {
            Problem(problems, std::string(name) + ": card " + std::to_string(c.Id) + " off its column");
            ok = false;
        }
    }
    return ok;
}

// Table cards in columns 1..13 that take them.
bool TableProblems(const TPile& table, int stride, const char* name, std::vector<std::string>* problems)
{
    bool ok = true;
    for (int i = 0; i < table.Count; ++i) {
        const TCard& c = table.Cards[static_cast<std::size_t>(i)];
        const int col = ColumnOf(c.X, stride);
        // Column 1 takes only wild cards, column 2 only rank-2 cards, columns 3 and up their own
        // rank or a wild card; column 0 and -1 take nothing. The card's X must also sit exactly on
        // its column's left edge.
        const bool fits = col == 1   ? c.IsWild()
                          : col == 2 ? c.Rank == 2
                                     : col > 2 && (c.Rank == col || c.IsWild());
        if (!fits || c.X != LeftMargin + col * stride) {
            Problem(problems, std::string(name) + ": card " + std::to_string(c.Id) + " in column " +
                                  std::to_string(col));
            ok = false;
        }
    }
    return ok;
}

// Lays out a scratch TLayout only to read its stride.
int StrideOfClass(int screenClass, int clientWidth)
{
    TLayout l;
    ComputeLayout(l, screenClass, WindowSizes[screenClass].Height, clientWidth);
    return l.ColumnStride;
}

} // namespace

// ---------------------------------------------------------------- public

namespace {
// The values a saved game and the running game share, copied either way.
template <class To, class From>
void CopySharedValues(To& s, const From& g)
{
    // A template, so one field list serves both copy directions; GameState and OpponentState
    // differ in type and are set by each caller.
    s.ScreenClass = g.ScreenClass;
    s.Stock = g.Stock;
    s.OpponentHand = g.OpponentHand;
    s.DiscardPile = g.DiscardPile;
    s.DiscardUndo = g.DiscardUndo;
    s.OpponentTable = g.OpponentTable;
    s.PlayerHand = g.PlayerHand;
    s.PlayerTable = g.PlayerTable;
    s.HandUndo = g.HandUndo;
    s.TableUndo = g.TableUndo;
    s.PlayerMelds = g.PlayerMelds;
    s.OpponentMelds = g.OpponentMelds;
    s.MeldsUndo = g.MeldsUndo;
    s.PileFrozen = g.PileFrozen;
    s.HasDrawn = g.HasDrawn;
    s.TakingPile = g.TakingPile;
    s.MustMeldTopCard = g.MustMeldTopCard;
    s.BlackThreesAllowed = g.BlackThreesAllowed;
    s.GameInProgress = g.GameInProgress;
    s.OpenComputerHand = g.OpenComputerHand;
    s.PendingColumnBefore = g.PendingColumnBefore;
    s.PendingNaturalsBefore = g.PendingNaturalsBefore;
    s.PendingNeedsNaturalPair = g.PendingNeedsNaturalPair;
    s.OpponentHandSpacing = g.OpponentHandSpacing;
    s.OpponentMeldPoints = g.OpponentMeldPoints;
    s.OpponentTotal = g.OpponentTotal;
    s.PlayerTotal = g.PlayerTotal;
    s.FirstMeldRequired = g.FirstMeldRequired;
}
} // namespace

TSavedGame CaptureSavedGame(const TGameState& g)
{
    TSavedGame s;
    CopySharedValues(s, g);
    s.GameState = g.GameState;
    s.OpponentState = g.OpponentState;
    // The last matching card wins. Its index is stored only when it is not already last, since
    // TakenCardIndex treats a negative index as the last card: with five snapshot cards, a match
    // at 2 stores 2, a match at 4 stores nothing.
    if (g.TakingPile) {
        int at = -1;
        for (int i = 0; i < g.TableUndo.Count; ++i)
            if (SameCard(g.TableUndo.At(i), g.PileTopCard))
                at = i;
        if (at >= 0 && at != g.TableUndo.Count - 1)
            s.TakenCardIndex = at;
    }
    return s;
}

int TakenCardIndex(const TSavedGame& g)
{
    // On an empty TableUndo this gives -1, so callers check the range before using it.
    return g.TakenCardIndex >= 0 ? g.TakenCardIndex : g.TableUndo.Count - 1;
}

std::string WriteSavedGame(const TSavedGame& g, TRandom& rng)
{
    std::string s;
    s.reserve(16384);
    s += SavedGameTag;
    s += ' ';
    Put(s, SavedGameVersion);
    Put(s, g.ScreenClass);
    // The pile order and the columns flag here must match ReadSavedGame.
    for (const TPile* p : {&g.Stock, &g.OpponentHand, &g.DiscardPile, &g.DiscardUndo})
        PutPile(s, *p, false, rng);
    for (const TPile* p : {&g.OpponentTable, &g.PlayerHand, &g.PlayerTable, &g.HandUndo, &g.TableUndo})
        PutPile(s, *p, true, rng);
    for (const TMeldSummary* m : {&g.PlayerMelds, &g.OpponentMelds, &g.MeldsUndo})
        PutSummary(s, *m);
    for (const bool b : {g.PileFrozen, g.HasDrawn, g.TakingPile, g.MustMeldTopCard, g.BlackThreesAllowed,
                         g.GameInProgress, g.OpenComputerHand})
        Put(s, b ? 1 : 0);
    Put(s, g.PendingColumnBefore);
    Put(s, g.PendingNaturalsBefore);
    Put(s, g.PendingNeedsNaturalPair ? 1 : 0);
    Put(s, g.OpponentHandSpacing);
    Put(s, g.OpponentMeldPoints);
    Put(s, g.OpponentTotal);
    Put(s, g.PlayerTotal);
    Put(s, g.FirstMeldRequired);
    Put(s, g.GameState);
    Put(s, g.OpponentState);
    // Written only when set, making it the one optional value; the reader detects it with AtEnd.
    if (g.TakenCardIndex >= 0)
        Put(s, g.TakenCardIndex);
    return s;
}

std::string WriteSavedGame(const TGameState& game, TRandom& rng)
{
    return WriteSavedGame(CaptureSavedGame(game), rng);
}

// Reads the written text back with the game's own screen class and width; on any failure bytes is
// cleared and why holds the reader's reason. Each call draws fresh keys from rng.
bool WriteLoadableGame(const TGameState& game, TRandom& rng, std::string& bytes, std::string* why)
{
    bytes = WriteSavedGame(game, rng);
    TSavedGame read;
    if (ReadSavedGame(bytes, game.ScreenClass, game.Layout.WindowWidth, read, why) == TSavedGameError::None)
        return true;
    bytes.clear();
    return false;
}

// The frame is what the current window adds around its client area; the file's class is laid out
// with the same frame. Example: a class width of 1024 with a client width of 1008 gives a frame of
// 16, so a file class of width 800 gets a client width of 784. An invalid current class counts as
// class 0.
int SavedGameColumnStride(int fileScreenClass, int currentScreenClass, int currentClientWidth)
{
    if (!ValidScreenClass(currentScreenClass))
        currentScreenClass = 0;
    const int frame = WindowSizes[currentScreenClass].Width - currentClientWidth;
    return StrideOfClass(fileScreenClass, WindowSizes[fileScreenClass].Width - frame);
}

TGameState SavedGameState(const TSavedGame& g, int stride)
{
    TGameState s;
    CopySharedValues(s, g);
    s.Layout.ColumnStride = stride;
    s.GameState = static_cast<TGamePhase>(g.GameState);
    s.OpponentState = static_cast<TGamePhase>(g.OpponentState);
    // The load's correction: both states 8 give the opponent its turn from the start.
    if (g.GameState == gsOtherToMove && g.OpponentState == gsOtherToMove)
        s.OpponentState = gsDraw;
    s.OpponentToMove = s.GameState == gsOtherToMove;
    const int top = TakenCardIndex(g);
    // TakenCardIndex can be -1 or stale, so the index is range-checked before At.
    if (g.TakingPile && top >= 0 && top < g.TableUndo.Count)
        s.PileTopCard = g.TableUndo.At(top);
    return s;
}

// Most checks keep going so that every problem is listed; the ok = ... && ok form evaluates each
// check even after a failure.
bool CheckSavedGame(const TSavedGame& g, int stride, std::vector<std::string>* problems, TJudgedGame judged)
{
    // What the file holds besides the game: positions, the undo copies' cards and the ranges.
    bool ok = true;
    for (const auto& [pile, name] : {std::pair{&g.DiscardUndo, "discard undo"}, std::pair{&g.HandUndo, "hand undo"},
                                     std::pair{&g.TableUndo, "table undo"}})
        ok = CardProblems(*pile, name, problems) && ok;
    ok = HandProblems(g.PlayerHand, stride, "player's hand", problems) && ok;
    ok = HandProblems(g.HandUndo, stride, "hand undo", problems) && ok;
    ok = TableProblems(g.TableUndo, stride, "table undo", problems) && ok;
    // Column 0 is checked too; a read never fills it, so it holds the value TSavedGame starts
    // with.
    for (const TMeldSummary* m : {&g.PlayerMelds, &g.OpponentMelds, &g.MeldsUndo})
        for (int k = 0; k < RankColumns; ++k)
            if (m->Kind[static_cast<std::size_t>(k)] >= CanastaKindCount || m->Naturals[static_cast<std::size_t>(k)] > MaxPileCards) {
                Problem(problems, "meld summary out of range");
                ok = false;
            }
    // Returns at once, before SavedGameState casts the phases and the judge sees them.
    if (!ValidGamePhase(g.GameState) || !ValidGamePhase(g.OpponentState) || !ValidScreenClass(g.ScreenClass)) {
        Problem(problems, "state or screen class out of range");
        return false;
    }
    // A taken-card index is only meaningful while a pile take is pending.
    if (g.TakenCardIndex >= 0 && (g.GameState != gsPileTakePending || !g.TakingPile)) {
        Problem(problems, "a card taken from the pile without a pending take");
        ok = false;
    }
    // The game itself, by the one judge.
    for (const std::string& p : GameProblems(SavedGameState(g, stride), judged)) {
        Problem(problems, p);
        ok = false;
    }
    return ok;
}

TSavedGameError ReadSavedGame(std::string_view bytes, int currentScreenClass, int currentClientWidth,
                              TSavedGame& g, std::string* why)
{
    // Reset first, so no field of an earlier game survives a failed read.
    g = TSavedGame{};
    TReader r(bytes);
    // The tag is checked outside the try, and a mismatch is reported as NotSavedGame rather than
    // Unreadable.
    if (r.Take(SavedGameTagLength) != SavedGameTag) {
        if (why)
            *why = "no saved-game tag";
        return TSavedGameError::NotSavedGame;
    }
    try {
        // A wrong version returns its own error before anything else is parsed.
        if (r.Number(INT32_MIN, INT32_MAX, "the version") != SavedGameVersion) {
            if (why)
                *why = "version";
            return TSavedGameError::Version;
        }
        g.ScreenClass = r.Number(0, ScreenClassCount - 1, "the screen class");
        for (TPile* p : {&g.Stock, &g.OpponentHand, &g.DiscardPile, &g.DiscardUndo})
            ReadPile(r, *p, false);
        for (TPile* p : {&g.OpponentTable, &g.PlayerHand, &g.PlayerTable, &g.HandUndo, &g.TableUndo})
            ReadPile(r, *p, true);
        for (TMeldSummary* m : {&g.PlayerMelds, &g.OpponentMelds, &g.MeldsUndo})
            ReadSummary(r, *m);

        bool* const flags[] = {&g.PileFrozen,         &g.HasDrawn,       &g.TakingPile,      &g.MustMeldTopCard,
                               &g.BlackThreesAllowed, &g.GameInProgress, &g.OpenComputerHand};
        for (bool* f : flags)
            *f = r.Bool("a flag");
        g.PendingColumnBefore = r.Number(0, MaxPileCards, "the pending take");
        g.PendingNaturalsBefore = r.Number(-1, MaxPileCards, "the pending take");
        g.PendingNeedsNaturalPair = r.Bool("the pending take");
        g.OpponentHandSpacing = static_cast<std::uint8_t>(r.Number(0, 255, "the hand spacing"));
        g.OpponentMeldPoints = r.Number(-ScoreLimit, ScoreLimit, "the opponent's meld points");
        g.OpponentTotal = r.Number(-ScoreLimit, ScoreLimit, "a total");
        g.PlayerTotal = r.Number(-ScoreLimit, ScoreLimit, "a total");
        g.FirstMeldRequired = r.Number(-ScoreLimit, ScoreLimit, "the first meld");
        // Only 0..9 is accepted here; CheckSavedGame tests the phases more closely.
        g.GameState = static_cast<std::uint8_t>(r.Number(0, 9, "the game state"));
        g.OpponentState = static_cast<std::uint8_t>(r.Number(0, 9, "the opponent's state"));
        if (!r.AtEnd()) {
            // The range depends on the table undo just read; with an empty TableUndo it is 0..-1
            // and rejects every value.
            g.TakenCardIndex = r.Number(0, g.TableUndo.Count - 1, "the card taken from the pile");
            if (!r.AtEnd())
                Fail("text after the last value");
        }

        // Table-like piles are snapped to the stride of the file's class in a window with the
        // current frame, so the checks below measure columns with that same stride.
        const int stride = SavedGameColumnStride(g.ScreenClass, currentScreenClass, currentClientWidth);
        SnapToColumns(g.OpponentTable, stride, "the opponent's table");
        SnapToColumns(g.PlayerHand, stride, "the player's hand");
        SnapToColumns(g.PlayerTable, stride, "the player's table");
        SnapToColumns(g.HandUndo, stride, "the hand undo");
        SnapToColumns(g.TableUndo, stride, "the table undo");
        std::vector<std::string> problems;
        // Only the first problem becomes the failure message.
        if (!CheckSavedGame(g, stride, &problems))
            Fail(problems.front());
    } catch (const EBadFile& e) {
        if (why)
            *why = e.Why;
        return TSavedGameError::Unreadable;
    }
    return TSavedGameError::None;
}

// Builds the compact copy for a network partner: each card is one character of code 32 + Id + 64 *
// Deck (Id 5 of deck 1 gives 101), a wild card on a column pile is followed by its column and a
// space, and each pile and summary ends with FieldSeparator. Six numbers close the text.
std::string LoadGameTransferText(const TSavedGame& g, int stride, std::uint8_t opponentState, std::int32_t meldPoints)
{
    std::string s;
    auto cards = [&](const TPile& p, bool columns) {
        for (int i = 0; i < p.Count; ++i) {
            const TCard& c = p.Cards[static_cast<std::size_t>(i)];
            s += static_cast<char>(32 + c.Id + 64 * c.Deck);
            if (columns && c.IsWild()) {
                s += std::to_string(ColumnOf(c.X, stride));
                s += ' ';
            }
        }
        s += FieldSeparator;
    };
    auto summary = [&](const TMeldSummary& m) {
        s += std::to_string(m.Count) + ' ';
        for (int k = 1; k < RankColumns; ++k)
            s += std::to_string(m.Kind[static_cast<std::size_t>(k)]) + ' ';
        for (int k = 1; k < RankColumns; ++k)
            s += std::to_string(m.Naturals[static_cast<std::size_t>(k)]) + ' ';
        s += FieldSeparator;
    };
    for (const TPile* p : {&g.Stock, &g.OpponentHand, &g.DiscardPile, &g.DiscardUndo})
        cards(*p, false);
    // The receiver takes the snapshot's last card as the card of a pending take:
    // the squaring that moved another card last is taken back.
    TPile squaredBack = g.TableUndo;
    // The swap moves the taken card to the end of a copy; the saved game itself is left as read.
    if (g.TakenCardIndex >= 0 && g.TakenCardIndex < squaredBack.Count)
        std::swap(squaredBack.Cards[static_cast<std::size_t>(g.TakenCardIndex)],
                  squaredBack.Cards[static_cast<std::size_t>(squaredBack.Count - 1)]);
    const TPile& tableUndo = squaredBack;
    for (const TPile* p : {&g.OpponentTable, &g.PlayerHand, &g.PlayerTable, &g.HandUndo, &tableUndo})
        cards(*p, true);
    for (const TMeldSummary* m : {&g.PlayerMelds, &g.OpponentMelds, &g.MeldsUndo})
        summary(*m);
    for (const std::int32_t v : {std::int32_t(g.PileFrozen ? 1 : 0), std::int32_t(g.GameState),
                                 std::int32_t(opponentState), meldPoints, g.PlayerTotal, g.OpponentTotal})
        s += std::to_string(v) + ' ';
    return s;
}

TSavedGameError LoadSavedGame(TVelEngine& e, std::string_view bytes, TLoadedGame* loaded, std::string* why)
{
    TSavedGame g;
    const TSavedGameError error = ReadSavedGame(bytes, e.ScreenClass, e.Layout.WindowWidth, g, why);
    if (error != TSavedGameError::None)
        return error;

    const int stride = SavedGameColumnStride(g.ScreenClass, e.ScreenClass, e.Layout.WindowWidth);
    const TGameState read = SavedGameState(g, stride);
    std::int32_t meldPoints = 0;
    {
        // Sums the points of player-table cards in columns holding at least three cards: three
        // 5-point cards in one column add 15, a column of two adds nothing. The read snapped every
        // card to a column, so ColumnOf never returns -1 here.
        TRankCounts columns{};
        for (int i = 0; i < g.PlayerTable.Count; ++i)
            ++columns[static_cast<std::size_t>(ColumnOf(g.PlayerTable.At(i).X, stride))];
        for (int i = 0; i < g.PlayerTable.Count; ++i)
            if (columns[static_cast<std::size_t>(ColumnOf(g.PlayerTable.At(i).X, stride))] >= 3)
                meldPoints += g.PlayerTable.At(i).Points;
    }
    const std::string transfer = LoadGameTransferText(g, stride, read.OpponentState, meldPoints);
    // The partner's copy switches with this one, or neither does.
    std::string refusal;
    // A refusal returns before any engine field has changed.
    if (e.NetworkGameActive() && !e.Link().PartnerTakesWholeGame(transfer, refusal)) {
        if (why)
            *why = refusal;
        return TSavedGameError::PartnerRefused;
    }

    // Nothing below can fail: the whole file was read and checked.
    auto copySummary = [](TMeldSummary& to, const TMeldSummary& from) {
        // Column 0 is not stored: it stays as it was.
        const TCanastaKind kind0 = to.Kind[0];
        const std::uint8_t naturals0 = to.Naturals[0];
        to = from;
        to.Kind[0] = kind0;
        to.Naturals[0] = naturals0;
    };
    e.Stock = g.Stock;
    e.OpponentHand = g.OpponentHand;
    e.DiscardPile = g.DiscardPile;
    e.DiscardUndo = g.DiscardUndo;
    e.OpponentTable = g.OpponentTable;
    e.PlayerHand = g.PlayerHand;
    e.PlayerTable = g.PlayerTable;
    e.HandUndo = g.HandUndo;
    e.TableUndo = g.TableUndo;
    copySummary(e.PlayerMelds, g.PlayerMelds);
    copySummary(e.OpponentMelds, g.OpponentMelds);
    copySummary(e.MeldsUndo, g.MeldsUndo);
    e.PileFrozen = g.PileFrozen;
    e.HasDrawn = g.HasDrawn;
    // A loaded player may draw exactly when the file says no draw was made.
    e.MayDraw = !g.HasDrawn;
    e.TakingPile = g.TakingPile;
    e.MustMeldTopCard = g.MustMeldTopCard;
    e.BlackThreesAllowed = g.BlackThreesAllowed;
    e.GameInProgress = g.GameInProgress;
    e.OpenComputerHand = g.OpenComputerHand;
    e.PendingColumnBefore = g.PendingColumnBefore;
    e.PendingNaturalsBefore = g.PendingNaturalsBefore;
    e.PendingNeedsNaturalPair = g.PendingNeedsNaturalPair;
    e.OpponentHandSpacing = g.OpponentHandSpacing;
    e.OpponentMeldPoints = g.OpponentMeldPoints;
    e.OpponentTotal = g.OpponentTotal;
    e.PlayerTotal = g.PlayerTotal;
    e.FirstMeldRequired = g.FirstMeldRequired;
    // Taken from the converted state, so it includes the correction SavedGameState applies.
    e.OpponentState = read.OpponentState;

    // The file was laid out for another class: its layout is rebuilt with the current frame, as in
    // SavedGameColumnStride, and recorded as OldLayout so that RelayoutCards moves the cards into
    // the current layout.
    if (g.ScreenClass != e.ScreenClass) {
        TLayout old;
        ComputeLayout(old, g.ScreenClass, WindowSizes[g.ScreenClass].Height,
                      WindowSizes[g.ScreenClass].Width - (WindowSizes[e.ScreenClass].Width - e.Layout.WindowWidth));
        e.OldLayout = OldLayoutOf(g.ScreenClass, old);
        e.RelayoutCards();
    }

    // The pending take's top card lies in the snapshot taken with it, last unless
    // the file names its place; its column is the rank being taken.
    if (e.TakingPile && e.TableUndo.Count > 0) {
        // The Count check keeps At in range, since TakenCardIndex gives -1 on an empty snapshot.
        e.PileTopCard = e.TableUndo.At(TakenCardIndex(g));
        e.PendingRank = static_cast<std::uint8_t>(e.MeldColumn(e.PileTopCard));
    }
    // What the Expert saw of the player's hand belongs to the game that was running.
    e.KnownPlayerCards.Count = 0;

    e.SetStockExhausted(e.Stock.Count == 0);
    e.SetGameState(static_cast<TGamePhase>(g.GameState));
    e.HandOverRequested = false;
    // The undo history belongs to the game being replaced, so it is cleared and the undo menus are
    // disabled.
    e.ClearUndoStack();
    e.Window().SetUndoMenus(false);
    e.DiscardPileSpread = false;
    e.OpponentToMove = e.GameState == gsOtherToMove;
    // The turn baselines start from the loaded table and meld points.
    e.PlayerMeldPointsAtTurn = e.MeldPoints(false);
    e.OpponentMeldPointsAtTurn = e.OpponentMeldPoints;
    e.HandFromSavedGame = true;
    if (loaded)
        loaded->TransferText = transfer;
    return TSavedGameError::None;
}

// Drops control characters, DEL and the characters in the list, skips leading dots, keeps at most
// 250 bytes, and falls back to "player" when nothing is left. Example: "../a:b" becomes "ab.vel".
std::string MakeSaveFileName(const std::string& name)
{
    constexpr std::size_t MaxLength = 250;
    std::string out;
    for (const char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 32 || u == 127 || std::strchr("\"\\*:<>?/", ch))
            continue;
        if (out.empty() && ch == '.')
            continue;  // no hidden file, no "." or ".."
        // The loop stops at 250 bytes, so out never grows longer.
        if (out.size() >= MaxLength)
            break;
        out += ch;
    }
    // Never end inside a UTF-8 sequence.
    if (out.size() >= MaxLength) {
        std::size_t cut = out.size();
        // Steps back over continuation bytes to the last lead byte, whose value gives the sequence
        // length. Example: a lead of 0xE2 at index 248 followed by one continuation byte has 2 of
        // its 3 bytes, so the string is cut to 248.
        while (cut > 0 && (static_cast<unsigned char>(out[cut - 1]) & 0xC0) == 0x80)
            --cut;
        if (cut > 0 && static_cast<unsigned char>(out[cut - 1]) >= 0xC0) {
            const auto lead = static_cast<unsigned char>(out[cut - 1]);
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (out.size() - (cut - 1) < length)
                out.resize(cut - 1);
        }
    }
    if (out.empty())
        out = "player";
    return out + ".vel";
}
