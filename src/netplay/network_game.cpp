/*
 * Runs a two-player network game on top of the engine. It registers itself as the engine's link,
 * so the engine's commands go out as frames through the host, and received bytes pile up in the
 * dispatcher, which hands each frame back to CheckCommand and ApplyCommand. The handshake (player
 * id plus protocol version) must come before any move or whole-game load; after it, each side
 * sends its rules, and the comparison against the partner's rules feeds the rule-differences
 * window. A few flags track deals and New games that cross in flight, so stale commands are
 * refused quietly while too many bad ones end the game. Ending the game, by the player or by the
 * partner's departure, rolls the partner's unfinished turn back, puts the stored rules and
 * computer level back, and may save the file.
 */
#include "netplay/network_game.h"

#include "engine/saved_game.h"

// Indexed by TConnectionStatus; SetConnectionStatus appends the opponent's name to the last entry.
const char* const ConnectionStatusText[3] = {"Not connected", "Waiting for connection...",
                                              "Connection established with "};

// Labels in the same field order as RuleOrder and the rules text; CompareRules picks a row's label
// by the field index.
const char* const RuleNames[RuleFieldCount] = {
    "Canasta Required for Positive Score",
    "Number of Canastas required to go out",
    "Number of Cards drawn each turn",
    "Add top card to Canasta",
    "Top card counts for initial meld",
    "Discard Pile initially frozen",
    "Natural pair required for taking pile",
    "Draw extra card for Red Three",
    "Discarding Red Three freezes pile",
    "Canasta Bonus counts for initial meld",
    "Initial Freeze separate for both players",
    "Wildcard Canasta allowed",
    "Don't add top card to existing meld",
};

