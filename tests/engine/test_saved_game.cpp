// The saved-game file: format, round trips, the refused files and the disk helpers.
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/saved_game.h"
#include "engine/saved_game_file.h"
#include "move_helpers.h"

namespace {

// A fixed default seed makes two saves of equal engines produce equal text, and the round-trip
// comparisons rely on that.
std::string Save(const TVelEngine& e, std::uint64_t seed = 7)
{
    TRandom rng(seed);
    return WriteSavedGame(e, rng);
}

// The file split into lines of values (the header's three fields lead line 0).
std::vector<std::vector<std::string>> Tokens(const std::string& file)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(file);
    std::string line;
    // Every line, blank or not, gets one entry so indices match record numbers. A trailing '\r' is
    // dropped by >> as whitespace.
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string t;
        while (words >> t)
            w.push_back(t);
        lines.push_back(w);
    }
    return lines;
}

// Inverse of Tokens: each value is followed by a blank and lines are joined with CRLF, with no
// break after the last. An unedited Tokens/Join round trip therefore loads, as the final check of
// BrokenFilesAreRefusedAndChangeNothing shows.
std::string Join(const std::vector<std::vector<std::string>>& lines)
{
    std::string s;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const std::string& t : lines[i])
            s += t + ' ';
        if (i + 1 < lines.size())
            s += "\r\n";
    }
    return s;
}

struct SavedGame : ::testing::Test {
    TEngineFixture f;
    TVelEngine& e = f.E;

    // A dealt hand, the player to draw.
    void Deal()
    {
        // The player must draw first for the dealt hand to be in gsDraw, which the assertion below
        // requires.
        e.PlayerDrawsFirst = true;
        e.NewHand(false);
        ASSERT_EQ(e.GameState, gsDraw);
    }
};

} // namespace

TEST_F(SavedGame, FileLayout)
{
    TSavedGame empty;
    empty.ScreenClass = 2;
    TRandom rng(1);
    const std::string file = WriteSavedGame(empty, rng);
    ASSERT_EQ(file.rfind("VeltoraSavedGame 415 2 ", 0), 0u);
    const auto lines = Tokens(file);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 12);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), 12);
    EXPECT_EQ(file.back(), ' ');  // record 13 ends with its blank, no line break
    // An empty short pile: key and count; a long one adds its 28 column values.
    EXPECT_EQ(lines[1].size(), 2u);
    EXPECT_EQ(lines[1][1], "0");
    EXPECT_EQ(lines[4].size(), 30u);
    EXPECT_EQ(lines[9].size(), 27u);
    EXPECT_EQ(lines[12].size(), 17u);
}

// Two seeds give different text, yet both load to the same game. Re-saving the loaded engine with
// the default seed must equal the original's save, and the loaded hand is flagged as coming from a
// saved game.
TEST_F(SavedGame, ScrambledCardsReadBack)
{
    Deal();
    const std::string a = Save(e, 1);
    const std::string b = Save(e, 2);
    EXPECT_NE(a, b);  // every record draws a new key
    for (const std::string& file : {a, b}) {
        TEngineFixture g;
        ASSERT_EQ(LoadSavedGame(g.E, file), TSavedGameError::None);
        EXPECT_EQ(Save(g.E), Save(e));
        EXPECT_EQ(Describe(g.E.PlayerHand), Describe(e.PlayerHand));
        EXPECT_TRUE(g.E.HandFromSavedGame);
    }
}

