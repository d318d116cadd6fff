/*
 * Plays one turn of the local player through the main window's key and mouse handlers, checking
 * the engine between steps so it stops once the hand ends or the opponent moves.
 */
#include "player_turn.h"

#include <QTest>

#include "table/main_window.h"

bool PlayerTurnByKeys(TfmVelMain& w, int turn)
{
    TVelEngine& e = w.Engine();
    if (e.StockExhausted) {
        w.bnEndHandClick();
        return false;
    }
    w.FormKeyDown(turn % 3 == 0 ? Qt::Key_F7 : Qt::Key_F6, Qt::NoModifier);
    // When F7 leaves HasDrawn unset, F6 draws from the stock instead.
    if (!e.HasDrawn)
        w.FormKeyDown(Qt::Key_F6, Qt::NoModifier);
    if (e.GameState == gsHandEnded || e.OpponentToMove)
        return false;
    bool melded = false;
    const TRankCounts hand = RankCounts(e.PlayerHand);
    const char* const keys = "..3456789"
                             "0JQKA";
    // Only the first rank with three or more cards is melded, and only while the hand holds over
    // four; index 9 of keys gives "0" and 13 gives "A".
    for (int rank = 3; rank <= 13; ++rank)
        if (hand[static_cast<std::size_t>(rank)] >= 3 && e.PlayerHand.Count > 4) {
            w.FormKeyDown(Qt::Key_F8, Qt::NoModifier);
            const QString key(QChar(keys[rank]));
            for (int n = 0; n < 3; ++n)
                w.FormKeyDown(key.at(0).toUpper().unicode(), Qt::NoModifier, key);
            w.FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
            melded = e.PlayerTable.Count > 0;
            break;
        }
    // A discard that leaves the turn open is retried once after miUndoAllClick, clicking 3 pixels
    // inside the hand's last card.
    for (int attempt = 0; attempt < 2 && !e.OpponentToMove && e.GameState != gsHandEnded; ++attempt) {
        if (attempt == 1)
            e.miUndoAllClick();
        const TCard c = e.PlayerHand.Cards[static_cast<std::size_t>(e.PlayerHand.Count - 1)];
        QTest::mouseClick(w.Table(), Qt::RightButton, {}, QPoint(c.X + 3, c.Y + 3));
    }
    return melded;
}
