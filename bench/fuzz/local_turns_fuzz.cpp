// libFuzzer target: a dealt network game in which the local player also
// plays between the partner's frames. The input is a list of steps: raw
// partner bytes, partner commands built from the cards the partner holds (so
// that most of them fit and the game gets deep), single local moves, and whole
// local turns. After every step the game judge must find nothing and the game
// saved then must load again, whatever was refused or applied; at the end the
// partner leaves and the computer plays its turn.
#include <cstdint>
#include <string>

#include "dealt_game.h"

namespace {

std::string Frame(TNetToken token, const std::string& payload = {})
{
    return BuildFrame(token, payload);
}

// A deal from two bytes: a multiplier prime to 108 and an offset.
std::string DealFrom(bool partnerFirst, std::uint8_t a, std::uint8_t b)
{
    static const int Units[] = {1, 5, 7, 11, 13, 17, 19, 23, 25, 29, 31, 35, 37, 41, 43, 47};
    return DealText(partnerFirst, Units[a % (sizeof Units / sizeof Units[0])], b);
}

// A partner command from three bytes: the token, then a card of the partner's
// hand or table (by index) and a column or the deal's shape.
std::string PartnerCommand(const TVelEngine& e, std::uint8_t t, std::uint8_t a, std::uint8_t b)
{
    const TPile& hand = e.OpponentHand;
    const TPile& table = e.OpponentTable;
    const std::string handId = hand.Count > 0 ? std::to_string(hand.At(a % hand.Count).Id) : "1";
    switch (t % 13) {
    case 0:
        return Frame(ntDrawNew);
    case 1:
        return Frame(ntDrawPileTop);
    case 2:
        return Frame(ntDrawPileRest);
    case 3:
        return Frame(ntUndoPile);
    case 4:
        return Frame(ntPassDiscard);
    case 5:
        return Frame(ntHandOver);
    case 6:
        return Frame(ntMeld, handId);
    case 7:
        return Frame(ntDiscard, handId);
    case 8:
        return Frame(ntMeldWildcard, handId + FieldSeparator + std::to_string(b % RankColumns));
    case 9:
    case 10: {
        if (table.Count == 0)
            return Frame(ntUn, std::string(2, ' '));
        const TCard& c = table.At(a % table.Count);
        if (t % 13 == 10)
            return Frame(ntDiscardRedThree, std::to_string(c.Id));
        return Frame(ntUn, std::string{static_cast<char>(32 + c.Id), static_cast<char>(32 + e.MeldColumn(c))});
    }
    case 11:
        return Frame(ntDeal, DealFrom((b & 1) != 0, a, b >> 1));
    default:
        return Frame(ntNewGame);
    }
}

bool LocalMayMove(const TVelEngine& e)
{
    return !e.OpponentToMove && e.GameState != gsHandEnded;
}

void ClickCard(TVelEngine& e, const TCard& c, TMouseButton button, TShiftState keys)
{
    e.FormMouseUp(button, keys, c.X + 1, c.Y + 1);
}

// One local move from two bytes: a click on the stock, the pile, a hand card
// (left melds, right discards) or a table card (adds wild cards), or an undo.
void LocalMove(TVelEngine& e, std::uint8_t k, std::uint8_t a)
{
    const TShiftState keys{(k & 0x40) != 0, false, (k & 0x80) != 0};
    switch (k % 7) {
    case 0:
        e.FormMouseUp(TMouseButton::mbLeft, keys, LeftMargin + 1, e.Layout.StockY + 1);
        break;
    case 1:
        e.FormMouseUp(TMouseButton::mbLeft, keys, LeftMargin + 1, e.Layout.DiscardY + 1);
        break;
    case 2:
    case 3:
        if (e.PlayerHand.Count > 0)
            ClickCard(e, e.PlayerHand.At(a % e.PlayerHand.Count), k % 7 == 2 ? TMouseButton::mbLeft : TMouseButton::mbRight,
                      keys);
        break;
    case 4:
        if (e.PlayerTable.Count > 0)
            ClickCard(e, e.PlayerTable.At(a % e.PlayerTable.Count), TMouseButton::mbLeft, keys);
        break;
    case 5:
        e.miUndoMeldClick();
        break;
    default:
        e.miUndoAllClick();
        break;
    }
}

// A whole plain local turn: a draw (or the pile), then the first discard the
// rules accept.
void LocalTurn(TVelEngine& e, std::uint8_t a)
{
    const int y = (a & 1) ? e.Layout.DiscardY : e.Layout.StockY;
    e.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 1, y + 1);
    if ((a & 1) && e.MayDraw)
        e.FormMouseUp(TMouseButton::mbLeft, {}, LeftMargin + 1, e.Layout.StockY + 1);
    for (int i = 0; i < e.PlayerHand.Count && LocalMayMove(e); ++i)
        ClickCard(e, e.PlayerHand.At(i), TMouseButton::mbRight, {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TDealtGame g(DealFrom(size > 0 && (data[0] & 1), 0, 0), static_cast<TComputerLevel>(size % 3));
    TVelEngine& e = g.E;
    TNetworkGame& game = g.Game;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    while (at < size && game.NetworkGameActive()) {
        const std::uint8_t op = next();
        switch (op % 4) {
        case 0: {
            const std::size_t piece = 1 + next() % 64;
            const std::size_t n = piece < size - at ? piece : size - at;
            game.Receive(std::string(reinterpret_cast<const char*>(data + at), n));
            at += n;
            break;
        }
        case 1: {
            const std::uint8_t t = next();
            const std::uint8_t a = next();
            const std::uint8_t b = next();
            game.Receive(PartnerCommand(e, t, a, b));
            break;
        }
        case 2: {
            const std::uint8_t k = next();
            const std::uint8_t a = next();
            const std::string phase = Phase(e);
            if (LocalMayMove(e))
                LocalMove(e, k, a);
            AbortUnlessConsistent(e, "a local move", Phase(e) != phase);
            break;
        }
        default: {
            const std::uint8_t a = next();
            const std::string phase = Phase(e);
            if (LocalMayMove(e))
                LocalTurn(e, a);
            AbortUnlessConsistent(e, "a local turn", Phase(e) != phase);
            break;
        }
        }
        game.Dispatch();
    }
    g.PartnerLeaves();
    return 0;
}