TEST_F(SavedGame, LoadRestoresTheTurnAndDerivedValues)
{
    Deal();
    AfterDraw(f);
    e.PlayerTotal = 1200;
    e.OpponentTotal = -35;
    e.OpenComputerHand = true;
    e.OpponentHandSpacing = 12;
    e.SaveUndoSnapshot();
    TEngineFixture g;
    // Leftovers on the target engine, an undo entry and known cards, which the load must discard.
    g.E.PushUndo(e.PlayerHand.Cards[0]);
    g.E.KnownPlayerCards = e.PlayerHand;
    ASSERT_EQ(LoadSavedGame(g.E, Save(e)), TSavedGameError::None);
    EXPECT_TRUE(g.E.HasDrawn);
    EXPECT_FALSE(g.E.MayDraw);
    EXPECT_EQ(g.E.GameState, gsMeldOrDiscard);
    EXPECT_EQ(g.E.PlayerTotal, 1200);
    EXPECT_EQ(g.E.OpponentTotal, -35);
    EXPECT_TRUE(g.E.OpenComputerHand);
    EXPECT_EQ(g.E.OpponentHandSpacing, 12);
    EXPECT_TRUE(g.E.UndoStackEmpty());
    EXPECT_EQ(g.E.KnownPlayerCards.Count, 0);
    // These values are not taken over from the source engine: the opponent is not to move and the
    // pile is not spread after loading.
    EXPECT_FALSE(g.E.OpponentToMove);
    EXPECT_FALSE(g.E.DiscardPileSpread);
    EXPECT_EQ(Save(g.E), Save(e));
}

// A file with both the game state and the opponent state set to gsOtherToMove loads with the
// opponent state set back to gsDraw, while the game state and OpponentToMove keep the opponent on
// the move.
TEST_F(SavedGame, OpponentStateEightWithGameStateEightBecomesZero)
{
    Deal();
    e.SetGameState(gsOtherToMove);
    e.OpponentState = gsOtherToMove;
    e.PileFrozen = false;
    TEngineFixture g;
    TLoadedGame loaded;
    ASSERT_EQ(LoadSavedGame(g.E, Save(e), &loaded), TSavedGameError::None);
    EXPECT_EQ(g.E.GameState, gsOtherToMove);
    EXPECT_EQ(g.E.OpponentState, gsDraw);
    EXPECT_TRUE(g.E.OpponentToMove);
    // The transfer carries the file's state and the corrected opponent state.
    const std::string& t = loaded.TransferText;
    EXPECT_EQ(std::count(t.begin(), t.end(), FieldSeparator), 12);
    EXPECT_EQ(t.substr(t.rfind(FieldSeparator) + 1, 6), "0 8 0 ");
}

// A save taken mid-take reloads as gsPileTakePending and writes back byte for byte. One loaded
// copy finishes the take with the ace pair. A second copy undoes it by clicking the pile, which
// restores 9S 9H AD without a warning.
TEST_F(SavedGame, PendingPileTakeCanBeFinishedOrUndoneAfterALoad)
{
    StartPlayerTurn(f);
    SetPlayerHand(e, "AS AH JK 5C 6C 7C");
    SetOpponentHand(e, "4H 4D 6H");
    SetDiscardPile(e, "9S 9H AD");
    FillStockWithRest(e);
    ClickDiscardPile(e);
    ASSERT_TRUE(e.TakingPile);
    const std::string file = Save(e);

    TEngineFixture done;
    std::string why;
    ASSERT_EQ(LoadSavedGame(done.E, file, nullptr, &why), TSavedGameError::None) << why;
    EXPECT_EQ(done.E.GameState, gsPileTakePending);
    EXPECT_EQ(Save(done.E), file);
    ClickHand(done.E, "AS");
    ClickHand(done.E, "AH");
    EXPECT_FALSE(done.E.TakingPile);
    EXPECT_EQ(Describe(done.E.DiscardPile), "");
    EXPECT_EQ(Describe(done.E.PlayerHand), "JK 5C 6C 7C 9H 9S");

    TEngineFixture undone;
    ASSERT_EQ(LoadSavedGame(undone.E, file), TSavedGameError::None);
    ClickDiscardPile(undone.E);
    EXPECT_FALSE(undone.E.TakingPile);
    EXPECT_EQ(Describe(undone.E.DiscardPile), "9S 9H AD");
    EXPECT_TRUE(undone.Window.Warnings.empty());
}

