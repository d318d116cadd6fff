// The end-of-hand test: scores a finished hand, ends the match at 5000 and
// deals the next hand.
#include "engine/engine.h"

namespace {
constexpr std::int32_t MatchEnd = 5000;
constexpr std::size_t MaxTextLength = 255;

// d is the player's total minus the opponent's; every bound is strict, e.g. 2000 gives "defeated"
// and -300 gives "you lost."
std::string MatchResultText(std::int32_t d, const std::string& player, const std::string& opponent)
{
    if (d > 0) {
        std::string text = "Congratulations " + player + "! ";
        if (d > 2500)
            text += "You crushed " + opponent + ".";
        else if (d > 1800)
            text += "You defeated " + opponent + ".";
        else if (d > 500)
            text += "You beat " + opponent + ".";
        else if (d > 200)
            text += "You won.";
        else
            text += "You won, but it was pretty close!";
        return text;
    }
    if (d < 0) {
        std::string text = "Too bad, " + player + ", ";
        if (d < -2500)
            text += opponent + " crushed you.";
        else if (d < -1800)
            text += opponent + " defeated you.";
        else if (d < -500)
            text += opponent + " beat you.";
        else if (d < -200)
            text += "you lost.";
        else
            text += "you lost but it was pretty close.";
        return text;
    }
    return "It's a draw!";
}
} // namespace

bool TVelEngine::MatchOver() const
{
    // Either side reaching 5000 ends the match, e.g. 4990 against 5010.
    return PlayerTotal >= MatchEnd || OpponentTotal >= MatchEnd;
}

bool TVelEngine::EndOfHand()
{
    DeferGameData = true;
    // A counter, not a flag: NewHand may let the computer end the next hand, which enters
    // EndOfHand again before this call returns.
    ++HandEnding_;
    bool result = false;

    const int noc = OneOrTwo(Rules.NumberOfCanastas);
    // A side is out when its hand is empty and it has at least noc recorded canastas, or the stock
    // is exhausted and the hand-over was asked for.
    const bool over = (PlayerHand.Count == 0 && PlayerMelds.Count >= noc) ||
                      (OpponentHand.Count == 0 && OpponentMelds.Count >= noc) ||
                      (StockExhausted && HandOverRequested);
    // The state check keeps a hand that has already ended from being scored twice.
    if (over && GameState != gsHandEnded) {
        SetGameState(gsHandEnded);
        result = true;

        const bool network = NetworkGameActive();
        TEndOfHandContext context;
        context.OpponentLabel = network ? OpponentName : "Computer";
        context.OpponentPhrase = network ? OpponentName : "the computer";
        context.NameAsked = false;

        WhoWentOut = PlayerHand.Count == 0 ? woPlayer : OpponentHand.Count == 0 ? woOpponent : woNobody;
        std::int32_t mine = 0;
        std::int32_t theirs = 0;
        // ScoreHand adds the hand to both totals, so MatchOver below sees this hand's points.
        ScoreHand(mine, theirs);
        const std::int32_t handDifference = mine - theirs;

        const bool hasProfile = CurrentPlayer >= 0 && CurrentPlayer < static_cast<std::int32_t>(Players.size());
        context.PlayerName = hasProfile ? Players[static_cast<std::size_t>(CurrentPlayer)].Name : "Player";
        Dialogs().UpdateHighScores(hlHand, handDifference, context);
        const bool matchOver = MatchOver();
        // If the match goes on, statistics are committed now; if it is over, they are committed
        // after the match records.
        if (!matchOver)
            Dialogs().CommitStatistics();

        if (matchOver) {
            const std::int32_t d = PlayerTotal - OpponentTotal;
            Dialogs().UpdateHighScores(hlMatch, d, context);
            Dialogs().AddMatchHistory(PlayerTotal, OpponentTotal, context);
            // A draw (d == 0) plays no sound and changes neither the wins nor the losses.
            if (d > 0) {
                if (hasProfile)
                    ++Players[static_cast<std::size_t>(CurrentPlayer)].Ratio.Wins;
                Window().PlayEventSound(seWinMatch);
            } else if (d < 0) {
                if (hasProfile)
                    ++Players[static_cast<std::size_t>(CurrentPlayer)].Ratio.Losses;
                Window().PlayEventSound(seLoseMatch);
            }
            std::string text = MatchResultText(d, context.PlayerName, context.OpponentPhrase);
            if (text.size() > MaxTextLength)
                text.resize(MaxTextLength);
            Dialogs().SavePlayerStats(Players, CurrentPlayer);
            Dialogs().CommitStatistics();

            TGameOverInfo info;
            info.Comment = text;
            info.OpponentCaption = context.OpponentLabel + "'s score:";
            info.PlayerTotal = PlayerTotal;
            info.OpponentTotal = OpponentTotal;
            info.Difference = d;
            info.OwnName = OwnNickname;
            info.OpponentLabel = context.OpponentLabel;
            info.NetworkMode = network;
            // When the player declines another game, EndOfHand returns here and no new hand is
            // dealt.
            if (!Dialogs().ShowGameOver(info)) {
                // No more games: the finished game is not saved again at exit.
                Dialogs().DeleteAutoSave();
                AutoSave = false;
                Dialogs().TerminateApplication();
                --HandEnding_;
                return true;
            }
            // The totals are reset before the next hand is dealt, so its first-meld minimum starts
            // again from zero.
            OpponentTotal = 0;
            PlayerTotal = 0;
            GameInProgress = false;
            if (d >= 0)
                SendGameCommand(ntNewGame);
        }

        // The network game may have ended while the boxes were open: this side deals then.
        if (!NetworkGameActive() || Link().IsNetworkHost())
            NewHand(false);
    }

    --HandEnding_;
    DeferGameData = false;
    Link().PostGameData();
    Link().HandEnded();
    return result;
}
