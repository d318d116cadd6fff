// The local player's turn through the main window, by keys and clicks.
#pragma once

class TfmVelMain;

// Ends the hand when the stock is out; else draws (F7 takes the pile on every third
// turn where the engine allows it, F6 draws from the stock), melds three of a rank by
// keys and discards the last card of the hand by a right click, undoing a refused meld
// first. True when a meld was laid and the table holds cards afterwards.
bool PlayerTurnByKeys(TfmVelMain& w, int turn);