// Squaring a canasta moves another natural of its rank to the column's last
// place: the undo of a loaded take still returns the card that came from the pile.
TEST_F(SavedGame, UndoingALoadedTakeReturnsTheCardTakenFromThePile)
{
    struct TCase {
        const char* Name;
        const char* Table;
        const char* Hand;
        const char* Discard;  // the top card last
        bool Frozen;
        int NumberOfCanastas;
        bool AddExistingMeld;
        const char* Meld;  // melded during the take, before the save
    };
    const TCase cases[] = {
        {"the top card completes a mixed canasta", "Q: QS QH QC QD' JK 2S", "QC' QH' 5S 6S 7S", "9C 8C QD", true, 1,
         false, "QC'"},
        {"two canastas needed, no adding to an existing meld", "Q: QS QH QC QD' JK 2S", "QC' QH' 5S 6S 7S",
         "9C 8C QD", false, 2, true, "QC'"},
        {"a red king onto a mixed canasta", "K: KS KH KC KS' JK 2S 2H", "KD' KH' 5S 6S 7S", "9C 8C KD", true, 1,
         false, "KD'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEngineFixture live;
        TVelEngine& g = live.E;
        StartPlayerTurn(live);
        g.Rules.NumberOfCanastas = c.NumberOfCanastas;
        g.Rules.AddExistingMeld = c.AddExistingMeld;
        SetPlayerTable(g, c.Table);
        RecordPlayerCanastas(g);
        SetPlayerHand(g, c.Hand);
        SetOpponentHand(g, "4H 4D 6H 6D 7C 7D JC JD");
        SetDiscardPile(g, c.Discard);
        FillStockWithRest(g);
        g.PileFrozen = c.Frozen;
        const std::string pileBefore = Describe(g.DiscardPile);
        ClickDiscardPile(g);
        ASSERT_EQ(g.GameState, gsPileTakePending);
        // The squared canasta shows another card on top than the one taken.
        ASSERT_NE(CardCode(g.PlayerTable.Top()), CardCode(Cards(c.Discard).back()));
        ClickHand(g, c.Meld);
        ASSERT_TRUE(g.TakingPile);
        const std::string file = Save(g);

        TEngineFixture loaded;
        // The loaded engine gets the live engine's rules before loading, so both judge the undo by
        // the same rules.
        loaded.E.Rules = g.Rules;
        ASSERT_EQ(LoadSavedGame(loaded.E, file), TSavedGameError::None);
        EXPECT_EQ(Save(loaded.E), file);
        // The same two steps run on both engines: Undo All, then a pile click to undo the take.
        // Each must end with the exact pile seen before the take.
        for (TVelEngine* x : {&g, &loaded.E}) {
            x->miUndoAllClick();
            ClickDiscardPile(*x);
            EXPECT_FALSE(x->TakingPile);
            EXPECT_EQ(Describe(x->DiscardPile), pileBefore);
        }
        // After the undo, the loaded engine matches the live one in hand, melds and total.
        EXPECT_TRUE(loaded.Window.Warnings.empty());
        EXPECT_EQ(Describe(loaded.E.PlayerHand), Describe(g.PlayerHand));
        EXPECT_EQ(loaded.E.PlayerMelds, g.PlayerMelds);
        EXPECT_EQ(loaded.E.PlayerTotal, g.PlayerTotal);
    }
}

// A file without the taken card's place (every file written before it was
// kept) reads its snapshot's last card as the card taken. The place and the
// counts before the take must fit the snapshot: a king of the other canasta
// named as the card taken, with the counts edited to match, would go back to
// the pile on Undo All and break that canasta.
TEST_F(SavedGame, APendingTakeIsCheckedAgainstItsSnapshot)
{
    StartPlayerTurn(f);
    SetPlayerTable(e, "Q: QS QH QC QD' JK 2S | K: KS KH KD KC KS' KH' KD'");
    RecordPlayerCanastas(e);
    SetPlayerHand(e, "QC' QH' 5S 6S 7S");
    SetOpponentHand(e, "4H 4D 6H");
    SetDiscardPile(e, "9C 8C QD");
    FillStockWithRest(e);
    e.PileFrozen = true;
    ClickDiscardPile(e);
    ASSERT_EQ(e.GameState, gsPileTakePending);
    const auto t = Tokens(Save(e));
    // Record 13: the pending take's column and naturals before it at 7 and 8,
    // the taken card's place in the snapshot after the states at 17.
    ASSERT_EQ(t[12].size(), 18u);
    EXPECT_EQ(t[12][17], std::to_string(IndexOf(e.TableUndo, "QD")));
    // The queen meld QS QH QC QD' JK 2S held 6 cards, 4 of them natural, before QD joined it.
    ASSERT_EQ(t[12][7], "6");
    ASSERT_EQ(t[12][8], "4");
    // A king's index in the snapshot, used to name a card of the other canasta as the one taken.
    const std::string king = std::to_string(IndexOf(e.TableUndo, "KS"));
    using TLines = std::vector<std::vector<std::string>>;
    const struct {
        const char* name;
        std::function<void(TLines&)> edit;
    } refused[] = {
        {"a place past the snapshot", [](TLines& l) { l[12][17] = "99"; }},
        {"a negative place", [](TLines& l) { l[12][17] = "-1"; }},
        {"a place that is no number", [](TLines& l) { l[12][17] = "x"; }},
        {"a king of the other canasta", [&](TLines& l) { l[12][17] = king, l[12][8] = "6"; }},
        {"naturals before the take -1", [](TLines& l) { l[12][8] = "-1"; }},
        {"naturals before the take 3", [](TLines& l) { l[12][8] = "3"; }},
        {"naturals -1 in a file without the place", [](TLines& l) { l[12].pop_back(), l[12][8] = "-1"; }},
        {"a number after the place", [](TLines& l) { l[12].push_back("4711"); }},
        {"a word after the place", [](TLines& l) { l[12].push_back("x"); }},
    };
    // Every forged variant must be refused as Unreadable, and it is loaded into a fresh engine
    // each time.
    for (const auto& c : refused) {
        auto broken = t;
        c.edit(broken);
        TEngineFixture g;
        std::string why;
        EXPECT_EQ(LoadSavedGame(g.E, Join(broken), nullptr, &why), TSavedGameError::Unreadable) << c.name;
    }
    auto old = t;
    old[12].pop_back();
    TEngineFixture g;
    ASSERT_EQ(LoadSavedGame(g.E, Join(old)), TSavedGameError::None);
    // Without the place, the card taken is the snapshot's top. With the place, QD itself is
    // recovered.
    EXPECT_TRUE(SameCard(g.E.PileTopCard, e.TableUndo.Top()));
    TEngineFixture whole;
    ASSERT_EQ(LoadSavedGame(whole.E, Join(t)), TSavedGameError::None);
    EXPECT_TRUE(SameCard(whole.E.PileTopCard, Card("QD")));
}

// A class-2 file loaded into a class-0 engine keeps each hand card's column and its offset below
// the hand row, but uses class 0's column stride. Loaded into a class-2 engine, it saves back to
// the identical text.
TEST_F(SavedGame, OtherScreenClassIsLaidOutAgain)
{
    e.ScreenClass = 2;
    e.Layout = LayoutFor(2);
    Deal();
    const std::string file = Save(e);

    TEngineFixture g;  // class 0
    ASSERT_EQ(LoadSavedGame(g.E, file), TSavedGameError::None);
    // Column index and offset from the hand row, the position the two layouts are compared on.
    auto rows = [](const TVelEngine& x, const TPile& p) {
        std::vector<std::pair<int, int>> r;
        for (int i = 0; i < p.Count; ++i)
            r.emplace_back(x.ColumnOfX(p.Cards[i].X), p.Cards[i].Y - x.Layout.PlayerHandY);
        return r;
    };
    EXPECT_EQ(rows(g.E, g.E.PlayerHand), rows(e, e.PlayerHand));
    EXPECT_EQ(g.E.Layout.ColumnStride, LayoutFor(0).ColumnStride);

    TEngineFixture same;
    same.E.ScreenClass = 2;
    same.E.Layout = LayoutFor(2);
    ASSERT_EQ(LoadSavedGame(same.E, file), TSavedGameError::None);
    EXPECT_EQ(Save(same.E), file);
}

// Each case edits its own copy of the good tokens. After every refused load, a fresh save must
// equal the save taken before, so a refusal leaves the engine unchanged.
TEST_F(SavedGame, BrokenFilesAreRefusedAndChangeNothing)
{
    Deal();
    const std::string good = Save(e);
    const auto base = Tokens(good);
    // Line 0: tag 415 class key count, then the stock's first card from index 5:
    // quotient id, quotient rank, x, y, points, face, deck, remainder id, remainder rank.
    const int key = std::stoi(base[0][3]);
    // The two id cases write values built from this sum so that they read back as the id the case
    // names.
    const int scramble = key + ScrambleAddend;
    struct Case {
        const char* name;
        std::function<void(std::vector<std::vector<std::string>>&)> edit;
        TSavedGameError error;
    };
    const std::vector<Case> cases = {
        {"count of 200", [](auto& t) { t[0][4] = "200"; }, TSavedGameError::Unreadable},
        {"id of 0", [&](auto& t) { t[0][5] = std::to_string(scramble), t[0][12] = "0"; }, TSavedGameError::Unreadable},
        {"id of 56", [&](auto& t) { t[0][5] = "1", t[0][12] = std::to_string(scramble - 57); },
         TSavedGameError::Unreadable},
        {"quotient of 0", [](auto& t) { t[0][6] = "0"; }, TSavedGameError::Unreadable},
        {"screen class 7", [](auto& t) { t[0][2] = "7"; }, TSavedGameError::Unreadable},
        {"game state 12", [](auto& t) { t[12][15] = "12"; }, TSavedGameError::Unreadable},
        {"opponent state 10", [](auto& t) { t[12][16] = "10"; }, TSavedGameError::Unreadable},
        {"hand card in no column", [](auto& t) { t[5][2 + 2] = "30000"; }, TSavedGameError::Unreadable},
        {"card twice",
         [](auto& t) {
             // Copies the first stock card's ids, ranks, points and deck onto the second card nine
             // values later, leaving x, y and face alone, so one card appears twice.
             for (int k : {5, 6, 9, 11, 12, 13})
                 t[0][k + 9] = t[0][k];
         },
         TSavedGameError::Unreadable},
        {"not a number", [](auto& t) { t[12][13] = "12x"; }, TSavedGameError::Unreadable},
        {"huge number", [](auto& t) { t[12][13] = "99999999999"; }, TSavedGameError::Unreadable},
        {"canasta kind 4", [](auto& t) { t[9][5] = "4"; }, TSavedGameError::Unreadable},
        {"last value missing", [](auto& t) { t[12].pop_back(); }, TSavedGameError::Unreadable},
        {"version 414", [](auto& t) { t[0][1] = "414"; }, TSavedGameError::Version},
        {"tag in lower case", [](auto& t) { t[0][0] = "veltorasavedgame"; }, TSavedGameError::NotSavedGame},
    };
    const std::string before = Save(e);
    for (const Case& c : cases) {
        auto t = base;
        c.edit(t);
        std::string why;
        EXPECT_EQ(LoadSavedGame(e, Join(t), nullptr, &why), c.error) << c.name;
        EXPECT_EQ(Save(e), before) << c.name;
    }
    // The tag is 16 characters, so a prefix of 0 or 10 bytes cannot show it and is not a saved
    // game. Longer prefixes carry the tag but are unreadable.
    for (const std::size_t n : {std::size_t(0), std::size_t(10), good.size() / 2, good.size() - 3})
        EXPECT_EQ(LoadSavedGame(e, good.substr(0, n)), n < 16 ? TSavedGameError::NotSavedGame
                                                               : TSavedGameError::Unreadable)
            << "truncated at " << n;
    EXPECT_EQ(Save(e), before);
    EXPECT_EQ(LoadSavedGame(e, Join(base)), TSavedGameError::None);  // the editing itself keeps a good file good
}

// Surplus values after a record's fields are ignored, and the loaded game saves the same as the
// original.
TEST_F(SavedGame, ExtraValuesAtTheEndOfARecordLineAreSkipped)
{
    Deal();
    auto t = Tokens(Save(e));
    t[1].push_back("4711");
    t[9].push_back("-3");
    TEngineFixture g;
    ASSERT_EQ(LoadSavedGame(g.E, Join(t)), TSavedGameError::None);
    EXPECT_EQ(Save(g.E), Save(e));
}

// Cases: unusable characters, path parts, leading dots and control bytes are removed, "|" and ","
// are kept, and a name left empty becomes "player". The base is capped at 250 bytes. For 249 k
// plus a two-byte "é" (251 bytes), cutting at 250 would split the character, so the whole "é" goes
// and 249 k remain.
TEST(MakeSaveFileName, DropsWhatCannotStandInAFileName)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"Anna", "Anna.vel"},
        {"a:b<c>d", "abcd.vel"},
        {"x|y,z", "x|y,z.vel"},
        {"../../etc/passwd", "etcpasswd.vel"},
        {"..", "player.vel"},
        {".hidden", "hidden.vel"},
        {"", "player.vel"},
        {std::string("a\0b\tc\x7f", 6), "abc.vel"},
        {"\"*?\\", "player.vel"},
        {std::string(300, 'k'), std::string(250, 'k') + ".vel"},
        {std::string(249, 'k') + "\xC3\xA9", std::string(249, 'k') + ".vel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeSaveFileName(c.in), c.out) << c.in;
}

