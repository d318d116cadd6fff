// The real program started with a saved game named on its command line.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>

#include "program_games.h"
#include "program_process.h"

namespace {

constexpr int kPatienceMs = 30000;

// The face ids of a pile in the hook's form ("12,40,7").
QByteArray Ids(const TPile& pile)
{
    QByteArrayList ids;
    for (int i = 0; i < pile.Count; ++i)
        ids << QByteArray::number(pile.Cards[static_cast<std::size_t>(i)].Id);
    return ids.join(',');
}

// A name whose bytes are no valid UTF-8 (Latin-1 "é") is the file's name all the
// same: the program opens that file, as it opens any other.
TEST(CommandLine, ASavedGameNamedInAnotherEncodingIsOpened)
{
    QTemporaryDir folder;
    const QByteArray name = QFile::encodeName(folder.path()) + "/caf\xe9.vel";
    const std::string bytes = PlayerToMoveGame();
    std::ofstream(name.toStdString(), std::ios::binary) << bytes;
    TVelEngine game;
    ASSERT_EQ(LoadSavedGame(game, bytes), TSavedGameError::None);

    TOffscreenProgram program(folder.path(), kPatienceMs);
    program.RawArgument = name;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.WaitFor(TOffscreenProgram::Ready)) << program.Last.constData();
    // The game of the file, not a new hand.
    EXPECT_EQ(StateValue(program.Last, "stock").toInt(), game.Stock.Count);
    EXPECT_EQ(StateValue(program.Last, "discard"), Ids(game.DiscardPile));
    QByteArrayList hand = StateValue(program.Last, "hand").split(',');
    QByteArrayList expected = Ids(game.PlayerHand).split(',');
    std::sort(hand.begin(), hand.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hand, expected);
    EXPECT_EQ(program.Ask("quit"), "ok");
    EXPECT_TRUE(program.Process.waitForFinished(kPatienceMs));
}

} // namespace
