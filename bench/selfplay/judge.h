// The rule judge of the computer's turns: what the computer does is judged by
// the rules the player is held to, through the engine's own checks. The
// self-play runs, the versus runs and the position fuzzer all judge with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace SelfPlay {

// The computer's side judged by the player's own meld check (ValidateMelds),
// after one of its turns or at the end of a hand it ended. Required is what
// its first meld of the hand, made in the turn just played, had to reach (0
// when it had melded before), counted as the player's check counts it.
void CheckComputerMelds(const TVelEngine& e, std::int32_t required, std::vector<std::string>& problems);

// One computer turn, from its start to its end.
class TComputerTurnJudge {
public:
    TComputerTurnJudge();
    ~TComputerTurnJudge();
    TComputerTurnJudge(const TComputerTurnJudge&) = delete;
    TComputerTurnJudge& operator=(const TComputerTurnJudge&) = delete;

    // Before the turn: what a first meld must reach, the stock and the pile,
    // and the player's take of this pile from the computer's seat.
    void Begin(const TVelEngine& e);
    bool Begun() const { return Begun_; }
    // The minimum a first meld of this turn must reach (0 when the computer
    // had melded), raised by a taken top card that does not count toward it.
    std::int32_t Required(const TVelEngine& e) const;
    // The rest of a pile the computer took is about to join its hand: the
    // player could take this pile so, the take is complete as the player's
    // would have to be, and the melds stand with the hand the rest will leave.
    void RestJoins(const TVelEngine& e, std::vector<std::string>& problems);
    // A pause inside the turn: the cards only (a meld pauses before its
    // canasta is recorded) and the computer's meld points.
    static void Pause(const TVelEngine& e, std::vector<std::string>& problems);
    // The hand ended inside the turn, before the next deal: the melds of the
    // side that went out, the table's cards and the computer's melds.
    void HandEnded(const TVelEngine& e, std::vector<std::string>& problems) const;
    // The turn is over and no deal came between: it drew or took the pile
    // (the top card alone only where the player may take it), the draw
    // followed the rules, and its melds stand.
    void Ended(const TVelEngine& e, std::vector<std::string>& problems) const;
    // The pile's top card as the turn began has left the pile.
    bool TookPile(const TVelEngine& e) const;

private:
    // The player's take of the pile as the turn began, in the computer's seat.
    enum class TTake { Refused, TopCardOnly, Whole, Pending };

    bool Begun_ = false;
    std::int32_t Minimum_ = 0;
    bool PileTopKnown_ = false;
    TCard PileTop_;
    int PileCount_ = 0;
    TPile Stock_;
    TTake Take_ = TTake::Refused;
    bool RestJoined_ = false;
    // The game with the computer's side in the player's seat, the pile taken
    // as the player takes it (a pending take waits for its melds).
    std::unique_ptr<TVelEngine> PlayerTake_;
};

} // namespace SelfPlay