TEST(SavedGameDisk, AtomicWriteReplacesWholeOrNotAtAll)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("veltora-saves-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "game.vel").string();
    std::string why;
    ASSERT_TRUE(WriteFileAtomically(file, "VeltoraSavedGame one", &why)) << why;
    ASSERT_TRUE(WriteFileAtomically(file, "VeltoraSavedGame two", &why)) << why;
    std::string back;
    ASSERT_TRUE(ReadWholeFile(file, back));
    EXPECT_EQ(back, "VeltoraSavedGame two");
    bool exists = false;
    EXPECT_TRUE(FileHasSavedGameTag(file, &exists));
    EXPECT_TRUE(exists);

    // A file that cannot be written says why and leaves nothing behind.
    EXPECT_FALSE(WriteFileAtomically((dir / "missing" / "game.vel").string(), "x", &why));
    EXPECT_FALSE(why.empty());
    // A missing file is neither tagged nor reported as existing.
    EXPECT_FALSE(FileHasSavedGameTag((dir / "missing.vel").string(), &exists));
    EXPECT_FALSE(exists);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
        ++files;
    // The failed write into a missing subfolder created nothing, so only game.vel is in the
    // folder.
    EXPECT_EQ(files, 1);
    fs::remove_all(dir);
}

namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's own.
fs::path TestFolder(const std::string& name)
{
    const fs::path dir = fs::temp_directory_path() / ("veltora-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string FileText(const fs::path& file)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(file.string(), bytes)) << file;
    return bytes;
}

// Only the permission bits (st_mode & 07777) are returned, so the file-type bits do not affect the
// comparison.
int Mode(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return static_cast<int>(st.st_mode & 07777);
}

} // namespace