namespace {
// Nicknames are cut to this many characters at start, and so is the first chat line after the
// handshake.
constexpr std::size_t MaxNameLength = 255;
constexpr const char* VersionNumber = "50001";

// Lobby accounts fold case: "Bob" and "bob" are one player.
std::string FoldCase(std::string s)
{
    // Only ASCII A to Z change, so other bytes, such as those of multibyte characters, must match
    // exactly.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string BoolToTF(bool b)
{
    // The rules text carries each boolean rule as one letter.
    return b ? "T" : "F";
}

std::string TFToYesNo(const std::string& s)
{
    // Any text other than "T" shows as No, so a malformed field reads as No instead of failing.
    return s == "T" ? "Yes" : "No";
}

std::string OneTwoText(const std::string& s)
{
    // Any text other than "1" shows as Two.
    return s == "1" ? "One" : "Two";
}

// The thirteen rules in field order: booleans, the two counts as fields 2 and 3.
struct TRuleRef {
    // Each entry sets exactly one of the two members; BuildRulesText and UseOpponentsRules choose
    // the branch by whether Flag is null.
    bool TRuleSettings::*Flag;
    std::int32_t TRuleSettings::*Number;
};
// This order is the order of the fields on the wire, so it must match RuleNames and the count
// indices 1 and 2 that CompareRules tests.
const TRuleRef RuleOrder[RuleFieldCount] = {
    {&TRuleSettings::CanastaRequired, nullptr},  {nullptr, &TRuleSettings::NumberOfCanastas},
    {nullptr, &TRuleSettings::NumberOfCards},    {&TRuleSettings::AddToCanasta, nullptr},
    {&TRuleSettings::TopCardCounts, nullptr},    {&TRuleSettings::InitialBlock, nullptr},
    {&TRuleSettings::NaturalPair, nullptr},      {&TRuleSettings::DrawExtra, nullptr},
    {&TRuleSettings::ThreeBlock, nullptr},       {&TRuleSettings::BonusCounts, nullptr},
    {&TRuleSettings::InitialBlockForBoth, nullptr}, {&TRuleSettings::WildcardCanasta, nullptr},
    {&TRuleSettings::AddExistingMeld, nullptr},
};
} // namespace

// The dispatcher gets this object as its command handler, and the replay works on the same engine.
TNetworkGame::TNetworkGame(TVelEngine& engine, INetworkGameHost& host)
    : E(engine), Host_(host), Dispatcher_(*this), Replay_(engine)
{
    // From now on the engine's commands and link queries come here; the destructor clears the link
    // so the engine never calls a destroyed object.
    E.SetLink(this);
}

TNetworkGame::~TNetworkGame()
{
    E.SetLink(nullptr);
}

void TNetworkGame::SendGameCommand(TNetToken token, const std::string& payload)
{
    // Commands sent while no network game runs are dropped silently.
    if (!Active_)
        return;
    // This side moves, deals or loads only once the partner's turn is over:
    // a pile take of that turn is over too.
    if (TOpponentReplay::Handles(token) || token == ntLoadGame)
        Replay_.Reset();
    // A deal or load starts a hand: the replay's per-hand state begins again, and HandDealt_ makes
    // a deal arriving mid-hand refusable from now on.
    if (token == ntDeal || token == ntLoadGame) {
        Replay_.HandBegins();
        HandDealt_ = true;
    }
    // OwnNewDeal_ becomes true only for the pair NEWGAME then DEAL from this side. Any other deal
    // clears it.
    if (token == ntDeal)
        OwnNewDeal_ = NewGameSent_;
    // Only the last command sent counts, so any command between NEWGAME and DEAL breaks the pair.
    NewGameSent_ = token == ntNewGame;
    // A new game or a loaded whole game starts the refusal count anew, since the limit applies per
    // game.
    if (token == ntNewGame || token == ntLoadGame)
        Refused_ = 0;
    Host_.SendPrivateCommand(E.OpponentName, BuildFrame(token, payload));
}

void TNetworkGame::SetConnectionStatus(TConnectionStatus status)
{
    Status_ = status;
    E.ConnectionStatus = status;
    // For example, csEstablished gives "Connection established with " plus the opponent's
    // nickname.
    std::string text = ConnectionStatusText[status];
    if (status == csEstablished)
        text += E.OpponentName;
    Host_.ConnectionStatusChanged(status, text);
}

void TNetworkGame::ReassertConnectionStatus()
{
    // Only the waiting status is sent out again; the other statuses are left as they are.
    if (Status_ == csWaiting)
        SetConnectionStatus(csWaiting);
}

void TNetworkGame::SendPlayerId()
{
    // The nickname, an empty field, then the protocol version; CheckCommand reads the name and
    // ApplyPlayerId reads the version.
    SendGameCommand(ntPlayerId, E.OwnNickname + FieldSeparator + FieldSeparator + ProtocolVersion);
}

void TNetworkGame::StartNetworkGame(TNetworkRole role, const std::string& ownNickname, const std::string& opponent)
{
    Role_ = role;
    // Names longer than MaxNameLength are cut; shorter ones pass unchanged.
    E.OwnNickname = ownNickname.substr(0, MaxNameLength);
    E.OpponentName = opponent.substr(0, MaxNameLength);
    // Bytes left from an earlier game must not be dispatched into this one.
    Dispatcher_.Clear();
    Replay_.Reset();
    HandshakeDone_ = false;
    RulesReceived_ = false;
    Refused_ = 0;
    HandDealt_ = false;
    NewGameSent_ = false;
    OwnNewDeal_ = false;
    Departure_ = nullptr;
    OpponentRules_ = {};
    E.RuleDifferencesPending = false;

    // Set before SendPlayerId, which SendGameCommand would otherwise drop.
    Active_ = true;
    Host_.OpenChat();
    E.OpponentTotal = 0;
    E.PlayerTotal = 0;
    // Only the host opens the handshake; the guest answers in ApplyPlayerId once the host's id has
    // passed.
    if (Role_ == nrHost)
        SendPlayerId();
    Host_.SetHintShowing(false);
    // Stays waiting until the partner's player id arrives and passes.
    SetConnectionStatus(csWaiting);
    Host_.NetworkMenus(true);
}

void TNetworkGame::EndNetworkGame()
{
    // Both are read before they are reset: the chat, the rules window and the takeover of the turn
    // apply only to a game that was running, and Role_ is cleared next.
    const bool wasActive = Active_;
    const bool guest = Role_ == nrGuest;
    Role_ = nrNone;
    SetConnectionStatus(csNotConnected);
    Host_.SetHintShowing(true);
    Host_.NetworkMenus(false);
    Host_.DisconnectLobby();
    Dispatcher_.Clear();
    if (wasActive) {
        Host_.CloseChat();
        Host_.HideRuleDifferences();
    }
    E.RuleDifferencesPending = false;
    RulesReceived_ = false;
    // The rules and computer level are replaced only once a handshake has passed, so they are put
    // back only then.
    if (HandshakeDone_) {
        E.Rules = Host_.StoredRules();
        E.ComputerLevel = SavedComputerLevel_;
    }
    HandshakeDone_ = false;
    // The game is no network game any more before the computer takes over
    // the partner's turn: that turn must neither send nor wait for a deal. It
    // starts from the beginning: the partner's half of it goes back.
    Active_ = false;
    // Also clears the replay's turn state when there is no turn to roll back.
    Replay_.RollBackTurn();
    if (!wasActive)
        return;
    if (E.GameState == gsHandEnded) {
        // The partner would have dealt the next hand; a hand's end under way
        // deals it itself once its boxes close.
        if (guest && !E.HandEnding())
            E.NewHand(false);
    } else if (E.OpponentToMove && E.Computer()) {
        // The computer plays the partner's turn from its rolled-back start, and only when a
        // computer player exists.
        E.ComputerPlayTurn();
    }
}

void TNetworkGame::Receive(const std::string& bytes)
{
    if (!Active_)
        return;
    // Append refuses bytes past the buffer's cap; the game then ends as the partner's fault.
    if (!Dispatcher_.Append(bytes)) {
        EndForPartnersFault(" sent more data than a game needs; the connection has been closed.");
        return;
    }
    // Dispatch is posted only once a whole frame has arrived, and it runs later from the event
    // loop, not inside Receive.
    if (Dispatcher_.Buffer().find(FrameEnd) != std::string::npos)
        Host_.PostDispatch();
}

void TNetworkGame::EndForPartnersFault(const std::string& why)
{
    // The partner's name and the reason make the message; a saved path follows after a "\r" line
    // break, and an empty path adds nothing.
    EndWithoutPartner([this, text = E.OpponentName + why](const std::string& path) {
        Host_.ShowInfo(path.empty() ? text : text + "\rThe game has been saved as\r" + path);
    });
}

void TNetworkGame::EndWithoutPartner(std::function<void(const std::string& path)> tell)
{
    // A second departure report after the game has ended does nothing.
    if (!Active_)
        return;
    if (E.HandEnding()) {
        // The hand's end deals the next hand when its boxes close, as the game
        // without a partner; the file is saved then.
        SaveAtDeparture_ = !E.MatchOver();
        Departure_ = std::move(tell);
        EndNetworkGame();
        return;
    }
    // The next hand is dealt here: the file holds it.
    std::string path;
    if (E.GameState == gsHandEnded) {
        // The next hand is dealt here: the file holds it.
        EndNetworkGame();
        path = SaveNetworkGame();
    } else {
        // The save comes first, so it records the game with the partner's turn rolled back before
        // EndNetworkGame hands that turn to the computer.
        path = SaveNetworkGame();
        EndNetworkGame();
    }
    tell(path);
}

void TNetworkGame::HandEnded()
{
    // Waits until a departure is pending and the hand's end has finished.
    if (!Departure_ || E.HandEnding())
        return;
    // Moved out and cleared before the call, so a tell that leads back here finds nothing pending.
    const auto tell = std::move(Departure_);
    Departure_ = nullptr;
    tell(SaveAtDeparture_ ? SaveNetworkGame() : std::string());
}

void TNetworkGame::CommandRefused(const std::string& text)
{
    // A refusal that CheckCommand marked quiet is neither shown nor counted, and the mark serves
    // one refusal only.
    if (QuietRefusal_) {
        QuietRefusal_ = false;
        return;
    }
    // With a limit of 20, refusals 1 through 19 show a warning; the 20th ends the game without
    // one.
    if (++Refused_ < RefusedCommandLimit) {
        Host_.ShowWarning(text);
        return;
    }
    EndForPartnersFault(" sent too many commands that do not fit the game; the connection has been closed.");
}

std::string TNetworkGame::SaveNetworkGame()
{
    // The computer will play the partner's turn from its start: the file holds that start.
    Replay_.RollBackTurn();
    // The file name joins the two nicknames with "_"; the host returns the path, or an empty path
    // when nothing was saved.
    return Host_.SaveGameAs(MakeSaveFileName(E.OwnNickname + "_" + E.OpponentName));
}

// Judges whether a received command fits the game's state; on false, reason names the mismatch.
bool TNetworkGame::CheckCommand(const TGameCommand& c, std::string& reason)
{
    switch (c.Token) {
    case ntPlayerId:
        // Only one handshake per game.
        if (HandshakeDone_) {
            reason = "a second handshake";
            return false;
        }
        // The names are compared without ASCII case against the paired opponent, so "BOB" matches
        // "bob".
        if (FoldCase(c.Text) != FoldCase(E.OpponentName)) {
            reason = "the nickname is not the paired opponent's";
            return false;
        }
        return true;
    // These are accepted at any time, even before the handshake.
    case ntRules:
    case ntChat:
    case ntOK:
    case ntSendAgain:
    case ntQuit:
        return true;
    case ntLoadGame:
        if (!HandshakeDone_) {
            reason = "a game before the handshake";
            return false;
        }
        // The whole game is parsed into PendingLoad_ here, so ApplyCommand applies this parse and
        // must follow this check.
        return ParseLoadGame(c.Payload, E.Layout.ColumnStride, E.Rules, PendingLoad_, reason);
    default:
        if (!HandshakeDone_) {
            reason = "a move before the handshake";
            return false;
        }
        // New games and deals have their own rules.
        if (c.Token == ntNewGame || c.Token == ntDeal)
            return CheckNewDeal(c, reason);
        // Every other token is judged by the replay against the partner's turn.
        if (Replay_.Check(c, reason))
            return true;
        // A command of the hand this side's New ended.
        QuietRefusal_ = OwnNewDeal_;
        return false;
    }
}

// The host deals the first hand and every hand after one that ended. Either
// side deals after its New (NEWGAME, then DEAL) and after its undo of a pile
// take that failed and dealt anew. The host's deal of the next hand that
// crossed the guest's New is dropped: the host takes the guest's game.
bool TNetworkGame::CheckNewDeal(const TGameCommand& c, std::string& reason)
{
    // A NEWGAME always fits, and so does a DEAL after the partner's NEWGAME or during its pending
    // pile take.
    if (c.Token == ntNewGame || Replay_.NewGameArrived() || Replay_.OpponentTakingPile())
        return true;
    // Otherwise only the guest takes a deal; the host, or a side without a role, refuses it.
    if (Role_ != nrGuest) {
        reason = "a deal sent to the dealer";
        return false;
    }
    // A deal while a hand runs is refused, quietly when this side's own New has just dealt.
    if (HandDealt_ && E.GameState != gsHandEnded) {
        QuietRefusal_ = OwnNewDeal_;
        reason = "a deal in the middle of a hand";
        return false;
    }
    // The guest takes the first deal of the game, or the deal after a hand that ended.
    return true;
}

void TNetworkGame::ApplyCommand(const TGameCommand& c)
{
    switch (c.Token) {
    case ntPlayerId:
        ApplyPlayerId(c);
        break;
    case ntRules:
        ApplyRules(c);
        break;
    case ntChat:
        Host_.ChatLine(c.Text);
        break;
    case ntLoadGame:
        // Applies the game that CheckCommand parsed; the loaded game counts as dealt, and the
        // refusal count starts anew.
        ApplyLoadGame(E, Replay_, PendingLoad_);
        Refused_ = 0;
        HandDealt_ = true;
        OwnNewDeal_ = false;
        break;
    default:
        // Moves, deals and new games change the table; other tokens only touch the flags below.
        if (TOpponentReplay::Handles(c.Token))
            Replay_.Apply(c);
        if (c.Token == ntDeal)
            HandDealt_ = true;
        // Any command from the partner ends the window in which this side's New had not yet been
        // answered.
        OwnNewDeal_ = false;
        if (c.Token == ntNewGame)
            Refused_ = 0;
        break;
    }
}

bool TNetworkGame::PartnerTakesWholeGame(const std::string& payload, std::string& reason) const
{
    // Outside a network game any whole game is accepted.
    if (!Active_)
        return true;
    if (!HandshakeDone_) {
        reason = "a game before the handshake";
        return false;
    }
    // The partner's copy runs this check on the same text.
    TSavedGame mirrored;
    // Parsed into a throwaway, so PendingLoad_ keeps what the dispatcher checked.
    return ParseLoadGame(payload, E.Layout.ColumnStride, E.Rules, mirrored, reason);
}

void TNetworkGame::ApplyPlayerId(const TGameCommand& c)
{
    // The versions must match exactly. Role_ is cleared first, so EndNetworkGame does not deal as
    // a guest would.
    if (c.Version != ProtocolVersion) {
        Host_.ShowInfo(std::string("You have version ") + VersionNumber +
                       " and your opponent has another version. Please use the same version.");
        Role_ = nrNone;
        EndNetworkGame();
        return;
    }
    // Marked before the sends below, which the partner checks against its own handshake.
    HandshakeDone_ = true;
    SetConnectionStatus(csEstablished);
    // Kept so EndNetworkGame can put the level back.
    SavedComputerLevel_ = E.ComputerLevel;
    E.ComputerLevel = clNetwork;
    // The guest answers with its own id only after the host's has passed.
    if (Role_ == nrGuest)
        SendPlayerId();
    SendGameCommand(ntRules, BuildRulesText());
    // The host deals the first hand.
    if (Role_ == nrHost)
        E.NewHand(false);
    std::string line = "Connection established with " + E.OpponentName + ". " +
                       "Resize window to see more text, right-click to change font.";
    Host_.ChatLine(line.substr(0, MaxNameLength));
}

void TNetworkGame::ApplyRules(const TGameCommand& c)
{
    // The latest rules are kept for ShowRuleDifferencesAgain and UseOpponentsRules.
    OpponentRules_ = c.Rules;
    RulesReceived_ = true;
    CompareRules(BuildRulesText(), OpponentRules_);
}

std::string TNetworkGame::BuildRulesText(const TRuleSettings& rules)
{
    std::string text;
    // Thirteen fields with a separator between them and none at either end; booleans become T or
    // F, and counts go through OneOrTwo before to_string.
    for (int i = 0; i < RuleFieldCount; ++i) {
        if (i > 0)
            text += FieldSeparator;
        const TRuleRef& r = RuleOrder[i];
        text += r.Flag ? BoolToTF(rules.*(r.Flag)) : std::to_string(OneOrTwo(rules.*(r.Number)));
    }
    return text;
}

void TNetworkGame::CompareRules(const std::string& ours, const std::array<std::string, RuleFieldCount>& theirs)
{
    // The comparison is neither shown nor recorded once the game has ended.
    if (!Active_)
        return;
    std::string rest = ours;
    std::vector<TRuleDifference> rows;
    for (int i = 0; i < RuleFieldCount; ++i) {
        // One field of our text is taken per index, so ours must follow the RuleOrder sequence.
        const std::string mine = NextToken(rest);
        const std::string& other = theirs[static_cast<std::size_t>(i)];
        if (mine == other)
            continue;
        // Fields 1 and 2 are the counts, shown as One or Two; the others are shown as Yes or No.
        const bool count = i == 1 || i == 2;
        rows.push_back({RuleNames[i], count ? OneTwoText(mine) : TFToYesNo(mine),
                        count ? OneTwoText(other) : TFToYesNo(other)});
    }
    // An empty list tells the host that the window goes.
    E.RuleDifferencesPending = !rows.empty();
    Host_.RuleDifferences(rows);
}

void TNetworkGame::ShowRuleDifferencesAgain()
{
    CompareRules(BuildRulesText(), OpponentRules_);
}

bool TNetworkGame::UseOpponentsRules()
{
    if (!Active_ || !RulesReceived_)
        return false;
    for (int i = 0; i < RuleFieldCount; ++i) {
        const TRuleRef& r = RuleOrder[i];
        const std::string& f = OpponentRules_[static_cast<std::size_t>(i)];
        // A flag is true only for "T"; a count is 2 only for "2", and anything else, such as "1",
        // gives 1.
        if (r.Flag)
            E.Rules.*(r.Flag) = f == "T";
        else
            E.Rules.*(r.Number) = f == "2" ? 2 : 1;
    }
    // Sent back so the partner's comparison sees rules that now match.
    SendGameCommand(ntRules, BuildRulesText());
    E.RuleDifferencesPending = false;
    Host_.HideRuleDifferences();
    return true;
}

void TNetworkGame::RulesChanged()
{
    if (!Active_)
        return;
    SendGameCommand(ntRules, BuildRulesText());
    ShowRuleDifferencesAgain();
}