// A FIFO would block an open for good; a folder or a device is no saved game either.
TEST(SavedGameDisk, OnlyRegularFilesAreOpened)
{
    const fs::path dir = TestFolder("kinds");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        TSavedFileKind kind;
    } cases[] = {
        {"fifo.vel", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, TSavedFileKind::Unreadable},
        {"folder.vel", [](const fs::path& p) { fs::create_directory(p); }, TSavedFileKind::Unreadable},
        {"device.vel", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, TSavedFileKind::Unreadable},
        {"missing.vel", [](const fs::path&) {}, TSavedFileKind::Missing},
        {"letter.vel", [](const fs::path& p) { std::ofstream(p) << "a letter"; }, TSavedFileKind::Untagged},
        {"good.vel", [](const fs::path& p) { std::ofstream(p) << "VeltoraSavedGame 415"; }, TSavedFileKind::Tagged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        c.make(file);
        EXPECT_EQ(CheckSavedGameFile(file.string()), c.kind);
        std::string bytes;
        std::string why;
        // Only the two regular-file kinds can be read. Every other kind must fail and give a
        // reason.
        const bool regular = c.kind == TSavedFileKind::Untagged || c.kind == TSavedFileKind::Tagged;
        EXPECT_EQ(ReadWholeFile(file.string(), bytes, &why), regular) << why;
        if (!regular) {
            EXPECT_FALSE(why.empty());
        }
    }
    fs::remove_all(dir);
}

// A new file gets mode 0644, while an existing file keeps its mode. A link is written through to
// its target, which keeps 0600, and the path stays a link. A dangling link creates its target. A
// read-only file or a folder is refused with the reason given, and its mode stays unchanged.
TEST(SavedGameDisk, SavingOverAnExistingFile)
{
    const fs::path dir = TestFolder("over");
    fs::create_directories(dir / "elsewhere");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // puts the old file at the path
        fs::path written;                           // where the new bytes land, relative to dir; empty: refused
        int mode;                                   // the written file's mode, or the refused one's
        const char* why;                            // the refusal's reason
    } cases[] = {
        {"new.vel", [](const fs::path&) {}, "new.vel", 0644, ""},
        {"private.vel", [](const fs::path& p) { std::ofstream(p) << "old"; fs::permissions(p, fs::perms(0600)); },
         "private.vel", 0600, ""},
        {"shared.vel", [](const fs::path& p) { std::ofstream(p) << "old"; fs::permissions(p, fs::perms(0664)); },
         "shared.vel", 0664, ""},
        {"link.vel",
         [&dir](const fs::path& p) {
             std::ofstream(dir / "elsewhere/target.vel") << "old";
             fs::permissions(dir / "elsewhere/target.vel", fs::perms(0600));
             fs::create_symlink("elsewhere/target.vel", p);
         },
         "elsewhere/target.vel", 0600, ""},
        {"dangling.vel", [](const fs::path& p) { fs::create_symlink("elsewhere/later.vel", p); },
         "elsewhere/later.vel", 0644, ""},
        {"readonly.vel", [](const fs::path& p) { std::ofstream(p) << "old"; fs::permissions(p, fs::perms(0444)); }, "",
         0444, "the file is read-only"},
        {"folder.vel", [](const fs::path& p) { fs::create_directory(p); }, "", 0755, "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        c.make(file);
        // Recorded before the write, so the check below can confirm that a link is still a link
        // afterwards.
        const bool wasLink = fs::is_symlink(file);
        std::string why;
        const bool saved = WriteFileAtomically(file.string(), "VeltoraSavedGame new", &why);
        EXPECT_EQ(saved, !c.written.empty()) << why;
        if (saved) {
            EXPECT_EQ(FileText(dir / c.written), "VeltoraSavedGame new");
            EXPECT_EQ(Mode(dir / c.written), c.mode);
            EXPECT_EQ(fs::is_symlink(file), wasLink);
        } else {
            EXPECT_EQ(why, c.why);
            EXPECT_EQ(Mode(file), c.mode);
            // Only a refused regular file has old text to compare. The folder case has none.
            if (fs::is_regular_file(file)) {
                EXPECT_EQ(FileText(file), "old");
            }
        }
    }
    // No temporary file stays beside the link or its target.
    for (const fs::path& folder : {dir, dir / "elsewhere"})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_TRUE(entry.path().extension() == ".vel" || entry.path().filename() == "elsewhere") << entry.path();
    // Makes the read-only file writable again before the folder is removed.
    fs::permissions(dir / "readonly.vel", fs::perms(0644));
    fs::remove_all(dir);
}
